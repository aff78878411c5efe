/*
 * Clicks through the two cross-promotion pages, the counted offer and the corner banner, with
 * three made-up games whose videos and installed state the tests control. PromoGames redirects the
 * desktop-entry folders and records the addresses that would be opened; PromoPages builds both
 * pages and finds their buttons. A test normally calls Fill to make the catalogue ready, marks
 * games as installed, requests a page and then reads which game it shows. The last fixture also
 * draws the pages offscreen and samples pixels, to see that the videos really play.
 */
#include "framework/TavHelper.h"
#include "framework/TavInfo.h"
#include "framework/TavStreamVideo.h"
#include "scenes/InterfaceBuild.h"
#include "scenes/PromoPagesBuild.h"
#include "services/TavCrossPromotionHandler.h"
#include "support/EngineFixture.h"
#include "support/GLWindowFixture.h"
#include "support/RunProgram.h"
#include "support/VideoClipWriter.h"
#include "ui/UITavCrossPromotion.h"

#include <engine/core/SceneObject.h>
#include <engine/device/Device.h>
#include <engine/ui/Button.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RectTransform.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Tav::AppInfo;
using Tav::TavCrossPromotionHandler;
using testsupport::TempDir;
namespace fs = std::filesystem;
using POS = UITavCrossPromotionBanner::POS;

namespace {

// Three games with real little videos, installed or not by desktop entries in a private XDG folder.
class PromoGames {
public:
    // Both XDG variables point at the private folder, so games installed on the machine running
    // the tests cannot change a result. An unset variable is remembered as an empty string, which
    // the destructor turns back into unset.
    PromoGames() {
        fs::create_directories(m_apps.Path() / "applications");
        m_oldHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        m_oldDirs = getenv("XDG_DATA_DIRS") ? getenv("XDG_DATA_DIRS") : "";
        setenv("XDG_DATA_HOME", m_apps.Path().c_str(), 1);
        setenv("XDG_DATA_DIRS", m_apps.Path().c_str(), 1);
        const engine::Color32 colours[] = {{220, 60, 60, 255}, {60, 200, 80, 255}, {60, 90, 230, 255}};
        for (int i = 0; i < 3; ++i) {
            const std::string path = (m_videos.Path() / ("game" + std::to_string(i) + ".mp4")).string();
            // Two colours each, so that the picture changes while it plays.
            testsupport::WriteSolidClip(path, {colours[i], {250, 250, 250, 255}}, 4, 10, 36, 64);
            paths.push_back(path);
        }
        // The opener captures this object, so it has to be removed before the object goes away;
        // the destructor does that first. Returning true reports the address as opened.
        engine::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~PromoGames() {
        engine::Device::SetUrlOpener(nullptr);
        m_oldHome.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", m_oldHome.c_str(), 1);
        m_oldDirs.empty() ? unsetenv("XDG_DATA_DIRS") : setenv("XDG_DATA_DIRS", m_oldDirs.c_str(), 1);
    }

    static std::string Id(int i) { return "com.velmora.game" + std::to_string(i); }
    // The entry holds nothing but its header; the file name, built from the game's id, is what
    // ties it to a game. Tests also call this after Fill, so the pages must notice entries that
    // appear later.
    void Install(int i) { std::ofstream(m_apps.Path() / "applications" / (Id(i) + ".desktop")) << "[Desktop Entry]\n"; }

    // The handler as it stands once the catalogue and the videos are in.
    void Fill(TavCrossPromotionHandler& handler, int count = 3) const {
        // The flag and the list are set directly, so no download takes place. Games are appended,
        // so a second call on the same handler would list them twice. The paths come from the
        // constructor, which makes three, so count must not exceed 3.
        handler.m_finished = true;
        for (int i = 0; i < count; ++i) handler.m_apps.push_back(AppInfo{"game" + std::to_string(i), Id(i), paths[i], false});
    }

    std::vector<std::string> paths;
    std::vector<std::string> opened;

private:
    TempDir m_apps, m_videos;
    std::string m_oldHome, m_oldDirs;
};

class PromoPages : public testsupport::EngineTest {
protected:
    // The pages' static instances are read only after the root is built, because building the
    // pages is what provides them.
    PromoPages() {
        engine::Screen::SetSize(540, 960);
        root = InterfaceBuild::BuildInterfaceRoot({BuildCrossPromotionPage, BuildCrossPromotionBannerPage});
        handler = TavCrossPromotionHandler::Instance();
        offer = UITavCrossPromotion::instance;
        banner = UITavCrossPromotionBanner::instance;
    }

    // The name must match exactly. Empty entries in the page's list are skipped, and null comes
    // back when no button has the name.
    engine::Button* ButtonNamed(UIPage& page, const std::string& name) {
        for (const engine::Ref<engine::Button>& button : page.m_buttons)
            if (button && button->Object().Name() == name) return button.Get();
        return nullptr;
    }

    // A button made for the test only, to try a name.
    engine::Button* LooseButton(const std::string& name) {
        // The button is not added to the page's list, so a click handler given this button has
        // little more than its name to go by.
        return engine::CreateObject(name)->AddComponent<engine::Button>();
    }

    std::string Showing(const UITavCrossPromotionBanner& page) const {
        return page.m_showingApp ? page.m_showingApp->m_name : "none";
    }

    // As a member this is constructed before the fixture's constructor body runs, so the XDG
    // folders and the opener are in place when the pages are built.
    PromoGames games;
    engine::SceneObject* root = nullptr;
    TavCrossPromotionHandler* handler = nullptr;
    UITavCrossPromotion* offer = nullptr;
    UITavCrossPromotionBanner* banner = nullptr;
};

// The count starts at 10 and drops by one a request, so nine requests bring it to 1 and the tenth
// shows a game. After a show the wait is five requests: 10, 15, 20, 25. The fourth show is back at
// game0.
TEST_F(PromoPages, TheOfferShowsAtTheTenthRequestThenEveryFifthCyclingThroughTheGames) {
    ASSERT_TRUE(offer && handler);
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(offer->ShowCrossPromotion()) << "nothing before the catalogue";
    EXPECT_EQ(offer->m_nRemainning, 10) << "no catalogue: the count does not move";
    games.Fill(*handler);
    std::vector<std::pair<int, std::string>> shows;
    for (int request = 1; request <= 25; ++request) {
        if (offer->ShowCrossPromotion()) {
            shows.emplace_back(request, offer->m_showingApp->m_name);
            EXPECT_TRUE(offer->IsEnabled());
            // The page is closed before the next request, so every show starts from a closed page.
            offer->OnButtonClicked(ButtonNamed(*offer, "ExitButton"));
            EXPECT_FALSE(offer->IsEnabled());
        }
    }
    EXPECT_EQ(shows, (std::vector<std::pair<int, std::string>>{
                         {10, "game0"}, {15, "game1"}, {20, "game2"}, {25, "game0"}}));
}

TEST_F(PromoPages, TheOfferSkipsInstalledGamesAndNeverShowsWhenAllAre) {
    games.Fill(*handler);
    games.Install(0);
    for (int request = 1; request <= 9; ++request) ASSERT_FALSE(offer->ShowCrossPromotion());
    // The count has run out, but position 0 is installed, so this request shows nothing and only
    // moves on. The next request tries position 1 at once, without another wait of five.
    EXPECT_FALSE(offer->ShowCrossPromotion()) << "the 10th request meets the installed first game";
    ASSERT_TRUE(offer->ShowCrossPromotion()) << "the 11th shows the second";
    EXPECT_EQ(offer->m_showingApp->m_name, "game1");

    // The download button opens the game's store page and closes the page.
    offer->OnButtonClicked(ButtonNamed(*offer, "DownloadButton"));
    EXPECT_EQ(games.opened, (std::vector<std::string>{Tav::Format(Tav::TavInfo::Get().APP_LINK_PREFIX, "com.velmora.game1")}));
    EXPECT_FALSE(offer->IsEnabled());

    games.Install(1);
    games.Install(2);
    // Thirty requests outlast the wait of five and then pass over the three installed games
    // several times.
    for (int request = 0; request < 30; ++request) EXPECT_FALSE(offer->ShowCrossPromotion());
}

TEST_F(PromoPages, TheBannerCyclesOnItsCloseButtonsAndItsPromotionButtonOpensTheStoreOrTheDeveloperPage) {
    ASSERT_TRUE(banner);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(banner->m_plusMarkers[i]) << "corner " << i;

    // Before the catalogue: shown with the picture off, and its button leads to the developer page.
    ASSERT_TRUE(UITavCrossPromotionBanner::ShowCrossPromotion(POS::BR, {0, 0, 0}));
    EXPECT_TRUE(banner->IsShowing());
    EXPECT_EQ(Showing(*banner), "none");
    EXPECT_FALSE(banner->m_videoPlayer->m_frameImage->IsEnabled());
    // BR belongs to the marker at index 2: the video's holder is moved under that marker, which is
    // how the banner changes corner.
    EXPECT_EQ(&banner->m_videoHolder->GetTransform().Parent()->Object(), &banner->m_plusMarkers[2]->Object());
    banner->OnButtonClicked(ButtonNamed(*banner, "CrossPomotionButton"));
    EXPECT_EQ(games.opened, (std::vector<std::string>{Tav::TavInfo::Get().VELMORA_LINK}));

    games.Fill(*handler);
    games.Install(1);
    ASSERT_TRUE(UITavCrossPromotionBanner::ShowCrossPromotion(POS::TL, {0, 0, 0}));
    // The empty show above used up position 0; position 1 is installed, so the banner begins at game2.
    EXPECT_EQ(Showing(*banner), "game2");
    EXPECT_TRUE(banner->m_videoPlayer->m_frameImage->IsEnabled());
    std::vector<std::string> seen;
    // All three names count as closing, yet each click only moves to the next game. From game2 the
    // steps are 0, then 1 (installed, so on to 2), then 0 again.
    for (const char* close : {"CancelButton", "DarkPanel", "ExitButton"}) {
        banner->OnButtonClicked(LooseButton(close));
        EXPECT_TRUE(banner->IsShowing()) << close << " does not hide the banner";
        seen.push_back(Showing(*banner));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"game0", "game2", "game0"})) << "the installed game1 is skipped";

    // Any name that contains the promotion button's name opens the game showing, then moves on.
    games.opened.clear();
    banner->OnButtonClicked(LooseButton("BigCrossPomotionButton_2"));
    EXPECT_EQ(games.opened, (std::vector<std::string>{Tav::Format(Tav::TavInfo::Get().APP_LINK_PREFIX, "com.velmora.game0")}));
    EXPECT_EQ(Showing(*banner), "game2");
    banner->OnButtonClicked(LooseButton("CrossPromotionButton"));  // spelt right: not the banner's name
    EXPECT_EQ(games.opened.size(), 1u);

    games.Install(0);
    games.Install(2);
    // With no game left to show, the search has to end after going round instead of looking for
    // ever.
    ASSERT_TRUE(UITavCrossPromotionBanner::ShowCrossPromotion(POS::TL, {0, 0, 0}));
    EXPECT_EQ(Showing(*banner), "none") << "every game installed: no picture";
    EXPECT_FALSE(banner->m_videoPlayer->m_frameImage->IsEnabled());
    UITavCrossPromotionBanner::HideCrossPromotion();
    EXPECT_FALSE(banner->IsShowing());
}

// --- drawn offscreen ---

class PromoPagesDrawn : public PromoPages {
protected:
    // Runs frames with a little real time between them, for the video's decoder.
    void RealFrames(int n) {
        // The pause matters because decoding takes real time, which simulated frames alone do not
        // provide.
        for (int i = 0; i < n; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The colour at the centre of a rectangle of the interface, on the screen just drawn.
    static engine::Rect ScreenRect(const engine::RectTransform& rect) {
        // Corners 0 and 2 lie opposite each other, so these two points give the whole upright
        // rectangle. Its origin is the lower left, which the half-screen checks at the end of the
        // drawn test depend on.
        const auto corners = rect.WorldCorners();
        const engine::Vector2 low = engine::RectTransform::WorldToScreenPoint(nullptr, corners[0]);
        const engine::Vector2 high = engine::RectTransform::WorldToScreenPoint(nullptr, corners[2]);
        return {low.x, low.y, high.x - low.x, high.y - low.y};
    }
    static engine::Color32 CentreOf(const engine::Texture& shot, const engine::RectTransform& rect) {
        const engine::Rect r = ScreenRect(rect);
        return shot.GetPixel32(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    }

    testsupport::OffscreenGame game;
};

TEST_F(PromoPagesDrawn, TheOfferAndTheBannerDrawTheirGamesVideoAndThePictureMoves) {
    OPEN_OFFSCREEN_OR_SKIP(game, engine);
    games.Fill(*handler);
    // With the count at 1 the very next request shows the offer, with no need for ten.
    offer->m_nRemainning = 1;
    ASSERT_TRUE(offer->ShowCrossPromotion());
    auto* offerVideo = offer->m_videoPlayer->Object().GetComponent<engine::RectTransform>();
    bool red = false, white = false;
    // The loop stops as soon as both colours were seen. The limit of 200 rounds, each sleeping at
    // least 5 ms, allows at least a second of real time for decoding.
    for (int i = 0; i < 200 && !(red && white); ++i) {
        RealFrames(1);
        const engine::Color32 now = CentreOf(game.Redraw(), *offerVideo);
        // The first colour is 220, 60, 60 and passes with wide margins, since video coding shifts
        // colours a little; the second, 250, 250, 250, fails on green and blue.
        red = red || (now.r > 150 && now.g < 120 && now.b < 120);  // the first game's colour
        // White counts only once red has been seen, so a white background before the video starts
        // cannot pass for the second colour.
        white = white || (red && now.r > 200 && now.g > 200 && now.b > 200);  // then its second one
    }
    EXPECT_TRUE(red) << "the offer draws the first game's picture";
    EXPECT_TRUE(white) << "the offer's picture plays on";
    offer->OnButtonClicked(ButtonNamed(*offer, "ExitButton"));
    // Gives the closed offer time to leave the screen before the banner's pixels are sampled.
    RealFrames(30);

    ASSERT_TRUE(UITavCrossPromotionBanner::ShowCrossPromotion(POS::BL, {0, 0, 0}));
    banner->OnButtonClicked(ButtonNamed(*banner, "CancelButton"));  // on to the green second game
    auto* bannerVideo = banner->m_videoPlayer->Object().GetComponent<engine::RectTransform>();
    bool green = false;
    for (int i = 0; i < 200 && !green; ++i) {
        RealFrames(1);
        const engine::Color32 now = CentreOf(game.Redraw(), *bannerVideo);
        // The second game's 60, 200, 80 passes. White fails on red, and the third game's 60, 90,
        // 230 fails on green.
        green = now.g > 150 && now.r < 120 && now.b < 140;
    }
    EXPECT_TRUE(green) << "the banner draws the second game's picture";
    const engine::Rect place = ScreenRect(*bannerVideo);
    // The right edge must stay below 270 and the top edge below 480, so the whole video lies in
    // the lower left quarter, not just its centre.
    EXPECT_LT(place.x + place.width, 540 / 2.0f) << "in the left half";
    EXPECT_LT(place.y + place.height, 960 / 2.0f) << "in the bottom half";
    game.Close();
}

}  // namespace
