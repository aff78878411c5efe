// The heap allocations of one steady rendered frame on the game's main thread. First the whole game booted
// through its loading scene, drawn by the GL renderer into an offscreen window and swapped. Argument 0: the
// first level in play with its interface (the in-play overlay, the day and the coins), the finger up.
// Argument 1: the win page after the bot has won that level, the finger resting where it last was. Then the
// in-game scene alone with the first level's pin held down and circling on the nose beside its pimples, as
// the headless busy-level frame. Each reports its figure from before beside its own. The GL driver's own
// threads are not counted. Skipped where no GL context can be made.

#include "AllocationCounter.h"
#include "LevelBenchSupport.h"
#include "gameplay/LevelManager.h"
#include "scenes/BootScene.h"
#include "scenes/GameScenes.h"
#include "startup/Autoplay.h"
#include "startup/GameEvents.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Scene.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Window.h>
#include <engine/storage/Resources.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr uint64_t PIN_SEED = 20240;   // the headless busy-level frame's level
constexpr int MAX_BOOT_FRAMES = 1200;  // the loading hold and the level's start take far less
constexpr int SETTLE_FRAMES = 240;     // the level's opening moves play out, every buffer reaches its size
constexpr int MAX_PLAY_FRAMES = 60 * 120;  // the bot wins the first level and its win page shows within it
// This benchmark on this machine before labels kept their layouts and the frame its lists (commit 64631a6),
// by argument: the interface laid out, sorted and listed everything anew every frame.
constexpr double RECORDED_BEFORE[] = {252.05, 415};
constexpr double RECORDED_PIN_BEFORE = 143.05;  // the pin's frame, likewise

bool LevelInPlay() {
    const LevelManager* level = LevelManager::I;
    return level && level->m_isGameStarted && !level->m_isGameFinished;
}

void BM_RenderedGameFrameAllocations(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig config;
    config.hidden = true;
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        state.SkipWithError(("no GL window: " + opened.error).c_str());
        return;
    }
    engine::Window& window = *opened.window;
    {
        bench::ScratchStore store;
        bench::CountedPulses pulses;
        GameEvents events;              // outlives the engine, whose scenes hold on to it
        engine::ScriptedInput pointer;  // idle unless the bot plays: nothing is queued
        engine::Engine engine;
        engine.SetInputSource(&pointer);
        engine::Screen::SetSize(window.DrawableWidth(), window.DrawableHeight());
        engine::GLRenderer renderer(engine);
        if (!renderer.IsValid()) {
            state.SkipWithError("the renderer's shaders did not build");
            return;
        }
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);
        RegisterGameScenes(events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
        const auto frame = [&] {
            window.PollEvents();
            engine.RunFrame(bench::LEVEL_FRAME);
            window.SwapBuffers();
        };
        const bool winPage = state.range(0) == 1;
        for (int i = 0; i < MAX_BOOT_FRAMES && !LevelInPlay(); ++i) frame();
        if (!LevelInPlay()) {
            state.SkipWithError("the first level did not start");
            return;
        }
        if (winPage) {
            std::FILE* log = std::tmpfile();  // the bot's lines
            Autoplay bot(pointer, 1, log ? log : stdout);
            for (int i = 0; i < MAX_PLAY_FRAMES && !bot.Finished(); ++i) {
                bot.BeforeFrame();
                frame();
            }
            const bool won = bot.Finished() && bot.ExitStatus() == 0;
            if (log) std::fclose(log);
            if (!won) {
                state.SkipWithError("the bot did not win the first level");
                return;
            }
        }
        for (int i = 0; i < SETTLE_FRAMES; ++i) frame();
        if (const char* trace = std::getenv("SNUBBLE_BENCH_ALLOC_TRACE"))
            bench::AllocationCounter::SetTraceLimit(std::atoi(trace));
        bench::AllocationCounter::Reset();
        {
            const bench::AllocationCounter::Enable counting(bench::AllocationCounter::Threads::This);
            for (auto _ : state) frame();
        }
        bench::AllocationCounter::SetTraceLimit(0);
        state.counters["allocs_per_frame"] = benchmark::Counter(
            static_cast<double>(bench::AllocationCounter::Count()), benchmark::Counter::kAvgIterations);
        state.counters["allocs_per_frame_before"] = RECORDED_BEFORE[winPage ? 1 : 0];
        state.counters["interface_batches"] = renderer.LastFrame().interfaceBatches;
        if (!winPage && !LevelInPlay()) state.SkipWithError("the level ended while it was measured");
    }
}
// The pin of the first level held down and circling on the nose beside its pimples, drawn as above.
void BM_RenderedPinFrameAllocations(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig config;
    config.hidden = true;
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        state.SkipWithError(("no GL window: " + opened.error).c_str());
        return;
    }
    {
        bench::CountedPulses pulses;
        bench::ToolLevel level(0, ToolEntity::Tool::ThinSpin);
        engine::GLRenderer renderer(level.GetEngine());
        if (const std::string failure = level.Prepare(PIN_SEED); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        if (const char* trace = std::getenv("SNUBBLE_BENCH_ALLOC_TRACE"))
            bench::AllocationCounter::SetTraceLimit(std::atoi(trace));
        bench::AllocationCounter::Reset();
        {
            const bench::AllocationCounter::Enable counting(bench::AllocationCounter::Threads::This);
            for (auto _ : state) {
                level.CircleFrame();
                opened.window->SwapBuffers();
            }
        }
        bench::AllocationCounter::SetTraceLimit(0);
        state.counters["allocs_per_frame"] = benchmark::Counter(
            static_cast<double>(bench::AllocationCounter::Count()), benchmark::Counter::kAvgIterations);
        state.counters["allocs_per_frame_before"] = RECORDED_PIN_BEFORE;
        state.counters["triangles"] = renderer.LastFrame().triangles;
        if (const std::string failure = level.CheckSteady(); !failure.empty())
            state.SkipWithError(failure.c_str());
    }
}
BENCHMARK(BM_RenderedPinFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(300);

BENCHMARK(BM_RenderedGameFrameAllocations)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
