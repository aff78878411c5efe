// A promotional banner's video: a 480 × 270, 30 fps H.264 loop (MPEG-4 part 2 where no H.264 encoder is
// built in) played by the engine's player at the game's pace, one game frame every 1/30 s of real time.
// Reported per presented frame: CPU time of the whole process, of the main thread (taking the frame into
// the texture) and of the decoder thread; the share of one core that playing at 30 fps costs; and the
// allocations of the main thread (operator new and malloc) and of the decoder thread (malloc, which
// FFmpeg uses). Optionally the same with the texture uploaded to GL each frame (offscreen window).

#include "AllocationCounter.h"
#include "MallocCounter.h"
#include "support/VideoClipWriter.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/media/VideoPlayer.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Window.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RectTransform.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int WIDTH = 480, HEIGHT = 270, FPS = 30;
constexpr int CLIP_FRAMES = 90;  // three seconds, then it loops

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A clip with motion everywhere, so the decoder does real work: drifting gradients, a fine moving pattern
// and a travelling disc.
const std::string& BenchClip() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("snubble-bench-" + std::to_string(getpid()) + ".mp4"))
                .string();
        testsupport::ClipRecipe recipe;
        recipe.width = WIDTH;
        recipe.height = HEIGHT;
        recipe.fps = FPS;
        recipe.frames = CLIP_FRAMES;
        recipe.x264Preset = "medium";  // as a delivered video is made: B-frames, CABAC
        recipe.paint = [](int i, std::vector<engine::Color32>& rgba) {
            const int cx = (i * 7) % WIDTH, cy = HEIGHT / 2;
            for (int y = 0; y < HEIGHT; ++y) {
                for (int x = 0; x < WIDTH; ++x) {
                    const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 60 * 60;
                    auto& p = rgba[static_cast<size_t>(y) * WIDTH + x];
                    p.r = static_cast<uint8_t>(disc ? 250 : (x + 3 * i) & 255);
                    p.g = static_cast<uint8_t>((y * 2 + 2 * i) & 255);
                    p.b = static_cast<uint8_t>((((x + i) ^ (y - i)) * 3) & 255);
                    p.a = 255;
                }
            }
        };
        const testsupport::ClipResult written = testsupport::WriteClip(file, recipe);
        if (!written.error.empty()) std::fprintf(stderr, "video bench: %s\n", written.error.c_str());
        std::fprintf(stderr, "video bench: %d x %d, %d fps, %d frames, %s, %ju bytes\n", WIDTH, HEIGHT, FPS,
                     CLIP_FRAMES, written.codec.c_str(),
                     static_cast<uintmax_t>(std::filesystem::file_size(file)));
        return file;
    }();
    return path;
}

void BM_VideoLoopAt30Fps(benchmark::State& state) {
    engine::Engine engine;
    auto* player = engine::CreateObject("Banner")->AddComponent<engine::VideoPlayer>();
    player->SetUrl(BenchClip());
    player->SetLooping(true);
    player->Play();
    const auto tick = std::chrono::microseconds(1000000 / FPS);
    // Past the first loop: the decoder's buffers and the texture have their sizes.
    for (int i = 0; i < 4000 && player->FramesPresented() < CLIP_FRAMES + 10; ++i) {
        engine.RunFrame(1.0f / FPS);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!player->IsPlaying()) {
        state.SkipWithError(("the clip does not play: " + player->LastError()).c_str());
        return;
    }

    const uint64_t presentedBefore = player->FramesPresented();
    bench::AllocationCounter::Reset();
    bench::MallocCounter::Reset();
    uint64_t mainNew = 0, mainMalloc = 0;
    const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto wallStart = std::chrono::steady_clock::now();
    auto next = wallStart;
    bench::MallocCounter::SetCounting(true);
    for (auto _ : state) {
        {
            bench::AllocationCounter::Enable counting;
            engine.RunFrame(1.0f / FPS);
        }
        mainNew = bench::AllocationCounter::Count();
        mainMalloc = bench::MallocCounter::ThisThread();
        next += tick;
        std::this_thread::sleep_until(next);  // the game's pace: the decoder runs meanwhile
    }
    bench::MallocCounter::SetCounting(false);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const double main = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainStart;
    const uint64_t totalMalloc = bench::MallocCounter::Total();
    const double presented = static_cast<double>(player->FramesPresented() - presentedBefore);
    if (presented <= 0) {
        state.SkipWithError("no frame was presented");
        return;
    }
    state.counters["presented"] = presented;
    state.counters["cpu_us_per_frame"] = process / presented * 1e6;
    state.counters["main_cpu_us_per_frame"] = main / presented * 1e6;
    state.counters["decoder_cpu_us_per_frame"] = (process - main) / presented * 1e6;
    state.counters["core_share_pct"] = process / wall * 100;
    state.counters["main_news_per_frame"] = static_cast<double>(mainNew) / presented;
    state.counters["main_mallocs_per_frame"] = static_cast<double>(mainMalloc) / presented;
    state.counters["decoder_mallocs_per_frame"] = static_cast<double>(totalMalloc - mainMalloc) / presented;
}
BENCHMARK(BM_VideoLoopAt30Fps)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The GL side of presenting: one 480 × 270 frame drawn by a raw image, with its texture rewritten in place
// every frame (Arg 1) or left as it is (Arg 0); the difference is the upload. With no GPU this is the
// software rasteriser, so only the difference means much.
void BM_VideoTextureUpload(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig config;
    config.hidden = true;
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        state.SkipWithError(("no GL window: " + opened.error).c_str());
        return;
    }
    {
        engine::Engine engine;
        engine::Screen::SetSize(opened.window->DrawableWidth(), opened.window->DrawableHeight());
        engine::GLRenderer renderer(engine);
        if (!renderer.IsValid()) {
            state.SkipWithError("the renderer's shaders did not build");
            return;
        }
        engine::RectTransform* canvas = engine::RectTransform::Create("Overlay");
        canvas->Object().AddComponent<engine::Canvas>();
        engine::RectTransform* rect = engine::RectTransform::Create("Banner", &canvas->GetTransform());
        rect->SetSizeDelta({WIDTH, HEIGHT});
        auto texture =
            std::make_shared<engine::Texture>("Frame", WIDTH, HEIGHT, engine::Color32{200, 40, 40, 255});
        rect->Object().AddComponent<engine::RawImage>()->SetTexture(texture);
        engine.RunFrame(1.0f / FPS);
        renderer.Render();
        const bool upload = state.range(0) != 0;
        uint8_t shade = 0;
        for (auto _ : state) {
            if (upload) {
                texture->SetPixel32(0, 0, {shade++, 0, 0, 255});
                texture->Apply();
            }
            renderer.Render();
            opened.window->SwapBuffers();
        }
    }
}
BENCHMARK(BM_VideoTextureUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
