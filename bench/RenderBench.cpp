// One rendered frame of the first level at 540 × 960, for information: the scene and the interface drawn
// by the GL renderer into an offscreen window (with no GPU this is the software rasteriser). Skipped where
// no GL context can be made.

#include "LevelBenchSupport.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelLoader.h"
#include "scenes/IngameScene.h"

#include <engine/core/Engine.h>
#include <engine/core/Scene.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Window.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_RenderedLevelFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig config;
    config.hidden = true;
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        state.SkipWithError(("no GL window: " + opened.error).c_str());
        return;
    }
    {
        bench::ScratchStore store;
        LevelEvents events;  // the level publishes into it; nothing listens
        engine::Engine engine;
        engine::Screen::SetSize(opened.window->DrawableWidth(), opened.window->DrawableHeight());
        engine::GLRenderer renderer(engine);
        if (!renderer.IsValid()) {
            state.SkipWithError("the renderer's shaders did not build");
            return;
        }
        engine::SceneManager::Register(LevelLoader::INGAME_SCENE,
                                       [&events](engine::Scene& scene) { BuildIngameScene(scene, events); });
        engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE);
        engine.RunFrames(30, 1.0f / 60.0f);  // play has started and the tool is in
        for (auto _ : state) {
            renderer.Render();
            opened.window->SwapBuffers();
        }
        state.counters["draw_calls"] = renderer.LastFrame().drawCalls;
        state.counters["triangles"] = renderer.LastFrame().triangles;
        state.counters["interface_batches"] = renderer.LastFrame().interfaceBatches;
    }
}
BENCHMARK(BM_RenderedLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
