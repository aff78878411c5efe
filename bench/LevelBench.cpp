// One frame of a busy level, headless: the first level's thin-pin task with its pimples on the nose, the pin
// held down and circling on the skin beside them, the physics step included. Next to the time it reports
// the heap allocations of a steady-state frame.

#include "AllocationCounter.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolMoveHelper.h"
#include "scenes/IngameScene.h"
#include "startup/GameApp.h"
#include "tasks/AcneEntity.h"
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
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr uint64_t SEED = 20240;
constexpr int SCREEN_WIDTH = 540;
constexpr int SCREEN_HEIGHT = 960;
constexpr int MAX_SETTLE_FRAMES = 600;  // play must start and the pin slide in within 10 s
constexpr int STEER_FRAMES = 12;        // frames to bring the pin's aim onto the chosen spot
constexpr int WARM_UP_FRAMES = 240;     // lets every buffer of the frame reach its working size
constexpr int CIRCLE_FRAMES = 30;       // one turn of the finger's circle
constexpr float CIRCLE_RADIUS = 6;      // pixels
constexpr float GRID_STEP = 6;          // pixels between the spots tried for the circle's centre
constexpr float TWO_PI = 6.28318531f;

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
    bool IsOpen() const { return m_store != nullptr; }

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
    bool m_down = false;
    engine::Vector2 m_position{SCREEN_WIDTH / 2.0f, SCREEN_HEIGHT / 2.0f};
};

// The first level of a new player, played up to a steady state of the held and circling pin.
class BusyLevel {
public:
    BusyLevel() {
        m_engine.SetInputSource(&m_finger);
        engine::Screen::SetSize(SCREEN_WIDTH, SCREEN_HEIGHT);
    }

    // Loads the level and brings the pin onto the nose beside the targets; empty on success, else why not.
    std::string Prepare() {
        if (!m_store.IsOpen()) return "no preference store could be opened";
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);
        engine::Random::Seed(SEED);
        RegisterGameScenes();
        if (!engine::SceneManager::IsRegistered(LevelLoader::INGAME_SCENE))
            engine::SceneManager::Register(LevelLoader::INGAME_SCENE, BuildIngameScene);
        if (!engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE))
            return "the level scene cannot be loaded";

        for (int frame = 0; frame < MAX_SETTLE_FRAMES && !PinInPlay(); ++frame) m_engine.RunFrame(FRAME);
        if (!PinInPlay()) return "play did not start with the thin pin in view and its targets shown";

        engine::Vector2 goal{0};
        if (!ChooseCircleCentre(goal)) return "no spot on the nose is free of targets";
        m_finger.m_down = true;
        for (int frame = 0; frame < STEER_FRAMES; ++frame) {
            m_finger.m_position += goal - AimOnScreen();
            m_engine.RunFrame(FRAME);
        }
        m_centre = m_finger.m_position - engine::Vector2(CIRCLE_RADIUS, 0);
        for (int frame = 0; frame < WARM_UP_FRAMES; ++frame) CircleFrame();
        if (!Pin()->IsToolReady()) return "the pin is not pushed in on the nose";
        if (glm::distance(AimOnScreen(), goal) > 3 * CIRCLE_RADIUS)
            return "the pin's aim did not follow the finger";
        m_targetsLeft = Task()->m_currList.size();
        m_progress = TotalProgress();
        return {};
    }

    // One frame with the finger a step further round its circle.
    void CircleFrame() {
        m_step = (m_step + 1) % CIRCLE_FRAMES;
        const float angle = TWO_PI * static_cast<float>(m_step) / CIRCLE_FRAMES;
        m_finger.m_position = m_centre + CIRCLE_RADIUS * engine::Vector2(std::cos(angle), std::sin(angle));
        m_engine.RunFrame(FRAME);
    }

    // Empty while the level is as it was after Prepare: still playing, the pin in, no target touched.
    std::string CheckSteady() const {
        if (!PinInPlay() || !Pin()->IsToolReady()) return "the pin left play during the measurement";
        if (Task()->m_currList.size() != m_targetsLeft || TotalProgress() != m_progress)
            return "the circling pin worked on a target; the frame was not steady";
        return {};
    }

    size_t TargetCount() const { return m_targetsLeft; }

private:
    static TaskEntity* Task() {
        LevelManager* manager = LevelManager::I;
        if (!manager || !manager->m_level) return nullptr;
        return manager->m_level->m_currTask.Get();
    }

    static ThinPinTool* Pin() {
        LevelManager* manager = LevelManager::I;
        if (!manager || !manager->m_level) return nullptr;
        return dynamic_cast<ThinPinTool*>(manager->m_level->GetCurrTool());
    }

    static bool PinInPlay() {
        const LevelManager* manager = LevelManager::I;
        const TaskEntity* task = Task();
        const ThinPinTool* pin = Pin();
        return manager && manager->m_isGameStarted && !manager->m_isGameFinished && task &&
               task->m_type == ToolEntity::Tool::ThinSpin && !task->m_currList.empty() && pin &&
               pin->m_tool == ToolEntity::Tool::ThinSpin && pin->m_movHelper && pin->m_movHelper->IsFullIn();
    }

    static engine::Vector2 AimOnScreen() {
        const engine::Vector3 screen = LevelManager::GetScreenPos(Pin()->m_targetMarker->Position());
        return {screen.x, screen.y};
    }

    static bool OnNose(engine::Vector2 screen) {
        engine::RaycastHit hit;
        const engine::Ray ray = engine::Camera::Main()->ScreenPointToRay(engine::Vector3(screen, 0));
        return engine::Physics::Raycast(ray, hit, ThinPinTool::TIP_RAY_LENGTH, Pin()->m_layerMask);
    }

    static float TotalProgress() {
        float sum = 0;
        for (const AcneEntity* acne : Task()->m_acneEntities) sum += acne->m_currFactor;
        return sum;
    }

    // The spot on the nose farthest from every target whose whole circle stays on the nose.
    static bool ChooseCircleCentre(engine::Vector2& best) {
        if (!engine::Camera::Main()) return false;
        std::vector<engine::Vector2> targets;
        for (const AcneEntity* acne : Task()->m_currList) {
            const engine::Vector3 screen = LevelManager::GetScreenPos(acne->GetTransform().Position());
            targets.emplace_back(screen.x, screen.y);
        }
        float bestDistance = -1;
        for (float y = GRID_STEP; y < SCREEN_HEIGHT; y += GRID_STEP) {
            for (float x = GRID_STEP; x < SCREEN_WIDTH; x += GRID_STEP) {
                const engine::Vector2 spot(x, y);
                float nearest = 1e9f;
                for (const engine::Vector2& target : targets)
                    nearest = std::min(nearest, glm::distance(spot, target));
                if (nearest <= bestDistance || !OnNose(spot)) continue;
                bool whole = true;
                for (int i = 0; i < 8 && whole; ++i) {
                    const float angle = TWO_PI * static_cast<float>(i) / 8;
                    whole =
                        OnNose(spot + 2 * CIRCLE_RADIUS * engine::Vector2(std::cos(angle), std::sin(angle)));
                }
                if (!whole) continue;
                bestDistance = nearest;
                best = spot;
            }
        }
        return bestDistance >= 0;
    }

    ScratchStore m_store;  // outlives the engine, whose objects may still write to it
    Finger m_finger;
    engine::Engine m_engine;
    engine::Vector2 m_centre{0};
    int m_step = 0;
    size_t m_targetsLeft = 0;
    float m_progress = 0;
};

void BM_BusyLevelFrame(benchmark::State& state) {
    // Pulses are counted but reach no device, so a controller plugged into the machine changes nothing.
    engine::RecordingHapticBackend haptics;
    engine::Haptics::SetBackend(&haptics);
    {
        BusyLevel level;
        if (const std::string failure = level.Prepare(); !failure.empty()) {
            state.SkipWithError(failure.c_str());
        } else {
            if (const char* trace = std::getenv("SNUBBLE_BENCH_ALLOC_TRACE"))
                bench::AllocationCounter::SetTraceLimit(std::atoi(trace));
            const int pulsesBefore = engine::Haptics::TotalCount();
            bench::AllocationCounter::Reset();
            {
                bench::AllocationCounter::Enable counting;
                for (auto _ : state) level.CircleFrame();
            }
            bench::AllocationCounter::SetTraceLimit(0);
            const double allocations = static_cast<double>(bench::AllocationCounter::Count());
            state.counters["allocs_per_frame"] =
                benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
            // The scan pulses show that the pin really travels over the skin while it is measured.
            state.counters["pulses_per_frame"] =
                benchmark::Counter(static_cast<double>(engine::Haptics::TotalCount() - pulsesBefore),
                                   benchmark::Counter::kAvgIterations);
            state.counters["targets"] = static_cast<double>(level.TargetCount());
            if (const std::string failure = level.CheckSteady(); !failure.empty())
                state.SkipWithError(failure.c_str());
        }
    }
    engine::Haptics::SetBackend(nullptr);
}
BENCHMARK(BM_BusyLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
