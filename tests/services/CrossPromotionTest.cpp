/*
 * Checks cross-promotion from the catalogue text to the games on offer. The first tests feed text
 * straight to the line check. The fixture then runs real handlers through one installed web client
 * against a local file host: a test sets what the host serves, makes a handler, runs its download
 * to the end, and compares the offered games, the host's request counts and the files in the cache
 * folder. Handlers made in one test share that folder, which is how a later run of the game is
 * imitated. The last tests cover cached images and the lookup of installed games.
 */
#include "services/PromoRig.h"
#include "support/EngineFixture.h"

#include "framework/TavHelper.h"
#include "framework/TavInfo.h"
#include "services/TavCrossPromotionHandler.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/net/WebClient.h>
#include <engine/render/gl/Screenshot.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

using namespace Tav;
using testsupport::PromoHost;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// A catalogue text: its lines in the root block.
std::string Catalogue(const std::string& lines) { return "AppList\n{\n" + lines + "}\n"; }

// --- the catalogue check, line by line ---

struct LineCase {
    const char* what;
    std::string line;
    bool usable;
    const char* reason;  // a part of the reason, when skipped
};

// Each line is checked alone in its own root block. A refused line is reported too, marked
// unusable and with a reason, so exactly one result comes back in every case. The names of 64 and
// 65 characters pin the longest length allowed, and 99999999999 is more than a 32-bit integer can
// hold.
TEST(CrossPromotionCatalogue, EveryHostileFieldIsSkippedWithItsReason) {
    const std::string longName(10000, 'a');
    const LineCase cases[] = {
        {"a plain line", "APP nosey com.velmora.nosey 3", true, ""},
        {"quoted fields", "APP \"ear-wax_2\" \"com.velmora.ear_wax\" 0", true, ""},
        {"parent folder", "APP ../x com.velmora.x 1", false, "short name"},
        {"absolute path", "APP /abs com.velmora.abs 1", false, "short name"},
        {"dot dot", "APP .. com.velmora.dots 1", false, "short name"},
        {"capitals", "APP Nosey com.velmora.nosey 1", false, "short name"},
        {"10,000 characters", "APP " + longName + " com.velmora.long 1", false, "short name"},
        {"65 characters", "APP " + std::string(65, 'b') + " com.velmora.b 1", false, "short name"},
        {"64 characters", "APP " + std::string(64, 'c') + " com.velmora.c 1", true, ""},
        {"own name", "APP snubble com.velmora.snubble 1", false, "own"},
        {"version too large", "APP big com.velmora.big 99999999999", false, "version"},
        {"negative version", "APP neg com.velmora.neg -1", false, "version"},
        {"version with text", "APP txt com.velmora.txt 3a", false, "version"},
        {"one-segment package", "APP one velmora 1", false, "package"},
        {"package with a slash", "APP sl com.velmora/../x 1", false, "package"},
        {"package with an empty segment", "APP em com..velmora 1", false, "package"},
        {"argument missing", "APP lonely com.velmora.lonely", false, "missing"},
        {"another tag", "GAME other com.velmora.other 1", false, "not an APP"},
    };
    for (const LineCase& c : cases) {
        const std::vector<CatalogueLine> lines = CheckCatalogue(Catalogue(c.line + "\n"));
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].usable, c.usable) << c.what << ": " << lines[0].reason;
        if (!c.usable) {
            EXPECT_NE(lines[0].reason.find(c.reason), std::string::npos) << c.what << ": " << lines[0].reason;
        }
        // The text kept for a line is bounded, so the name of 10,000 characters does not come back
        // whole.
        EXPECT_LE(lines[0].text.size(), 83u) << c.what;
    }
}

// Bad lines must not spoil their neighbours: of two lines with the same name the first wins, so
// nosey stays at version 1, and the line after the nested block is still read while the one inside
// it is not.
TEST(CrossPromotionCatalogue, DuplicatesNulBytesNestedBlocksAndGarbageGiveOnlyTheSoundLines) {
    std::string text = "APP nosey com.velmora.nosey 1\nAPP nosey com.velmora.nosey 2\n";
    // The length of 32 covers the whole line with its NUL byte. Without it the string would end at
    // that byte, and the test would only see "APP ab".
    text += std::string("APP ab\0../../x com.velmora.ab 1\n", 32);
    text += "Block\n{\nAPP inner com.velmora.inner 1\n}\nAPP ears com.velmora.ears 4\n";
    std::vector<std::string> usable;
    for (const CatalogueLine& line : CheckCatalogue(Catalogue(text)))
        if (line.usable) usable.push_back(line.app.appName + "/" + std::to_string(line.app.version));
    EXPECT_EQ(usable, (std::vector<std::string>{"nosey/1", "ears/4"}));

    // Either result will do for garbage: no lines at all, or a first line that is unusable. The
    // emptiness check comes first so that index 0 is not read from an empty list.
    EXPECT_TRUE(CheckCatalogue("}}}{{{ \"unclosed").empty() ||
                !CheckCatalogue("}}}{{{ \"unclosed")[0].usable);
    EXPECT_TRUE(CheckCatalogue("").empty());
}

// --- the handler against the loopback file host ---

class CrossPromotion : public testsupport::EngineTest {
protected:
    // The body runs once the client member has been built, and the destructor's body runs before
    // it is destroyed, so the installed pointer does not outlive the client.
    CrossPromotion() { engine::WebClient::Install(&client); }
    ~CrossPromotion() override { engine::WebClient::Install(nullptr); }

    // Static because it is called to initialise a member. The online check answers true, so the
    // tests do not depend on the network state of the machine.
    static engine::WebClient::Config Config() {
        engine::WebClient::Config config;
        config.isOnline = [] { return true; };
        config.userAgent = "Snubble-Test/1";
        return config;
    }

    // A fresh handler, as a new run of the game makes it.
    TavCrossPromotionHandler* NewHandler() {
        // A new handler begins with its own empty lists and counters. What it shares with earlier
        // ones in the same test is the cache folder on disk.
        return engine::CreateObject("promo")->AddComponent<TavCrossPromotionHandler>();
    }

    // Runs the whole download (catalogue and videos) of a handler.
    bool RunDownload(TavCrossPromotionHandler& handler) {
        // True means that the download ended in time, not that it succeeded: a catalogue that
        // fails on every request also gives true, so callers must check the handler's state as
        // well.
        handler.StartIfConfigured();
        return RunUntilReal([&] { return !handler.IsDownloading(); });
    }

    // The transfers take real time, so the limit of 30 seconds is measured on the steady clock and
    // not in game time. Frames let the handler move on, and the short sleep keeps the loop from
    // taking a whole core while it waits.
    bool RunUntilReal(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a condition met by the very last frame still counts.
        return condition();
    }

    std::set<std::string> CacheFiles() const {
        std::set<std::string> names;
        // With an error code, a cache folder that does not exist gives an empty set instead of an
        // exception.
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(host.Cache(), error))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Everything in the data folder is the cache folder and what is in it.
    void ExpectNothingOutsideTheCache() const {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host.data.Path())) {
            const fs::path relative = fs::relative(entry.path(), host.data.Path());
            // The first part of the relative path must be the cache folder:
            // crosspromotion/icon_nosey.png passes, while a file written one level higher would
            // fail.
            EXPECT_EQ(*relative.begin(), "crosspromotion") << relative;
        }
    }

    // Keeps the order of the handler's list, so the tests also check that games are offered in
    // catalogue order.
    std::vector<std::string> Offered(TavCrossPromotionHandler& handler) {
        std::vector<std::string> names;
        for (const AppInfo& app : handler.m_apps) names.push_back(app.m_name);
        return names;
    }

    // Declared before the client, so the client is destroyed while the host still exists.
    PromoHost host;
    engine::WebClient client{Config()};
};

TEST_F(CrossPromotion, TheCatalogueWithTheGameItselfAndTwoOthersCachesTwoVideosAndASecondRunAsksForNone) {
    host.SetCatalogue(Catalogue("APP snubble com.velmora.snubble 1\nAPP nosey com.velmora.nosey 3\nAPP ears com.velmora.ears 1\n"));
    TavCrossPromotionHandler& first = *NewHandler();
    ASSERT_TRUE(RunDownload(first));
    EXPECT_TRUE(first.m_finished);
    EXPECT_TRUE(first.IsAvailable());
    EXPECT_EQ(Offered(first), (std::vector<std::string>{"nosey", "ears"}));
    EXPECT_EQ(host.AllVideoHits(), 2);
    // The file name is built from the game's name and version, so nosey at version 3 becomes
    // crosspromotion_nosey_3.mp4. This is why a raised version misses the cache and an unchanged
    // one finds its file.
    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"crosspromotion_nosey_3.mp4", "crosspromotion_ears_1.mp4"}));
    EXPECT_EQ(first.m_apps[0].m_videoPath, (host.Cache() / "crosspromotion_nosey_3.mp4").string());
    EXPECT_EQ(first.m_apps[0].GetStoreLink(), Format(TavInfo::Get().APP_LINK_PREFIX, "com.velmora.nosey"));

    TavCrossPromotionHandler& second = *NewHandler();
    ASSERT_TRUE(RunDownload(second));
    EXPECT_EQ(Offered(second), (std::vector<std::string>{"nosey", "ears"}));
    EXPECT_EQ(host.AllVideoHits(), 2) << "the second run takes every video from the cache";

    // A raised version is a new file, fetched again; the old one stays.
    host.SetCatalogue(Catalogue("APP nosey com.velmora.nosey 4\nAPP ears com.velmora.ears 1\n"));
    TavCrossPromotionHandler& third = *NewHandler();
    ASSERT_TRUE(RunDownload(third));
    // The hits add up over all three runs: nosey was fetched once as version 3 and once as version
    // 4, while ears stayed at version 1 and was fetched once.
    EXPECT_EQ(host.VideoHits("nosey"), 2);
    EXPECT_EQ(host.VideoHits("ears"), 1);
    EXPECT_TRUE(CacheFiles().count("crosspromotion_nosey_4.mp4"));
    EXPECT_TRUE(CacheFiles().count("crosspromotion_nosey_3.mp4"));
    ExpectNothingOutsideTheCache();
}

// GetAppList adds to m_tempList and answers whether the list now holds more than one entry. The
// first call leaves one entry and gives false, the second leaves two and gives true.
TEST_F(CrossPromotion, OneUsableLineAnswersFalseButIsStillOfferedAndTheCounterWrapsAround) {
    host.SetCatalogue(Catalogue("APP ../x com.velmora.x 1\nAPP nosey com.velmora.nosey 1\n"));
    TavCrossPromotionHandler& handler = *NewHandler();
    EXPECT_FALSE(handler.GetAppList(Catalogue("APP nosey com.velmora.nosey 1\n")));
    EXPECT_TRUE(handler.GetAppList(Catalogue("APP ears com.velmora.ears 1\n"))) << "the list grows: two entries now";
    // Drops the entries of the two direct calls, so the download starts from an empty list and its
    // result comes from the host's catalogue alone.
    handler.m_tempList.clear();
    ASSERT_TRUE(RunDownload(handler));
    EXPECT_EQ(Offered(handler), (std::vector<std::string>{"nosey"}));

    handler.m_apps.clear();
    for (const char* name : {"a", "b", "c"}) handler.m_apps.push_back(AppInfo{name, "com.velmora.x", "", false});
    // The index wraps around the three entries: 7 leaves a remainder of 1, which is "b". A
    // negative index counts back from the end, so -1 is "c", although the remainder operator in
    // C++ would give -1.
    EXPECT_EQ(handler.GetApp(7)->m_name, "b");
    EXPECT_EQ(handler.GetApp(0)->m_name, "a");
    EXPECT_EQ(handler.GetApp(-1)->m_name, "c");
    handler.m_apps.clear();
    // An empty list has no length to wrap around, so the answer is null and callers must allow for
    // it.
    EXPECT_EQ(handler.GetApp(7), nullptr);
}

TEST_F(CrossPromotion, ACatalogueThatAlwaysFailsOrIsTooLongEndsAfterFiveRequestsWithNothingToShow) {
    struct Case {
        const char* what;
        std::string path;
        std::string catalogue;
    };
    const Case cases[] = {
        {"server error", "/fail", ""},
        {"10 MB catalogue", "/catalogue", std::string(10 << 20, 'A')},
    };
    for (const Case& c : cases) {
        CrossPromotionInfo info = CrossPromotionInfo::Get();
        info.CROSSPROMOTION_URL = host.server.Url(c.path);
        CrossPromotionInfo::Set(info);
        host.SetCatalogue(c.catalogue);
        // The host goes on counting through both cases, so each case is measured as a difference.
        const int before = host.CatalogueHits();
        TavCrossPromotionHandler& handler = *NewHandler();
        ASSERT_TRUE(RunDownload(handler)) << c.what;
        EXPECT_EQ(host.CatalogueHits() - before, 5) << c.what;
        EXPECT_TRUE(handler.m_textDownloader->IsFailed()) << c.what;
        // The counter stands one below the number of requests: 4 after five of them.
        EXPECT_EQ(handler.m_textDownloader->m_nDownloadCounter, 4) << c.what;
        EXPECT_FALSE(handler.m_finished) << c.what;
        EXPECT_FALSE(handler.IsAvailable()) << c.what;
        // The list is empty here, but an empty list only counts as all installed once the download
        // has finished. The next test shows the finished case.
        EXPECT_FALSE(handler.IsAllAppInstalled()) << c.what << ": not finished";
    }
}

// The catalogue arrives, so this is a finished download with nothing in it and not a failure. With
// no games to miss, all of them count as installed.
TEST_F(CrossPromotion, ACatalogueWithNoUsableLineFinishesWithNoGamesAllInstalledAndNoVideoRequest) {
    host.SetCatalogue("this is { not a catalogue\n");
    TavCrossPromotionHandler& handler = *NewHandler();
    ASSERT_TRUE(RunDownload(handler));
    EXPECT_TRUE(handler.m_finished);
    EXPECT_FALSE(handler.IsAvailable());
    EXPECT_TRUE(handler.IsAllAppInstalled());
    EXPECT_EQ(host.AllVideoHits(), 0);
}

TEST_F(CrossPromotion, EmptySettingsMakeNoRequestAtAll) {
    // The default settings name no catalogue to fetch. The host still has a good one to serve, so
    // a request sent by mistake would show up in its hit count.
    CrossPromotionInfo::Set(CrossPromotionInfo::Defaults());
    host.SetCatalogue(Catalogue("APP nosey com.velmora.nosey 1\n"));
    TavCrossPromotionHandler& handler = *NewHandler();
    handler.StartIfConfigured();
    Frames(10);
    EXPECT_EQ(host.server.Hits(), 0);
    EXPECT_FALSE(handler.m_finished);
    EXPECT_FALSE(handler.IsAvailable());
}

// The seven games fail in different ways and only nosey is sound. The file list at the end shows
// that neither a part of a transfer nor a rejected file stays behind.
TEST_F(CrossPromotion, HostileVideosLeaveTheirGameOutWithNoFileWhileTheOthersAreOffered) {
    // "text" arrives whole but is no video: deleted. A cached "stale" file that is not a video: deleted.
    fs::create_directories(host.Cache());
    // The name is exactly the one that the stale game at version 1 looks up, so the handler finds
    // this file instead of asking the host.
    std::ofstream(host.Cache() / "crosspromotion_stale_1.mp4") << "left by an old run, not a video";
    host.SetCatalogue(Catalogue("APP cut com.velmora.cut 1\nAPP huge com.velmora.huge 1\nAPP tofile com.velmora.tofile 1\n"
        "APP text com.velmora.text 1\nAPP stale com.velmora.stale 1\nAPP gone com.velmora.gone 1\n"
        "APP nosey com.velmora.nosey 1\n"));
    TavCrossPromotionHandler& handler = *NewHandler();
    ASSERT_TRUE(RunDownload(handler));
    EXPECT_EQ(Offered(handler), (std::vector<std::string>{"nosey"}));
    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"crosspromotion_nosey_1.mp4"}));
    EXPECT_EQ(host.VideoHits("cut"), 5) << "a transfer cut short is retried";
    EXPECT_EQ(host.VideoHits("huge"), 5);
    EXPECT_EQ(host.VideoHits("gone"), 5);
    EXPECT_EQ(host.VideoHits("text"), 1) << "a whole file that is no video is not fetched again";
    // A cached file that turns out not to be a video is removed without a new request in the same
    // run, so the game is left out this time.
    EXPECT_EQ(host.VideoHits("stale"), 0);
    ExpectNothingOutsideTheCache();
}

TEST_F(CrossPromotion, AnImageIsCachedInsideTheCacheFolderLoadedAsATextureAndAskedForOnce) {
    // The picture has a single colour, so one pixel is enough to check the decoding, and its
    // unequal sides would reveal a swapped width and height.
    engine::Texture picture("picture", 6, 4, {10, 200, 30, 255});
    const std::vector<uint8_t> png = engine::EncodePng(picture);
    host.SetImage(std::string(png.begin(), png.end()));
    auto* images = engine::CreateObject("images")->AddComponent<TavDownloadImage>();
    // The first pass fetches the image and stores it. The second must give the same texture from
    // the file, with the host's count still at 1.
    for (int run = 0; run < 2; ++run) {
        images->StartSequence(images->DownLoad(host.server.Url("/img.png"), "icon_nosey", true));
        ASSERT_TRUE(RunUntilReal([&] { return !images->IsWaiting(); }));
        ASSERT_TRUE(images->IsSuccess());
        ASSERT_TRUE(images->m_texture);
        EXPECT_EQ(images->m_texture->Width(), 6);
        EXPECT_EQ(images->m_texture->GetPixel32(2, 2).g, 200);
    }
    EXPECT_EQ(host.ImageHits(), 1) << "the second load comes from the cache";
    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"icon_nosey.png"}));

    // A name that is not a plain file name is refused before any request; so is an image that is no image.
    images->StartSequence(images->DownLoad(host.server.Url("/img.png"), "../icon", true));
    ASSERT_TRUE(RunUntilReal([&] { return !images->IsWaiting(); }));
    EXPECT_TRUE(images->IsFailed());
    host.SetImage("not a picture");
    images->StartSequence(images->DownLoad(host.server.Url("/img.png"), "icon_ears", true));
    ASSERT_TRUE(RunUntilReal([&] { return !images->IsWaiting(); }));
    EXPECT_TRUE(images->IsFailed());
    // One hit from the first load and one for icon_ears; the refused name "../icon" added none.
    EXPECT_EQ(host.ImageHits(), 2);
    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"icon_nosey.png"}));
    ExpectNothingOutsideTheCache();
}

// An app counts as installed when a regular file named after its package, with .desktop added, is
// in the applications folder of one of the XDG data folders.
TEST(CrossPromotionInstalled, ADesktopEntryInTheXdgFoldersMeansInstalledAndNothingElseDoes) {
    TempDir home, system;
    fs::create_directories(home.Path() / "applications");
    fs::create_directories(system.Path() / "applications");
    std::ofstream(home.Path() / "applications" / "com.velmora.nosey.desktop") << "[Desktop Entry]\n";
    std::ofstream(system.Path() / "applications" / "org.example.Ears.desktop") << "[Desktop Entry]\n";
    // Lies one level above applications, just where "../x" would lead. The lookup of that name
    // below must therefore fail on the form of the id and not because the file is missing.
    std::ofstream(home.Path() / "x.desktop") << "[Desktop Entry]\n";
    fs::create_directories(home.Path() / "applications" / "com.velmora.folder.desktop");

    // Copied into strings because the pointers from getenv may no longer be valid once setenv
    // changes the variables.
    const std::string oldHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    const std::string oldDirs = getenv("XDG_DATA_DIRS") ? getenv("XDG_DATA_DIRS") : "";
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    // The relative folder comes first to show that it is passed over and the search goes on to the
    // absolute one after it.
    setenv("XDG_DATA_DIRS", ("relative/dir:" + system.Path().string()).c_str(), 1);
    EXPECT_TRUE(TavCrossPromotionHandler::IsAppInstalled("com.velmora.nosey"));
    EXPECT_TRUE(TavCrossPromotionHandler::IsAppInstalled("org.example.Ears"));
    EXPECT_FALSE(TavCrossPromotionHandler::IsAppInstalled("com.velmora.ears"));
    EXPECT_FALSE(TavCrossPromotionHandler::IsAppInstalled("com.velmora.folder")) << "a folder is no entry";
    EXPECT_FALSE(TavCrossPromotionHandler::IsAppInstalled("../x")) << "not a package id";
    EXPECT_FALSE(TavCrossPromotionHandler::IsAppInstalled(""));
    AppInfo app{"nosey", "com.velmora.nosey", "", false};
    EXPECT_TRUE(app.IsAppInstalled());
    // The call also stores its answer in the entry, which was created with false.
    EXPECT_TRUE(app.m_installed);

    setenv("XDG_DATA_HOME", "relative/home", 1);  // ignored: only absolute folders count
    EXPECT_FALSE(TavCrossPromotionHandler::IsAppInstalled("com.velmora.nosey"));
    // An empty saved value stands for a variable that was not set, so it is removed again and not
    // set to an empty text.
    oldHome.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", oldHome.c_str(), 1);
    oldDirs.empty() ? unsetenv("XDG_DATA_DIRS") : setenv("XDG_DATA_DIRS", oldDirs.c_str(), 1);
}

}  // namespace
