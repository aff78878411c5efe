#pragma once
// The cross-promotion of the maker's other games: a small catalogue text fetched from the maker's file host,
// one short promotional video per listed game cached in the data folder, and the answers the two offer pages
// ask for (which games are ready, which are installed, each one's store page).
//
// The catalogue comes from a server, so every field is checked before it is used: a short name becomes part
// of a file name, so only [a-z0-9_-] is taken; a package id must be a reverse-DNS name; a version a
// non-negative number that fits. Every cached file lives in `<data folder>/crosspromotion/`, is written under
// a temporary name first, and is checked by decoding its first picture before it is offered.
//
// Both addresses are empty by default, and empty means off: no request is made and the pages find nothing.

#include "framework/Singleton.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>
#include <engine/net/WebClient.h>
#include <engine/render/Texture.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tav {

// Where the catalogue and the videos come from and how large each may be; SNUBBLE_<SETTING> overrides.
struct CrossPromotionInfo {
    std::string CROSSPROMOTION_URL;        // the catalogue's address; empty: the feature is off
    std::string CROSSPROMOTION_VIDEO_URL;  // a game's video, {0} = its short name; empty: the feature is off
    uint64_t CROSSPROMOTION_MAX_CATALOGUE_BYTES = 64ull << 10;
    uint64_t CROSSPROMOTION_MAX_VIDEO_BYTES = 20ull << 20;
    uint64_t CROSSPROMOTION_MAX_IMAGE_BYTES = 4ull << 20;
    uint64_t CROSSPROMOTION_FIRST_OFFER = 10;  // the full-screen offer's first show request (a demo sets 1)

    bool IsOn() const { return !CROSSPROMOTION_URL.empty() && !CROSSPROMOTION_VIDEO_URL.empty(); }

    static CrossPromotionInfo Defaults();
    static const CrossPromotionInfo& Get();
    static void Set(CrossPromotionInfo info);
    static void ApplyEnvironment();  // a size that does not read as a positive number is ignored
};

// One usable catalogue line.
struct AppURLInfo {
    std::string appName;   // the game's short name
    int version = 0;       // its video's version
    std::string bundleID;  // its package identifier
};

// What the catalogue check made of one line of the root block.
struct CatalogueLine {
    int lineNumber = 0;  // of the line's "APP" among the root block's lines (1-based)
    std::string text;    // the line as read, cut to 80 characters for the log
    bool usable = false;
    std::string reason;  // why it was skipped; empty when usable
    AppURLInfo app;      // when usable
};

constexpr std::string_view OWN_SHORT_NAME = "snubble";  // this game never promotes itself
constexpr size_t MAX_SHORT_NAME = 64;
constexpr size_t MAX_PACKAGE_ID = 255;

bool IsValidShortName(std::string_view name);  // 1–64 of [a-z0-9_-]
bool IsValidPackageId(std::string_view id);     // [A-Za-z0-9_] segments, two or more, joined by dots
std::optional<int> ParseVersion(std::string_view text);  // digits only, within int

// Reads a catalogue text: every line of the root block, usable or skipped with the reason. A text that is
// not a tag file gives no lines. A short name seen before on a usable line is skipped as a duplicate.
std::vector<CatalogueLine> CheckCatalogue(std::string_view text);

// The cache folder, `<data folder>/crosspromotion`; empty while no data folder is set.
std::filesystem::path CrossPromotionFolder();
// The cached video of a game: "crosspromotion_<name>_<version>.mp4" in the cache folder.
std::filesystem::path CachedVideoPath(std::string_view appName, int version);

// The installed check of this platform: on the desktop a desktop entry "<package id>.desktop" in one of the
// XDG application folders. Any error, or a package id that is not a reverse-DNS name, answers false.
bool IsDesktopEntryInstalled(std::string_view bundleID);

enum class RESULT { WAITTING = 0, SUCCESS = 1, FAILED = 2 };

// Base of the three downloaders: the result, the retries used, the web client they ask.
class TavDownloadBase : public engine::Component {
public:
    static constexpr int MAX_RETRIES = 4;  // five requests in all

    RESULT m_result = RESULT::WAITTING;
    int m_nDownloadCounter = 0;
    bool IsWaiting() const { return m_result == RESULT::WAITTING; }
    bool IsSuccess() const { return m_result == RESULT::SUCCESS; }
    bool IsFailed() const { return m_result == RESULT::FAILED; }
    int RequestsMade() const { return m_requests; }

    engine::WebClient* m_web = nullptr;  // unset: the run's client

protected:
    engine::WebClient* Web() const { return m_web ? m_web : engine::WebClient::Current(); }
    // Fetches one file into the cache with the retry rule, proving it by its first picture (see the source).
    // (A member, not a free function: clang's function sanitizer cannot lay out a free coroutine.)
    engine::Sequence FetchIntoCache(std::string url, std::filesystem::path path, uint64_t maxBytes,
                                    engine::TexturePtr* picture);
    engine::WebClient::RequestPtr m_request;  // the transfer in flight
    int m_requests = 0;
};

// Fetches a text (the catalogue) into memory.
class TavDownloadText : public TavDownloadBase {
public:
    std::string m_text;
    engine::Sequence DownLoad(std::string url);
    engine::Sequence DownloadFromUrl(std::string url);
};

// Fetches a game's video into the cache; a file already there answers at once.
class TavDownloadVideo : public TavDownloadBase {
public:
    std::string m_videoClipPath;
    // fileName: "crosspromotion_<name>_<version>", checked again here; cache has no effect (always cached).
    engine::Sequence DownLoad(std::string sURL, std::string fileName, bool cache);
    engine::Sequence DownloadImg(std::string sURL, std::string fileName, bool cache);
};

// Fetches an image into the cache ("<fileName>.png" in the cache folder) and into a texture.
class TavDownloadImage : public TavDownloadBase {
public:
    engine::TexturePtr m_texture;
    engine::Sequence DownLoad(std::string sURL, std::string fileName, bool cache);
    engine::Sequence DownloadImg(std::string sURL, std::string fileName, bool cache);
};

// One promotable game whose video is in the cache.
class AppInfo {
public:
    std::string m_name;
    std::string m_bundleID;
    std::string m_videoPath;
    bool m_installed = false;

    const std::string& GetBundleID() const { return m_bundleID; }
    std::string GetStoreLink() const;
    bool IsAppInstalled();  // asks the device once it is not known to be installed
};

class TavCrossPromotionHandler : public Singleton<TavCrossPromotionHandler> {
public:
    engine::Ref<TavDownloadText> m_textDownloader;
    engine::Ref<TavDownloadVideo> m_imageDownloader;
    std::vector<AppURLInfo> m_tempList;
    std::vector<AppInfo> m_apps;
    bool m_finished = false;
    int m_remainingCounter = 5;

    engine::Sequence StartDownload();  // nothing at all while the settings are off
    void StartDownloadVideos();
    engine::Sequence DownloadVideos();
    bool GetAppList(const std::string& text);  // appends the usable lines; true with more than one entry
    bool IsAvailable() const { return m_finished && !m_apps.empty(); }
    bool IsAllAppInstalled();
    AppInfo* GetApp(int appCounter);  // modulo the count (also for a negative counter); null without games
    int GetAppCount() const { return static_cast<int>(m_apps.size()); }
    bool IsDownloading() const { return m_downloading; }

    static std::string GetStoreLink(const std::string& bundleID);
    static bool IsAppInstalled(const std::string& bundleID);
    static bool IsAppInstalledAndroid(const std::string& bundleID);  // the desktop entry check here
    static bool IsAppInstallediOS(const std::string&) { return false; }

    // Starts the download once, when the settings are on (the start-up's cross-promotion step).
    void StartIfConfigured();

protected:
    void Awake() override;

private:
    std::vector<std::string> m_leftOut;  // videos a player could not show, not offered again this run
    bool m_downloading = false;
};

}  // namespace Tav
