// The game's whole flow in one process, from the first scene through the pages, with the scripted pointer
// tapping the real buttons through the event system.

#include "art/Sounds.h"
#include "audio/TavAudioManager.h"
#include "data/UserData.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "scenes/BootScene.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "scenes/IngameScene.h"
#include "startup/GameEvents.h"
#include "support/EngineFixture.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "text/TavLocalizer.h"
#include "ui/UIHandler.h"
#include "ui/UIResultPages.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRatePopup.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/Button.h>
#include <engine/ui/RectTransform.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class FlowTest : public testsupport::EngineTest {
protected:
    FlowTest() {
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        engine::Haptics::SetBackend(&m_haptics);
        RegisterGameScenes(m_events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
    }
    ~FlowTest() override {
        engine::Time::SetTimeScale(1);
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // Press and release on a button's middle, as a finger tap.
    void Tap(const engine::Button& button) {
        const auto corners = button.GetComponent<engine::RectTransform>()->WorldCorners();
        const engine::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
        pointer.Press({middle.x, middle.y});
        Frames(1);
        pointer.Release();
        Frames(1);
    }

    static engine::Button* FindButton(const char* name) {
        for (engine::Button* button : engine::FindObjectsOfType<engine::Button>()) {
            if (button->Object().Name() == name) return button;
        }
        return nullptr;
    }

    testsupport::TempDir m_folder;
    GameEvents m_events;  // what the game's scenes publish, for this test's run
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
};

TEST_F(FlowTest, GivingUpShowsTheLosePageAndReplayPlaysTheSameLevelAgain) {
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    // A handle: the replayed level may take the first one's memory.
    const engine::Ref<LevelManager> first = LevelManager::I->RefAs<LevelManager>();
    engine::Button* giveUp = FindButton(GIVE_UP_BUTTON);
    ASSERT_NE(giveUp, nullptr);
    Tap(*giveUp);
    ASSERT_TRUE(LevelManager::I->m_isGameFinished);
    EXPECT_FALSE(LevelManager::I->m_isWin);

    UIHandler* pages = UIHandler::I();
    ASSERT_NE(pages, nullptr);
    Frames(20);  // a third of a second: not yet
    EXPECT_FALSE(pages->IsMenuEnabled(typeid(UILose)));
    ASSERT_TRUE(RunUntil([&] { return pages->IsMenuEnabled(typeid(UILose)); }, 30));
    ASSERT_TRUE(RunUntil([&] { return pages->GetMenu<UILose>()->TransitionFactor() > 0.9f; }, 60));

    engine::Button* replay = FindButton("ReplayButton");
    ASSERT_NE(replay, nullptr);
    Tap(*replay);
    ASSERT_TRUE(RunUntil([&] { return testsupport::LevelInPlay() && LevelManager::I != first.Get(); }));
    EXPECT_EQ(UserData::GetLastLevel(), 0);                            // the same level, nothing booked
    EXPECT_EQ(engine::FindObjectsOfType<UIHandler>(true).size(), 1u);  // the one interface survived
}

// A desktop window can take any shape: on a wide one the overlay's corner button is still on screen and
// still works.
TEST_F(FlowTest, OnAWideWindowTheGiveUpButtonIsOnScreenAndWorks) {
    engine::Screen::SetSize(900, 600);
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    engine::Button* giveUp = FindButton(GIVE_UP_BUTTON);
    ASSERT_NE(giveUp, nullptr);
    for (const engine::Vector3& corner : giveUp->GetComponent<engine::RectTransform>()->WorldCorners()) {
        EXPECT_GE(corner.x, 0);
        EXPECT_LE(corner.x, 900);
        EXPECT_GE(corner.y, 0);
        EXPECT_LE(corner.y, 600);
    }
    Tap(*giveUp);
    EXPECT_TRUE(LevelManager::I->m_isGameFinished);
}

TEST_F(FlowTest, TheRatingPromptStopsTheClockUntilItIsAnswered) {
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    UITavRatePopup::RateCount = 0;  // a new run of the game
    // The prompt counts its chances: the first passes, the second asks.
    EXPECT_FALSE(UITavRatePopup::ShowRatePopup());
    ASSERT_TRUE(UITavRatePopup::ShowRatePopup());
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    Frames(30);
    engine::Button* yes = FindButton("YesButton");
    ASSERT_NE(yes, nullptr);
    ASSERT_TRUE(yes->Object().ActiveInHierarchy());
    Tap(*yes);
    Frames(2);
    EXPECT_EQ(engine::Time::TimeScale(), 1);
}

}  // namespace

TEST_F(FlowTest, APlayerWhoseProgressCannotBeSavedIsToldInAMessageBox) {
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    ASSERT_TRUE(ShowSaveProblem());
    Frames(2);
    UITavMessageBox* box = UITavMessageBox::Instance();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Object().ActiveInHierarchy());
    const theLocalizer* localizer = theLocalizer::I();
    EXPECT_EQ(box->m_titleText->GetText(), localizer->GetText("SAVE_FAILED_TITLE"));
    EXPECT_EQ(box->m_messageText->GetText(), localizer->GetText("SAVE_FAILED"));
}

// The interface's sound player gets the game's whole sound table from the scene builder, name for name.
TEST_F(FlowTest, TheInterfaceSoundPlayerHoldsEveryGameSound) {
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    const Tav::TavAudioManager* player = Tav::TavAudioManager::instance;
    ASSERT_NE(player, nullptr);
    std::vector<std::string> expected, held;
    for (const Tav::SoundRecipe& recipe : Tav::SoundRecipes()) expected.push_back(recipe.name);
    for (const Tav::SoundDesc& entry : player->sounds) held.push_back(entry.name);
    EXPECT_EQ(held, expected);
    for (const Tav::SoundDesc& entry : player->sounds) EXPECT_NE(entry.clip, nullptr) << entry.name;
}
