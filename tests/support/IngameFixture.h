#pragma once
// The in-game scene loaded from an empty progress store, headless, with pulses recorded and the win
// pages that come due counted, for tests that play through the real scene.

#include "data/UserData.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "scenes/IngameScene.h"
#include "tasks/StripsTask.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>

#include <memory>

namespace testsupport {

// A level is being played: started and not yet ended.
inline bool LevelInPlay() {
    const LevelManager* level = LevelManager::I;
    return level && level->m_isGameStarted && !level->m_isGameFinished;
}

class IngameFixture : public testsupport::EngineTest {
protected:
    // levelsWon sets the progress the scene is loaded with; a level that introduces a tool (4 strips,
    // 8 vacuum, 12 shaver, 16 tweezers) is played with that tool alone.
    explicit IngameFixture(int levelsWon = 0) {
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        if (levelsWon > 0) engine::Prefs::SetInt(UserData::LAST_LEVEL, levelsWon);
        UserData::Init();
        engine::Haptics::SetBackend(&m_haptics);
        engine::Haptics::ResetCounts();
        engine::Random::Seed(1);
        m_winPageDue =
            m_events.endPageDue.Connect([this](const EndPageDue& due) { m_winPages += due.isWin; });
        engine::SceneManager::Register(LevelLoader::INGAME_SCENE,
                                       [this](engine::Scene& scene) { BuildIngameScene(scene, m_events); });
        engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE);
        Frames(1);
        manager = LevelManager::I;
    }
    ~IngameFixture() override {
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
        engine::Random::Reseed();
    }

    HeadManager& HeadOf() const { return *manager->m_characterHandler->m_character->m_headManager; }
    TaskEntity* PinTask() const { return HeadOf().GetTask(ToolEntity::Tool::ThinSpin); }
    void RunEndTimerTo(float t) {
        while (manager->m_stateTimer + FRAME * 0.5f < t) Frames(1);
    }
    // Presses at finger and pulls away from side, 3 pixels a frame, until the strip's sliding piece has
    // passed the middle (or 300 frames went by); the finger stays down. Gives where it ended.
    engine::Vector2 PullStripHalfway(const StripsTask& task, engine::Vector2 finger, engine::Vector2 side) {
        pointer.Press(finger);
        Frames(2);
        const engine::Transform* piece = task.m_flipEffectTM->GetChild(0);
        for (int step = 0; step < 300 && piece->LocalPosition().x > 0; ++step) {
            finger -= side * 3.0f;
            pointer.MoveTo(finger);
            Frames(1);
        }
        return finger;
    }

    TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    LevelEvents m_events;  // what the level publishes; nothing but the count below listens
    engine::Connection m_winPageDue;
    int m_winPages = 0;
    LevelManager* manager = nullptr;
};

}  // namespace testsupport
