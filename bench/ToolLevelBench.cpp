// One frame of the levels that bring in the pore strip and the vacuum, headless and with physics: the
// strip tool painting its glue on the nose beside the blackheads, and the vacuum circling beside its
// pimples while the stick pulls ten loose pieces away. Each reports the heap allocations of a steady frame.

#include "LevelBenchSupport.h"
#include "gameplay/MousePainter.h"
#include "scenes/IngameScene.h"
#include "tasks/Blackheads.h"
#include "tasks/MinorAcne.h"
#include "tasks/StripsTask.h"
#include "tasks/TestStickVacuum.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/paint/TexturePainter.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Texture.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int STRIPS_LEVELS_WON = 4;  // the level that brings in the pore strip
constexpr int VACUUM_LEVELS_WON = 8;  // the level that brings in the vacuum
constexpr uint64_t STRIPS_SEED = 2;   // its level chooses four blackheads, enough to stay out of strip mode
constexpr uint64_t VACUUM_SEED = 20240;                                // any choice of pimples serves
constexpr size_t MIN_BLACKHEADS = StripsTask::ALMOST_EMPTY_COUNT + 1;  // fewer would start strip mode
constexpr int READ_BACK_FRAMES = 120;              // frames between two read-backs of the paint at 60 Hz
constexpr int LOOSE_PIECES = 10;                   // bodies handed to the vacuum stick
constexpr float PIECE_SPACING = 0.03f;             // metres between two pieces at the start, twice a width
constexpr float PIECE_LIFT = NOSE_RADIUS + 0.02f;  // the pieces start this far in front of the nose's centre
constexpr int MOVE_CHECK_FRAMES = 6;               // frames after the measurement that must move every piece
// Frames measured with the pieces: a minute of play. The pull never stops, so a longer run would carry them
// so far up that single precision no longer tells the two rows apart and they collide, which no level sees.
constexpr int VACUUM_FRAMES = 3600;

// The strip tool's painter, or null.
engine::TexturePainter* StripPainter() {
    LevelManager* manager = LevelManager::I;
    MousePainter* painter = manager ? manager->m_mousePainter.Get() : nullptr;
    return painter ? painter->GetPainter() : nullptr;
}

// Empty when no chosen blackhead is glued or so much as touched by the glue.
std::string CheckBlackheadsFree(const StripsTask& task, const engine::TexturePainter& painter) {
    for (const Blackheads* blackhead : task.m_blackheads) {
        if (blackhead->IsAttached()) return "a blackhead stuck to the strip; the frame was not steady";
        if (painter.Sample(blackhead->uv).a >= StripsTask::GLUE_ALPHA)
            return "the glue reached a blackhead; the circle is too close to it";
    }
    return {};
}

void BM_StripPaintingFrame(benchmark::State& state) {
    bench::CountedPulses pulses;
    bench::ToolLevel level(STRIPS_LEVELS_WON, ToolEntity::Tool::Strips);
    if (const std::string failure = level.Load(STRIPS_SEED); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    auto* task = dynamic_cast<StripsTask*>(bench::ToolLevel::Task());
    engine::TexturePainter* painter = StripPainter();
    engine::MeshCollider* surface = painter ? painter->SurfaceCollider() : nullptr;
    if (!task || !surface || !painter->PaintTexture()) {
        state.SkipWithError("the level has no pore-strip task with a painter on a surface");
        return;
    }
    if (task->m_currList.size() < MIN_BLACKHEADS) {
        state.SkipWithError("the seed's level chose too few blackheads; strip mode would start");
        return;
    }
    // Every spot of the circle must lie on the glue's surface too, or a frame would paint nothing.
    const auto onSurface = [surface](engine::Vector2 spot) {
        engine::RaycastHit hit;
        return surface->Raycast(bench::ToolLevel::ScreenRay(spot), hit, ThinPinTool::TIP_RAY_LENGTH);
    };
    std::string failure = level.SteerToFreeSpot(onSurface);
    if (failure.empty()) failure = level.WarmUp();
    if (failure.empty() && !task->m_readTexture) failure = "the paint was not read back during the warm-up";
    if (failure.empty()) failure = CheckBlackheadsFree(*task, *painter);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }

    const engine::Texture& paint = *painter->PaintTexture();
    const uint64_t stampsBefore = paint.Version();
    float lastCheck = task->m_timeSinceChecked;
    int readBacks = 0;
    bench::MeasureFrames(state, [&] {
        level.CircleFrame();
        if (task->m_timeSinceChecked != lastCheck) {
            lastCheck = task->m_timeSinceChecked;
            ++readBacks;
        }
    });
    const double frames = static_cast<double>(state.iterations());
    state.counters["stamps_per_frame"] = benchmark::Counter(
        static_cast<double>(paint.Version() - stampsBefore), benchmark::Counter::kAvgIterations);
    state.counters["read_backs"] = readBacks;
    state.counters["read_backs_expected"] = frames / READ_BACK_FRAMES;
    state.counters["blackheads"] = static_cast<double>(level.TargetCount());

    failure = level.CheckSteady();
    if (failure.empty() && task->IsStripsModeActivated()) failure = "the task went into strip mode";
    if (failure.empty()) failure = CheckBlackheadsFree(*task, *painter);
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_StripPaintingFrame)->Unit(benchmark::kMicrosecond);

// Ten loose pieces like a removed pimple's, two rows of five in front of the nose, handed to the stick.
std::vector<engine::Ref<engine::Rigidbody>> HandPiecesToStick(TestStickVacuum& stick, engine::Vector3 nose) {
    std::vector<engine::Ref<engine::Rigidbody>> pieces;
    for (int i = 0; i < LOOSE_PIECES; ++i) {
        engine::SceneObject* object = engine::CreateObject("LoosePiece");
        const float column = static_cast<float>(i % (LOOSE_PIECES / 2)) - (LOOSE_PIECES / 2 - 1) / 2.0f;
        const float row = static_cast<float>(i / (LOOSE_PIECES / 2)) - 0.5f;
        object->GetTransform().SetPosition(nose + engine::Vector3(column, row, 0) * PIECE_SPACING +
                                           engine::Vector3(0, 0, -PIECE_LIFT));
        auto* sphere = object->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(MinorAcne::PIECE_RADIUS);
        sphere->SetSharedMaterial(stick.GetPhysicMat());
        auto* body = object->AddComponent<engine::Rigidbody>();
        body->SetUseGravity(false);
        stick.Attach(body);
        pieces.push_back(body->RefAs<engine::Rigidbody>());
    }
    return pieces;
}

// Where every piece is now; a piece that is gone is left at the origin.
std::vector<engine::Vector3> PiecePositions(const std::vector<engine::Ref<engine::Rigidbody>>& pieces) {
    std::vector<engine::Vector3> positions;
    for (const engine::Ref<engine::Rigidbody>& piece : pieces)
        positions.push_back(piece ? piece->Position() : engine::Vector3(0));
    return positions;
}

void BM_VacuumPullFrame(benchmark::State& state) {
    bench::CountedPulses pulses;
    bench::ToolLevel level(VACUUM_LEVELS_WON, ToolEntity::Tool::Vacuum);
    std::string failure = level.Load(VACUUM_SEED);
    TaskEntity* task = bench::ToolLevel::Task();
    if (failure.empty() && (!TestStickVacuum::I || !task || !task->m_marker))
        failure = "the level has no vacuum stick or no nose";
    if (failure.empty()) failure = level.SteerToFreeSpot();
    std::vector<engine::Ref<engine::Rigidbody>> pieces;
    if (failure.empty()) {
        pieces = HandPiecesToStick(*TestStickVacuum::I, task->m_marker->Position());
        failure = level.WarmUp();
    }
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }

    const size_t pulled = TestStickVacuum::I->m_attachedList.size();
    const std::vector<engine::Vector3> before = PiecePositions(pieces);
    const int pulsesBefore = engine::Haptics::TotalCount();
    bench::MeasureFrames(state, [&level] { level.CircleFrame(); });
    const int pulsesMeasured = engine::Haptics::TotalCount() - pulsesBefore;

    // Not every frame takes a physics step, so a few more frames show that each piece is still simulated.
    const std::vector<engine::Vector3> measured = PiecePositions(pieces);
    for (int frame = 0; frame < MOVE_CHECK_FRAMES; ++frame) level.CircleFrame();
    const std::vector<engine::Vector3> after = PiecePositions(pieces);
    int moving = 0;
    double travelled = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i] && !pieces[i]->IsSleeping() && after[i] != measured[i]) ++moving;
        travelled += glm::distance(measured[i], before[i]);
    }
    state.counters["pulses_per_frame"] =
        benchmark::Counter(static_cast<double>(pulsesMeasured), benchmark::Counter::kAvgIterations);
    state.counters["pieces_moving"] = moving;
    // Mean distance a piece was pulled while measured: the pull really acted on the bodies.
    state.counters["piece_travel_m"] = travelled / LOOSE_PIECES;
    state.counters["targets"] = static_cast<double>(level.TargetCount());

    failure = level.CheckSteady();
    if (failure.empty() && (!TestStickVacuum::I || TestStickVacuum::I->m_attachedList.size() != pulled))
        failure = "the stick's list of pulled bodies changed during the measurement";
    if (failure.empty() && moving != LOOSE_PIECES) failure = "a loose piece stopped being simulated";
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_VacuumPullFrame)->Unit(benchmark::kMicrosecond)->Iterations(VACUUM_FRAMES);

}  // namespace
