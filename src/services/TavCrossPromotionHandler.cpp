/*
 * Fetches a catalogue of other games, checks each entry and loads a video for the usable ones,
 * building the list of games that can be offered. Control runs from StartIfConfigured through
 * StartDownload and GetAppList to DownloadVideos, in coroutines that wait across frames.
 * Downloaders leave their outcome in m_result, which is read after the wait. Videos stay in a
 * cache folder under names made of game and version, so a later run finds them without a request.
 * Settings sit in one shared object that must be filled before the download starts.
 */
#include "services/TavCrossPromotionHandler.h"

#include "framework/TavHelper.h"
#include "framework/TavInfo.h"
#include "text/TagFile.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/media/VideoPlayer.h>
#include <engine/storage/DataFolder.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <set>
#include <system_error>

namespace Tav {
namespace {

constexpr const char* LOG_TAG = "TavCrossPromotion";
constexpr const char* CACHE_FOLDER = "crosspromotion";

CrossPromotionInfo& CurrentInfo() {
    // Built from the defaults on first use and then shared. Set assigns into the same object, so
    // references handed out by Get show the new values.
    static CrossPromotionInfo info = CrossPromotionInfo::Defaults();
    return info;
}

void OverrideText(std::string& value, const char* variable) {
    // An empty variable is ignored like a missing one, so an address can't be emptied from the
    // environment.
    if (const char* env = std::getenv(variable); env && *env) value = env;
}

void OverrideSize(uint64_t& value, const char* variable) {
    const char* env = std::getenv(variable);
    if (!env || !*env) return;
    const std::string_view text(env);
    uint64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Accepts only a complete decimal number above zero. "10MB" stops before the end, "-1" does
    // not parse as unsigned and an overflow reports an error; each leaves the current value.
    if (error == std::errc() && end == text.data() + text.size() && parsed > 0) value = parsed;
}

bool IsLowerNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A log line may quote what the server sent: printable ASCII only, and short.
std::string Printable(std::string_view text) {
    std::string out;
    // Bytes of 128 and above fail this test whether char is signed (negative, below 32) or
    // unsigned (not below 127), so multi-byte text becomes question marks. A text of 81 characters
    // yields 80 and then three dots.
    for (char c : text.substr(0, 80)) out += (c >= 32 && c < 127) ? c : '?';
    if (text.size() > 80) out += "...";
    return out;
}

// A cache file name the downloaders accept: the name part only, [A-Za-z0-9_-], never empty or long.
bool IsValidCacheName(std::string_view name) {
    // Dots and slashes are refused too, so a name can't leave the cache folder; the callers add
    // the extension afterwards. The longest name DownloadVideos builds, from a 64 character short
    // name and a ten digit version, has 15 + 64 + 1 + 10 = 90 characters.
    if (name.empty() || name.size() > 160) return false;
    for (char c : name) {
        if (!IsIdChar(c) && c != '-') return false;
    }
    return true;
}

}  // namespace

// Fetches one file into the cache with the retry rule: up to five requests, the cache asked before each.
// A file that arrives complete is checked by decoding its first picture; one that cannot be shown is
// deleted and counts as a failed request.
engine::Sequence TavDownloadBase::FetchIntoCache(std::string url, std::filesystem::path path, uint64_t maxBytes,
                                                 engine::TexturePtr* picture) {
    TavDownloadBase& self = *this;
    engine::WebClient* web = Web();
    for (;;) {
        std::error_code error;
        // This check serves both a file kept from an earlier run and one just downloaded, as a
        // successful download loops back here. A cached file that can be shown therefore costs no
        // request.
        if (std::filesystem::is_regular_file(path, error)) {
            std::string why;
            engine::TexturePtr first = engine::ReadFirstPicture(path.string(), why);
            if (first) {
                // The image downloader passes a place for the decoded picture so it need not
                // decode again; the video downloader passes null and keeps only the path.
                if (picture) *picture = std::move(first);
                self.m_result = RESULT::SUCCESS;
                co_return;
            }
            engine::Log::Warning(LOG_TAG, "cached file " + path.filename().string() + " cannot be shown (" +
                                              why + "); deleted");
            std::filesystem::remove(path, error);
            self.m_result = RESULT::FAILED;
            co_return;
        }
        if (web) {
            // The options are a copy of the client's defaults, so the size cap applies to this
            // request alone.
            engine::WebRequestOptions options = web->GetConfig().defaults;
            options.maxBytes = maxBytes;
            ++m_requests;
            m_request = web->Download(url, path, options);
            // The raw pointer is for the lambda; m_request keeps the request alive until the reset
            // below, which must come after the wait.
            engine::WebRequest* request = m_request.get();
            co_await engine::Until([request] { return request->IsDone(); });
            // Outcome and error text are copied out before the reset gives up the request.
            const bool ok = request->Succeeded();
            const std::string why = request->Error();
            m_request.reset();
            if (ok) {
                engine::Log::Info(LOG_TAG, "SAVING DOWNLOAD  " + url + " to " + path.string());
                engine::Log::Info(LOG_TAG, "SAVING DONE  " + url + " to " + path.string());
                continue;  // the cache check above proves the file and answers
            }
            engine::Log::Info(LOG_TAG, "download of " + url + " failed: " + why);
        }
        // The counter starts at 0 and rises after each failed pass, so MAX_RETRIES + 1 passes are
        // made: a limit of 2 would give three. Without a web client a pass sends nothing but still
        // counts, which ends the loop.
        if (self.m_nDownloadCounter >= TavDownloadBase::MAX_RETRIES) {
            self.m_result = RESULT::FAILED;
            co_return;
        }
        ++self.m_nDownloadCounter;
    }
}

// --- settings ---

CrossPromotionInfo CrossPromotionInfo::Defaults() { return CrossPromotionInfo{}; }
const CrossPromotionInfo& CrossPromotionInfo::Get() { return CurrentInfo(); }
void CrossPromotionInfo::Set(CrossPromotionInfo info) { CurrentInfo() = std::move(info); }

void CrossPromotionInfo::ApplyEnvironment() {
    CrossPromotionInfo& info = CurrentInfo();
    OverrideText(info.CROSSPROMOTION_URL, "SNUBBLE_CROSSPROMOTION_URL");
    OverrideText(info.CROSSPROMOTION_VIDEO_URL, "SNUBBLE_CROSSPROMOTION_VIDEO_URL");
    OverrideSize(info.CROSSPROMOTION_MAX_CATALOGUE_BYTES, "SNUBBLE_CROSSPROMOTION_MAX_CATALOGUE_BYTES");
    OverrideSize(info.CROSSPROMOTION_MAX_VIDEO_BYTES, "SNUBBLE_CROSSPROMOTION_MAX_VIDEO_BYTES");
    OverrideSize(info.CROSSPROMOTION_MAX_IMAGE_BYTES, "SNUBBLE_CROSSPROMOTION_MAX_IMAGE_BYTES");
    OverrideSize(info.CROSSPROMOTION_FIRST_OFFER, "SNUBBLE_CROSSPROMOTION_FIRST_OFFER");
    // The cap applies after the override, so 5000 becomes 1000, and a larger value set earlier is
    // lowered as well.
    info.CROSSPROMOTION_FIRST_OFFER = std::min<uint64_t>(info.CROSSPROMOTION_FIRST_OFFER, 1000);
}

// --- catalogue check ---

bool IsValidShortName(std::string_view name) {
    // The accepted name becomes part of a download address and a file name, so only lower-case
    // letters, digits, underscore and hyphen pass.
    if (name.empty() || name.size() > MAX_SHORT_NAME) return false;
    for (char c : name) {
        if (!IsLowerNameChar(c)) return false;
    }
    return true;
}

bool IsValidPackageId(std::string_view id) {
    if (id.empty() || id.size() > MAX_PACKAGE_ID) return false;
    int segments = 0;
    size_t segmentLength = 0;
    for (char c : id) {
        if (c == '.') {
            // An empty segment is refused here for a leading or doubled dot, and after the loop
            // for a trailing one.
            if (segmentLength == 0) return false;
            ++segments;
            segmentLength = 0;
        } else if (IsIdChar(c)) {
            ++segmentLength;
        } else {
            return false;
        }
    }
    if (segmentLength == 0) return false;
    // The last segment has no dot after it, hence the plus one: "com.example" has one dot and two
    // segments and passes, while "com" has one segment and fails.
    return segments + 1 >= 2;
}

std::optional<int> ParseVersion(std::string_view text) {
    // Ten digits are enough for the largest int and can't overflow the 64-bit value below. So
    // 2147483647 passes, 2147483648 is refused by the range check, and signs or spaces fail the
    // digit test.
    if (text.empty() || text.size() > 10) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::vector<CatalogueLine> CheckCatalogue(std::string_view text) {
    std::vector<CatalogueLine> lines;
    TagFile file;
    file.LoadFromData(text);  // a failed read keeps what was read before the failure
    std::set<std::string> seen;
    int number = 0;
    for (const TagLine* tag : file.m_root.m_lines) {
        CatalogueLine line;
        // Counts the entries the parser produced, starting at 1, not the lines of the text.
        line.lineNumber = ++number;
        std::string whole;
        tag->ToString(whole);
        line.text = Printable(whole);
        // A refused entry stays in the result with its reason, so GetAppList can log it; one bad
        // entry does not stop the others.
        const auto skip = [&](std::string reason) {
            line.reason = std::move(reason);
            lines.push_back(line);
        };
        if (tag->m_name != "APP") {
            skip("not an APP line");
            continue;
        }
        std::string name, bundle, versionText;
        if (!tag->GetArgString(0, name) || !tag->GetArgString(1, bundle) || !tag->GetArgString(2, versionText)) {
            skip("an argument is missing");
            continue;
        }
        if (!IsValidShortName(name)) {
            skip("the short name is not 1-64 characters of a-z 0-9 _ -");
            continue;
        }
        if (name == OWN_SHORT_NAME) {
            skip("the short name is this game's own");
            continue;
        }
        if (!IsValidPackageId(bundle)) {
            skip("the package id is not a reverse-DNS name");
            continue;
        }
        const std::optional<int> version = ParseVersion(versionText);
        if (!version) {
            skip("the version is not a non-negative whole number that fits");
            continue;
        }
        // Comes last so that only an entry that passed the other checks claims its name. A broken
        // first entry does not block a correct later one, and of two correct ones the first is
        // kept.
        if (!seen.insert(name).second) {
            skip("the short name is listed twice");
            continue;
        }
        line.usable = true;
        line.app = AppURLInfo{name, *version, bundle};
        lines.push_back(std::move(line));
    }
    return lines;
}

std::filesystem::path CrossPromotionFolder() {
    const std::filesystem::path& data = engine::DataFolder::Get();
    // An empty path means there is no data folder; the downloaders then fail at once instead of
    // writing to a relative path.
    if (data.empty()) return {};
    return data / CACHE_FOLDER;
}

std::filesystem::path CachedVideoPath(std::string_view appName, int version) {
    const std::filesystem::path folder = CrossPromotionFolder();
    if (folder.empty()) return {};
    // Must match the name DownloadVideos builds plus the extension DownloadImg adds, or cached
    // videos would not be found. Game "foo" at version 3 gives crosspromotion_foo_3.mp4.
    return folder / ("crosspromotion_" + std::string(appName) + "_" + std::to_string(version) + ".mp4");
}

// --- installed check ---

bool IsDesktopEntryInstalled(std::string_view bundleID) {
    // The id becomes a file name below, and the check rules out slashes and empty segments.
    if (!IsValidPackageId(bundleID)) return false;
    std::vector<std::filesystem::path> roots;
    const auto absolute = [](const std::string& text) { return !text.empty() && text.front() == '/'; };
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME falls back to the folder under HOME, and if that
    // is unusable too, only the system folders are searched.
    if (dataHome && absolute(dataHome)) {
        roots.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && absolute(home)) {
        roots.push_back(std::filesystem::path(home) / ".local/share");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = (dataDirs && *dataDirs) ? dataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        // At the last entry colon is npos, so substr takes the whole rest and the line below ends
        // the loop. Empty and relative entries are dropped, so "/a::b:/c" yields /a and /c.
        const std::string dir(dirs.substr(0, colon));
        if (absolute(dir)) roots.emplace_back(dir);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    const std::string entry = std::string(bundleID) + ".desktop";
    for (const std::filesystem::path& root : roots) {
        std::error_code error;
        // The error_code overload does not throw; a folder that can't be examined counts as having
        // no entry and the search moves on.
        if (std::filesystem::is_regular_file(root / "applications" / entry, error)) return true;
    }
    return false;
}

// --- downloaders ---

engine::Sequence TavDownloadText::DownLoad(std::string url) {
    // Clears what an earlier download left, so a failure can't leave the old catalogue text behind
    // and the retries start from zero.
    m_result = RESULT::WAITTING;
    m_nDownloadCounter = 0;
    m_text.clear();
    co_await DownloadFromUrl(std::move(url));
}

engine::Sequence TavDownloadText::DownloadFromUrl(std::string url) {
    for (;;) {
        if (engine::WebClient* web = Web()) {
            engine::WebRequestOptions options = web->GetConfig().defaults;
            options.maxBytes = CrossPromotionInfo::Get().CROSSPROMOTION_MAX_CATALOGUE_BYTES;
            ++m_requests;
            m_request = web->Get(url, options);
            engine::WebRequest* request = m_request.get();
            co_await engine::Until([request] { return request->IsDone(); });
            if (request->Succeeded()) {
                // The body is copied before the request is released.
                m_text = request->Body();
                m_request.reset();
                m_result = RESULT::SUCCESS;
                co_return;
            }
            engine::Log::Info(LOG_TAG, "catalogue request failed: " + request->Error());
            m_request.reset();
        }
        // Counts as FetchIntoCache does: MAX_RETRIES + 1 passes, one straight after the other,
        // with a missing web client using up passes as well.
        if (m_nDownloadCounter >= MAX_RETRIES) {
            m_result = RESULT::FAILED;
            co_return;
        }
        ++m_nDownloadCounter;
    }
}

engine::Sequence TavDownloadVideo::DownLoad(std::string sURL, std::string fileName, bool cache) {
    engine::Log::Info(LOG_TAG, sURL);
    m_result = RESULT::WAITTING;
    m_nDownloadCounter = 0;
    co_await DownloadImg(std::move(sURL), std::move(fileName), cache);
}

engine::Sequence TavDownloadVideo::DownloadImg(std::string sURL, std::string fileName, bool) {
    const std::filesystem::path folder = CrossPromotionFolder();
    // Both conditions are settled before anything is created or requested, so a refused name or
    // missing data folder sends nothing.
    if (folder.empty() || !IsValidCacheName(fileName)) {
        m_result = RESULT::FAILED;
        co_return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (fileName + ".mp4");
    co_await FetchIntoCache(std::move(sURL), path,
                            CrossPromotionInfo::Get().CROSSPROMOTION_MAX_VIDEO_BYTES, nullptr);
    // The path changes only on success. After a failure it may still name an earlier video, so
    // callers must test IsSuccess first.
    if (IsSuccess()) m_videoClipPath = path.string();
}

engine::Sequence TavDownloadImage::DownLoad(std::string sURL, std::string fileName, bool cache) {
    engine::Log::Info(LOG_TAG, sURL);
    m_result = RESULT::WAITTING;
    m_nDownloadCounter = 0;
    co_await DownloadImg(std::move(sURL), std::move(fileName), cache);
}

engine::Sequence TavDownloadImage::DownloadImg(std::string sURL, std::string fileName, bool) {
    const std::filesystem::path folder = CrossPromotionFolder();
    if (folder.empty() || !IsValidCacheName(fileName)) {
        m_result = RESULT::FAILED;
        co_return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (fileName + ".png");
    // Affects the log only; FetchIntoCache decides whether the cached file is used.
    if (std::filesystem::is_regular_file(path, error))
        engine::Log::Info(LOG_TAG, "TRYING FROM CACHE " + sURL + "  file file://" + path.string());
    // Lives in this coroutine's frame, which stays suspended while FetchIntoCache runs, so the
    // pointer handed over remains valid.
    engine::TexturePtr picture;
    co_await FetchIntoCache(std::move(sURL), path,
                            CrossPromotionInfo::Get().CROSSPROMOTION_MAX_IMAGE_BYTES, &picture);
    if (IsSuccess()) m_texture = std::move(picture);
}

// --- games ---

std::string AppInfo::GetStoreLink() const { return TavCrossPromotionHandler::GetStoreLink(m_bundleID); }

bool AppInfo::IsAppInstalled() {
    // Only a positive answer is remembered. A game not yet installed is looked up again on each
    // call, so one installed during the run is noticed, while one removed later still counts as
    // installed.
    if (!m_installed) m_installed = TavCrossPromotionHandler::IsAppInstalled(m_bundleID);
    return m_installed;
}

// --- handler ---

void TavCrossPromotionHandler::Awake() {
    // A downloader that is already set is kept; otherwise one is created on a child object of this
    // handler.
    if (!m_textDownloader) {
        engine::SceneObject* child = engine::CreateObject("TextDownloader", &GetTransform());
        m_textDownloader = child->AddComponent<TavDownloadText>()->RefAs<TavDownloadText>();
    }
    if (!m_imageDownloader) {
        engine::SceneObject* child = engine::CreateObject("ImageDownloader", &GetTransform());
        m_imageDownloader = child->AddComponent<TavDownloadVideo>()->RefAs<TavDownloadVideo>();
    }
    m_finished = false;
}

void TavCrossPromotionHandler::StartIfConfigured() {
    // The m_downloading test keeps a second call from starting another pass while one is fetching
    // the catalogue or the videos.
    if (!CrossPromotionInfo::Get().IsOn() || m_downloading) return;
    StartSequence(StartDownload());
}

engine::Sequence TavCrossPromotionHandler::StartDownload() {
    const CrossPromotionInfo& info = CrossPromotionInfo::Get();
    if (!info.IsOn() || !m_textDownloader) co_return;
    m_downloading = true;
    // Every file it fetches is checked by decoding its first picture in a frame: the video libraries
    // load meanwhile, so the first check does not stall a frame for them.
    engine::LoadVideoLibrariesAhead();
    if (const std::filesystem::path folder = CrossPromotionFolder(); !folder.empty())
        engine::WebClient::RemoveStaleDownloads(folder);
    // The result may be read only after this wait, as DownLoad first puts it back to waiting.
    co_await m_textDownloader->DownLoad(info.CROSSPROMOTION_URL);
    if (m_textDownloader->IsSuccess()) {
        GetAppList(m_textDownloader->m_text);
        // Marks the catalogue as read, not the videos as loaded: m_apps is still filling when this
        // turns true.
        m_finished = true;
        StartDownloadVideos();
    } else {
        // Only the failure path clears the flag here; after a success DownloadVideos keeps it set
        // and clears it at its end, so there is no gap in which a second pass could start.
        m_downloading = false;
    }
}

void TavCrossPromotionHandler::StartDownloadVideos() { StartSequence(DownloadVideos()); }

engine::Sequence TavCrossPromotionHandler::DownloadVideos() {
    m_downloading = true;
    for (size_t i = 0; i < m_tempList.size(); ++i) {
        const AppURLInfo entry = m_tempList[i];  // a copy: the list may grow while this waits
        if (entry.appName == OWN_SHORT_NAME) continue;
        const std::string fileName = "crosspromotion_" + entry.appName + "_" + std::to_string(entry.version);
        // The name holds the version, so a game left out at version 3 is tried again once the
        // catalogue lists version 4.
        if (std::find(m_leftOut.begin(), m_leftOut.end(), fileName) != m_leftOut.end()) continue;
        if (!m_imageDownloader) break;
        co_await m_imageDownloader->DownLoad(Format(CrossPromotionInfo::Get().CROSSPROMOTION_VIDEO_URL, entry.appName),
                                             fileName, true);
        // Tested again because the wait spans frames in which the downloader may have gone.
        if (!m_imageDownloader) break;
        if (m_imageDownloader->IsSuccess()) {
            AppInfo app;
            app.m_name = entry.appName;
            app.m_bundleID = entry.bundleID;
            app.m_videoPath = m_imageDownloader->m_videoClipPath;
            m_apps.push_back(std::move(app));
            engine::Log::Info(LOG_TAG, entry.appName + " loaded");
        } else {
            m_leftOut.push_back(fileName);
            engine::Log::Info(LOG_TAG, entry.appName + " left out: its video could not be fetched or shown");
        }
    }
    m_downloading = false;
}

bool TavCrossPromotionHandler::GetAppList(const std::string& text) {
    for (const CatalogueLine& line : CheckCatalogue(text)) {
        if (line.usable) {
            m_tempList.push_back(line.app);
        } else {
            engine::Log::Info(LOG_TAG, "catalogue line " + std::to_string(line.lineNumber) + " skipped (" +
                                           line.reason + "): " + line.text);
        }
    }
    return m_tempList.size() > 1;
}

bool TavCrossPromotionHandler::IsAllAppInstalled() {
    if (!m_finished) return false;
    for (AppInfo& app : m_apps) {
        // One missing game settles the answer. If the catalogue was read but no game has loaded,
        // the loop finds nothing missing and the result is true.
        if (!app.IsAppInstalled()) return false;
    }
    return true;
}

AppInfo* TavCrossPromotionHandler::GetApp(int appCounter) {
    if (m_apps.empty()) return nullptr;
    const int count = static_cast<int>(m_apps.size());
    // Wraps any counter into the list, negative ones too. With three games, 4 gives 1, and -1 % 3
    // is -1, which becomes 2, the last game.
    const int index = ((appCounter % count) + count) % count;
    // Points into m_apps, which DownloadVideos appends to, so fetch it anew rather than keep it
    // across frames.
    return &m_apps[static_cast<size_t>(index)];
}

std::string TavCrossPromotionHandler::GetStoreLink(const std::string& bundleID) {
    return Format(TavInfo::Get().APP_LINK_PREFIX, bundleID);
}

bool TavCrossPromotionHandler::IsAppInstalled(const std::string& bundleID) { return IsAppInstalledAndroid(bundleID); }

bool TavCrossPromotionHandler::IsAppInstalledAndroid(const std::string& bundleID) {
    return IsDesktopEntryInstalled(bundleID);
}

}  // namespace Tav
