#pragma once
// What the level-frame benchmarks share: a scratch preference store, a finger set in place, and a level of
// the real in-game scene played headless up to a steady state of its tool held down and circling on the
// nose beside the targets, the physics step included.

#include "AllocationCounter.h"
#include "data/UserData.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolMoveHelper.h"
#include "scenes/GameScenes.h"
#include "scenes/IngameScene.h"
#include "startup/GameEvents.h"
#include "tasks/ThinPinTool.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Random.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/physics/Physics.h>
#include <engine/render/Camera.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

inline constexpr float LEVEL_FRAME = 1.0f / 60.0f;  // one frame at 60 Hz, s
inline constexpr int LEVEL_SCREEN_WIDTH = 540;      // pixels, portrait
inline constexpr int LEVEL_SCREEN_HEIGHT = 960;     // pixels
inline constexpr int MAX_SETTLE_FRAMES = 600;       // play must start and the tool slide in within 10 s
inline constexpr int STEER_FRAMES = 12;             // frames to bring the tool's aim onto the chosen spot
inline constexpr int WARM_UP_FRAMES = 240;          // lets every buffer of the frame reach its working size
inline constexpr int CIRCLE_FRAMES = 30;            // one turn of the finger's circle
inline constexpr float CIRCLE_RADIUS = 6;           // pixels
inline constexpr float GRID_STEP = 6;               // pixels between the spots tried for the circle's centre
inline constexpr float TWO_PI = 6.28318531f;        // one turn, radians

// A preference store in a fresh folder, installed as the game installs its own; gone with the benchmark.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "snubble-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        m_folder = pattern;
        m_store = engine::PreferenceStore::Open(m_folder / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
    }
    ~ScratchStore() {
        engine::Prefs::Install(nullptr);
        m_store.reset();
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;
    bool IsOpen() const { return m_store != nullptr; }  // the folder and its store could be made

private:
    std::filesystem::path m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

// The player's finger. The engine's scripted input queues its steps in a deque, which allocates a block
// every few dozen steps; this one is set in place, so the measured frames see only the game's allocations.
class Finger : public engine::InputSource {
public:
    engine::InputSample Poll(const engine::InputSample&) override {
        engine::InputSample sample;
        sample.pointerDown = m_down;
        sample.pointerPosition = m_position;
        return sample;
    }
    bool m_down = false;                                                                // pressed
    engine::Vector2 m_position{LEVEL_SCREEN_WIDTH / 2.0f, LEVEL_SCREEN_HEIGHT / 2.0f};  // screen pixels
};

// Haptic pulses counted for the benchmark's lifetime and sent to no device, so a plugged-in controller
// changes nothing.
class CountedPulses {
public:
    CountedPulses() { engine::Haptics::SetBackend(&m_backend); }
    ~CountedPulses() { engine::Haptics::SetBackend(nullptr); }
    CountedPulses(const CountedPulses&) = delete;
    CountedPulses& operator=(const CountedPulses&) = delete;

private:
    engine::RecordingHapticBackend m_backend;
};

// A level of a player who has won levelsWon levels, played until its task's pin-like tool of the given kind
// is held down on the nose and circles on the skin beside the targets.
class ToolLevel {
public:
    // Says whether the circle may use a screen spot, on top of its lying on the nose.
    using SpotTest = std::function<bool(engine::Vector2)>;

    // A headless engine on a scratch store, the finger as its input; nothing is loaded yet.
    ToolLevel(int levelsWon, ToolEntity::Tool kind) : m_levelsWon(levelsWon), m_kind(kind) {
        m_engine.SetInputSource(&m_finger);
        engine::Screen::SetSize(LEVEL_SCREEN_WIDTH, LEVEL_SCREEN_HEIGHT);
    }
    ~ToolLevel() { UserData::ResetCache(); }  // no copy of this store's values outlives it
    ToolLevel(const ToolLevel&) = delete;
    ToolLevel& operator=(const ToolLevel&) = delete;

    // Loads the level with this seed and waits for the tool to slide in; empty on success, else why not.
    std::string Load(uint64_t seed) {
        if (!m_store.IsOpen()) return "no preference store could be opened";
        if (m_levelsWon > 0) engine::Prefs::SetInt(UserData::LAST_LEVEL, m_levelsWon);
        UserData::Init();
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);
        engine::Random::Seed(seed);
        RegisterGameScenes(m_events);
        if (!engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE))
            return "the level scene cannot be loaded";
        for (int frame = 0; frame < MAX_SETTLE_FRAMES && !ToolInPlay(); ++frame)
            m_engine.RunFrame(LEVEL_FRAME);
        if (!ToolInPlay()) return "play did not start with the level's tool in view and its targets shown";
        return {};
    }

    // Presses the finger and steers the tool's aim onto the spot of the nose farthest from every target
    // whose whole circle stays on the nose and passes allowed, when given.
    std::string SteerToFreeSpot(const SpotTest& allowed = {}) {
        engine::Vector2 goal{0};
        if (!ChooseCircleCentre(goal, allowed)) return "no spot on the nose is free of targets";
        m_goal = goal;
        m_finger.m_down = true;
        for (int frame = 0; frame < STEER_FRAMES; ++frame) {
            m_finger.m_position += goal - AimOnScreen();
            m_engine.RunFrame(LEVEL_FRAME);
        }
        m_centre = m_finger.m_position - engine::Vector2(CIRCLE_RADIUS, 0);
        return {};
    }

    // Circles until every buffer has its working size, then notes the targets left and their progress.
    std::string WarmUp() {
        for (int frame = 0; frame < WARM_UP_FRAMES; ++frame) CircleFrame();
        if (!Tool()->IsToolReady()) return "the tool is not pushed in on the nose";
        if (glm::distance(AimOnScreen(), m_goal) > 3 * CIRCLE_RADIUS)
            return "the tool's aim did not follow the finger";
        m_targetsLeft = Task()->m_currList.size();
        m_progress = TotalProgress();
        return {};
    }

    // Load, SteerToFreeSpot and WarmUp in a row; the first failure, or empty.
    std::string Prepare(uint64_t seed) {
        if (std::string failure = Load(seed); !failure.empty()) return failure;
        if (std::string failure = SteerToFreeSpot(); !failure.empty()) return failure;
        return WarmUp();
    }

    // One frame with the finger a step further round its circle.
    void CircleFrame() {
        m_step = (m_step + 1) % CIRCLE_FRAMES;
        const float angle = TWO_PI * static_cast<float>(m_step) / CIRCLE_FRAMES;
        m_finger.m_position = m_centre + CIRCLE_RADIUS * engine::Vector2(std::cos(angle), std::sin(angle));
        m_engine.RunFrame(LEVEL_FRAME);
    }

    // Empty while the level is as it was after WarmUp: still playing, the tool in, no target touched.
    std::string CheckSteady() const {
        if (!ToolInPlay() || !Tool()->IsToolReady()) return "the tool left play during the measurement";
        if (Task()->m_currList.size() != m_targetsLeft || TotalProgress() != m_progress)
            return "the circling tool worked on a target; the frame was not steady";
        return {};
    }

    size_t TargetCount() const { return m_targetsLeft; }  // targets left when the measurement began
    engine::Engine& GetEngine() { return m_engine; }        // to hook a renderer into

    // The level's current task, or null.
    static TaskEntity* Task() {
        LevelManager* manager = LevelManager::I;
        if (!manager || !manager->m_level) return nullptr;
        return manager->m_level->m_currTask.Get();
    }

    // The level's current tool when it is pin-like, or null.
    static ThinPinTool* Tool() {
        LevelManager* manager = LevelManager::I;
        if (!manager || !manager->m_level) return nullptr;
        return dynamic_cast<ThinPinTool*>(manager->m_level->GetCurrTool());
    }

    // The ray from the main camera through a screen point.
    static engine::Ray ScreenRay(engine::Vector2 screen) {
        return engine::Camera::Main()->ScreenPointToRay(engine::Vector3(screen, 0));
    }

private:
    bool ToolInPlay() const {
        const LevelManager* manager = LevelManager::I;
        const TaskEntity* task = Task();
        const ThinPinTool* tool = Tool();
        return manager && manager->m_isGameStarted && !manager->m_isGameFinished && task &&
               task->m_type == m_kind && !task->m_currList.empty() && tool && tool->m_tool == m_kind &&
               tool->m_movHelper && tool->m_movHelper->IsFullIn();
    }

    static engine::Vector2 AimOnScreen() {
        const engine::Vector3 screen = LevelManager::GetScreenPos(Tool()->m_targetMarker->Position());
        return {screen.x, screen.y};
    }

    static bool OnNose(engine::Vector2 screen) {
        engine::RaycastHit hit;
        return engine::Physics::Raycast(ScreenRay(screen), hit, ThinPinTool::TIP_RAY_LENGTH,
                                        Tool()->m_layerMask);
    }

    static float TotalProgress() {
        float sum = 0;
        for (const AcneEntity* acne : Task()->m_acneEntities) sum += acne->m_currFactor;
        return sum;
    }

    static bool ChooseCircleCentre(engine::Vector2& best, const SpotTest& allowed) {
        if (!engine::Camera::Main()) return false;
        const auto usable = [&allowed](engine::Vector2 spot) {
            return OnNose(spot) && (!allowed || allowed(spot));
        };
        std::vector<engine::Vector2> targets;
        for (const AcneEntity* acne : Task()->m_currList) {
            const engine::Vector3 screen = LevelManager::GetScreenPos(acne->GetTransform().Position());
            targets.emplace_back(screen.x, screen.y);
        }
        float bestDistance = -1;
        for (float y = GRID_STEP; y < LEVEL_SCREEN_HEIGHT; y += GRID_STEP) {
            for (float x = GRID_STEP; x < LEVEL_SCREEN_WIDTH; x += GRID_STEP) {
                const engine::Vector2 spot(x, y);
                float nearest = 1e9f;
                for (const engine::Vector2& target : targets)
                    nearest = std::min(nearest, glm::distance(spot, target));
                if (nearest <= bestDistance || !usable(spot)) continue;
                bool whole = true;
                for (int i = 0; i < 8 && whole; ++i) {
                    const float angle = TWO_PI * static_cast<float>(i) / 8;
                    whole =
                        usable(spot + 2 * CIRCLE_RADIUS * engine::Vector2(std::cos(angle), std::sin(angle)));
                }
                if (!whole) continue;
                bestDistance = nearest;
                best = spot;
            }
        }
        return bestDistance >= 0;
    }

    ScratchStore m_store;  // outlives the engine, whose objects may still write to it
    GameEvents m_events;   // what the scenes publish; outlives the engine too
    Finger m_finger;
    engine::Engine m_engine;
    int m_levelsWon = 0;
    ToolEntity::Tool m_kind = ToolEntity::Tool::None;
    engine::Vector2 m_goal{0};
    engine::Vector2 m_centre{0};
    int m_step = 0;
    size_t m_targetsLeft = 0;
    float m_progress = 0;
};

// Runs the measured frames with allocations counted (and traced while SNUBBLE_BENCH_ALLOC_TRACE names a
// count) and reports them as allocs_per_frame.
template <class Frame> void MeasureFrames(benchmark::State& state, Frame&& frame) {
    if (const char* trace = std::getenv("SNUBBLE_BENCH_ALLOC_TRACE"))
        AllocationCounter::SetTraceLimit(std::atoi(trace));
    AllocationCounter::Reset();
    {
        AllocationCounter::Enable counting;
        for (auto _ : state) frame();
    }
    AllocationCounter::SetTraceLimit(0);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(AllocationCounter::Count()),
                                                            benchmark::Counter::kAvgIterations);
}

}  // namespace bench
