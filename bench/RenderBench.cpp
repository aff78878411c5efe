// Rendered frames of the first level at 540 × 960: the scene and the interface drawn by the GL renderer into
// an offscreen window (with no GPU this is the software rasteriser, which works on threads of its own, so
// the cost that counts is the CPU time of the whole process). The renderer's classic path, every mesh
// uploaded at every draw and opaque meshes drawn from both sides in no order, is measured beside it in the
// same run (goal: process CPU per frame ≤ 0.6 × the classic path's), and so is the longest frame while
// textures are uploaded again (goal: none over 50 ms). Skipped where no GL context can be made.

#include "LevelBenchSupport.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelLoader.h"
#include "scenes/IngameScene.h"

#include <engine/core/Engine.h>
#include <engine/core/Scene.h>
#include <engine/render/Material.h>
#include <engine/render/Renderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Window.h>

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>

namespace {

// CPU time of every thread of this process so far.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first level in play, drawn into a hidden offscreen window.
class RenderedLevel {
public:
    // Empty with error set where no window or no shaders can be had.
    static std::unique_ptr<RenderedLevel> Open(std::string& error) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowConfig config;
        config.hidden = true;
        engine::Window::OpenResult opened = engine::Window::Open(config);
        if (!opened.window) {
            error = "no GL window: " + opened.error;
            return nullptr;
        }
        auto level = std::unique_ptr<RenderedLevel>(new RenderedLevel(std::move(opened.window)));
        if (!level->renderer->IsValid()) {
            error = "the renderer's shaders did not build";
            return nullptr;
        }
        return level;
    }
    ~RenderedLevel() {
        renderer.reset();
        engine.reset();
    }

    // One frame drawn and shown, as the game's loop does after its frame.
    void Frame() {
        renderer->Render();
        window->SwapBuffers();
    }

    std::unique_ptr<engine::Window> window;
    bench::ScratchStore store;
    LevelEvents events;  // the level publishes into it; nothing listens
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::GLRenderer> renderer;

private:
    explicit RenderedLevel(std::unique_ptr<engine::Window> opened) : window(std::move(opened)) {
        engine = std::make_unique<engine::Engine>();
        engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight());
        renderer = std::make_unique<engine::GLRenderer>(*engine);
        if (!renderer->IsValid()) return;
        engine::SceneManager::Register(LevelLoader::INGAME_SCENE,
                                       [this](engine::Scene& scene) { BuildIngameScene(scene, events); });
        engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE);
        // Play has started and the tool is in; the engine's frames draw too, and the rasteriser is let
        // finish them before anything is measured.
        engine->RunFrames(30, 1.0f / 60.0f);
        glFinish();
    }
};

// Arg 0: the renderer as the game runs it; arg 1: the classic path. process_cpu_ms counts every thread,
// the rasteriser's included (what is still queued at the end is waited for and counted).
void BM_RenderedLevelFrame(benchmark::State& state) {
    std::string error;
    std::unique_ptr<RenderedLevel> level = RenderedLevel::Open(error);
    if (!level) {
        state.SkipWithError(error.c_str());
        return;
    }
    level->renderer->SetClassicPath(state.range(0) == 1);
    level->Frame();  // the path's first frame uploads what it keeps
    glFinish();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) level->Frame();
    glFinish();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const auto frames = static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = cpu * 1e3 / frames;
    const engine::RenderFrameStats& stats = level->renderer->LastFrame();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    state.counters["interface_batches"] = stats.interfaceBatches;
    state.counters["mesh_uploads"] = stats.meshUploads;
    state.counters["upload_KB"] = static_cast<double>(stats.meshUploadBytes) / 1024.0;
    state.SetLabel(state.range(0) == 1 ? "classic path" : "kept meshes, culled, sorted, paced");
}
BENCHMARK(BM_RenderedLevelFrame)
    ->ArgName("classic")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The two paths in turn, a block of frames each per iteration, so that the machine's load falls on both
// alike. Manual time: process CPU per frame of the renderer as the game runs it. cpu_ratio is its share of
// the classic path's (goal ≤ 0.6).
void BM_RenderedFrameAgainstClassic(benchmark::State& state) {
    constexpr int BLOCK = 40;
    std::string error;
    std::unique_ptr<RenderedLevel> level = RenderedLevel::Open(error);
    if (!level) {
        state.SkipWithError(error.c_str());
        return;
    }
    struct Totals {
        double cpu = 0, wall = 0, uploads = 0, uploadBytes = 0;
    } kept, classic;
    // Each block starts with the rasteriser idle and ends once it has drawn every frame of the block.
    auto block = [&](bool classicPath, Totals& totals) {
        level->renderer->SetClassicPath(classicPath);
        level->Frame();  // the switch's first frame is not counted
        glFinish();
        const double cpu = ProcessCpuSeconds(), wall = WallSeconds();
        for (int i = 0; i < BLOCK; ++i) {
            level->Frame();
            totals.uploads += level->renderer->LastFrame().meshUploads;
            totals.uploadBytes += static_cast<double>(level->renderer->LastFrame().meshUploadBytes);
        }
        glFinish();
        totals.wall += WallSeconds() - wall;
        const double spent = ProcessCpuSeconds() - cpu;
        totals.cpu += spent;
        return spent;
    };
    for (auto _ : state) {
        block(true, classic);
        state.SetIterationTime(block(false, kept) / BLOCK);
    }
    const double frames = static_cast<double>(state.iterations()) * BLOCK;
    state.counters["cpu_ms"] = kept.cpu * 1e3 / frames;
    state.counters["classic_cpu_ms"] = classic.cpu * 1e3 / frames;
    state.counters["cpu_ratio"] = classic.cpu > 0 ? kept.cpu / classic.cpu : 0;
    state.counters["wall_ms"] = kept.wall * 1e3 / frames;
    state.counters["classic_wall_ms"] = classic.wall * 1e3 / frames;
    state.counters["uploads"] = kept.uploads / frames;
    state.counters["classic_uploads"] = classic.uploads / frames;
    state.counters["upload_KB"] = kept.uploadBytes / 1024.0 / frames;
    state.counters["classic_upload_KB"] = classic.uploadBytes / 1024.0 / frames;
}
BENCHMARK(BM_RenderedFrameAgainstClassic)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// 600 frames of the level, each a whole engine frame shown at once, as fast as the machine allows (as the
// game runs with a frame budget), with every texture the scene's meshes show uploaded again at every tenth
// frame: the longest frame and the longest upload of each path. Without a bound on the frames queued ahead
// an upload waits for the rasteriser to work off the whole queue.
void BM_WorstFrameWithTextureUploads(benchmark::State& state) {
    constexpr int FRAMES = 600;
    constexpr int UPLOAD_EVERY = 10;
    std::string error;
    std::unique_ptr<RenderedLevel> level = RenderedLevel::Open(error);
    if (!level) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::set<engine::Texture*> textures;
    for (engine::Renderer* renderer : engine::Renderer::All()) {
        if (const engine::MaterialPtr material = renderer->SharedMaterial())
            if (const engine::TexturePtr texture = material->MainTexture()) textures.insert(texture.get());
    }
    struct Worst {
        double frame = 0, uploadFrame = 0, upload = 0, wait = 0;  // seconds
    };
    auto run = [&](bool classicPath) {
        Worst worst;
        level->renderer->SetClassicPath(classicPath);
        glFinish();
        for (int i = 0; i < FRAMES; ++i) {
            const bool upload = i % UPLOAD_EVERY == UPLOAD_EVERY - 1;
            if (upload)
                for (engine::Texture* texture : textures) texture->Apply();
            const double start = WallSeconds();
            level->engine->RunFrame(1.0f / 60.0f);
            level->window->SwapBuffers();
            const double took = WallSeconds() - start;
            const engine::RenderFrameStats& stats = level->renderer->LastFrame();
            worst.frame = std::max(worst.frame, took);
            if (upload) worst.uploadFrame = std::max(worst.uploadFrame, took);
            worst.upload = std::max(worst.upload, stats.textureUploadSeconds);
            worst.wait = std::max(worst.wait, stats.paceWaitSeconds);
        }
        glFinish();
        return worst;
    };
    Worst kept, classic;
    for (auto _ : state) {
        const auto worse = [](const Worst& a, const Worst& b) {
            return Worst{std::max(a.frame, b.frame), std::max(a.uploadFrame, b.uploadFrame),
                         std::max(a.upload, b.upload), std::max(a.wait, b.wait)};
        };
        classic = worse(classic, run(true));
        kept = worse(kept, run(false));
    }
    state.counters["worst_frame_ms"] = kept.frame * 1e3;
    state.counters["worst_upload_frame_ms"] = kept.uploadFrame * 1e3;
    state.counters["worst_upload_ms"] = kept.upload * 1e3;
    state.counters["worst_pace_wait_ms"] = kept.wait * 1e3;
    state.counters["classic_worst_frame_ms"] = classic.frame * 1e3;
    state.counters["classic_worst_upload_frame_ms"] = classic.uploadFrame * 1e3;
    state.counters["classic_worst_upload_ms"] = classic.upload * 1e3;
    state.counters["textures"] = static_cast<double>(textures.size());
}
BENCHMARK(BM_WorstFrameWithTextureUploads)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace
