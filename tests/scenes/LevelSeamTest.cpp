// The seam between the levels and their listeners, in the game as its scene builders make it: what a level
// publishes, that the interface built once hears every level, that the ad facade answers the pages, and
// that a listener that is gone hears nothing.

#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelManager.h"
#include "services/OrvGameManager.h"
#include "scenes/GameScenes.h"
#include "startup/GameEvents.h"
#include "support/EngineFixture.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UIBonus.h"
#include "ui/UIHandler.h"
#include "ui/UIResultPages.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITextPopupMenu.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/Listener.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Signal.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::LevelInPlay;

// The whole game from its first scene, with every level end it publishes recorded.
class LevelSeam : public testsupport::EngineTest {
protected:
    LevelSeam() {
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        engine::Haptics::SetBackend(&m_haptics);
        m_ended = m_events.level.ended.Connect([this](const LevelEnded& e) { ended.push_back(e); });
        RegisterGameScenes(m_events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
    }
    ~LevelSeam() override {
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // Runs until a level other than the one before is in play; asks the rating prompt never to ask, so
    // that it cannot stop the clock between the levels.
    // The next level in play after before; a handle, since the new level may take the old one's memory.
    LevelManager* NextLevel(const engine::Ref<LevelManager>& before = {}) {
        if (!RunUntil([&before] { return LevelInPlay() && LevelManager::I != before.Get(); })) return nullptr;
        if (UITavRatePopup* rating = UITavRatePopup::I()) rating->SetRated();
        return LevelManager::I;
    }
    // Taps the middle of a button, as a finger.
    void Tap(const engine::SceneObject& button) {
        const auto corners = button.GetComponent<engine::RectTransform>()->WorldCorners();
        const engine::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
        pointer.Tap({middle.x, middle.y});
        Frames(3);
    }

    testsupport::TempDir m_folder;
    GameEvents m_events;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    engine::Connection m_ended;
    std::vector<LevelEnded> ended;
};

TEST_F(LevelSeam, AWonLevelPublishesOneEndedEventWithTheLevelIdsAndThePagesHearIt) {
    LevelManager* level = NextLevel();
    ASSERT_NE(level, nullptr);
    UIWinNew* win = UIHandler::I()->GetMenu<UIWinNew>();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(ended.empty());

    level->EndGame(true);
    level->EndGame(true);  // a level ends once
    level->EndGame(false);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].isWin);
    EXPECT_TRUE(ended[0].saved);
    EXPECT_EQ(ended[0].levelID, "Level 1");  // the level just won
    EXPECT_EQ(ended[0].fbLevelID, "1");      // the level count after the win
    EXPECT_FALSE(win->IsEnabled());

    // The win page opens when the level says it is due, and not before.
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] { return ++frames, win->IsEnabled(); }, 400));
    EXPECT_NEAR(frames * testsupport::FRAME, LevelManager::WIN_PAGE_TIME, 0.05f);
    EXPECT_FALSE(UIHandler::I()->IsMenuEnabled(typeid(UILose)));
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(LevelSeam, APageConnectedOnceHearsEveryLevel) {
    const UIHandler* pages = nullptr;
    UIWinNew* win = nullptr;
    size_t setUpListeners = 0, endListeners = 0;
    engine::Ref<LevelManager> level;
    for (int played = 0; played < 3; ++played) {
        SCOPED_TRACE(played);
        LevelManager* now = NextLevel(level);
        ASSERT_NE(now, nullptr);
        level = now->RefAs<LevelManager>();
        if (played == 0) {
            pages = UIHandler::I();
            win = pages->GetMenu<UIWinNew>();
            setUpListeners = m_events.level.setUp.ListenerCount();
            endListeners = m_events.level.endPageDue.ListenerCount();
            EXPECT_GT(setUpListeners, 0u);
        }
        // The same interface, connected no second time, took this level's start.
        EXPECT_EQ(UIHandler::I(), pages);
        EXPECT_EQ(m_events.level.setUp.ListenerCount(), setUpListeners);
        EXPECT_EQ(m_events.level.endPageDue.ListenerCount(), endListeners);
        EXPECT_EQ(win->m_dayText->GetText(), now->m_dayText->GetText());
        EXPECT_EQ(win->m_dayText->GetText(),
                  Tav::Format(theLocalizer::I()->GetText(LocalizerTags::DAY_FORMAT), played + 1));

        now->EndGame(true);
        ASSERT_EQ(ended.size(), static_cast<size_t>(played + 1));
        EXPECT_EQ(ended.back().levelID, "Level " + std::to_string(played + 1));
        ASSERT_TRUE(RunUntil([&] { return win->IsEnabled() && win->m_continueButton->ActiveSelf(); }, 900));
        Frames(30);  // the button has faded in far enough to be pressed
        Tap(*win->m_continueButton);
    }

    // The fourth level is lost: the page stack, connected as long ago, opens the lose page.
    LevelManager* last = NextLevel(level);
    ASSERT_NE(last, nullptr);
    last->EndGame(false);
    ASSERT_EQ(ended.size(), 4u);
    EXPECT_FALSE(ended.back().isWin);
    EXPECT_EQ(ended.back().levelID, "Level 4");
    EXPECT_EQ(ended.back().fbLevelID, "3");
    ASSERT_TRUE(RunUntil([&] { return pages->IsMenuEnabled(typeid(UILose)); }, 60));
    EXPECT_FALSE(win->IsEnabled());
}

TEST_F(LevelSeam, ADestroyedListenerIsNotCalled) {
    LevelManager* level = NextLevel();
    ASSERT_NE(level, nullptr);
    std::vector<std::string> heard;
    engine::SceneObject* stays = engine::CreateObject("Stays");
    engine::SceneObject* goes = engine::CreateObject("Goes");
    engine::Listen(*stays, m_events.level.ended, [&heard](const LevelEnded&) { heard.push_back("stays"); });
    engine::Listen(*goes, m_events.level.ended, [&heard](const LevelEnded&) { heard.push_back("goes"); });
    const size_t listeners = m_events.level.ended.ListenerCount();
    engine::Destroy(goes);
    Frames(1);
    EXPECT_EQ(m_events.level.ended.ListenerCount(), listeners - 1);

    level->EndGame(true);
    EXPECT_EQ(heard, std::vector<std::string>{"stays"});
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(LevelSeam, TheAdFacadeAnswersTheBonusPageAndTellsThePlayerThroughThePopup) {
    ASSERT_NE(NextLevel(), nullptr);
    UIBonus* bonus = UIHandler::I()->GetMenu<UIBonus>();
    ASSERT_NE(bonus, nullptr);
    // No ad network is set up on the desktop: no video is ready, none starts, and the player is told.
    bool loaded = true;
    bonus->m_ads.isRewardedVideoLoaded.Emit(loaded);
    EXPECT_FALSE(loaded);
    std::vector<bool> told;
    UIBonus::VideoRequest request;
    request.place = static_cast<int>(UIBonus::VideoPlace::Earnedx3Coins);
    request.callback = [&told](bool success) { told.push_back(success); };
    bonus->m_ads.showVideoAds.Emit(request);
    EXPECT_FALSE(request.started);
    UITextPopupMenu* popup = UITextPopupMenu::Instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsEnabled());
    ASSERT_TRUE(popup->m_popupText);
    EXPECT_EQ(popup->m_popupText->GetText(), std::string(OrvGameManager::ADS_NOT_AVAILABLE_TEXT));
    Frames(60);
    EXPECT_TRUE(told.empty());
}

}  // namespace
