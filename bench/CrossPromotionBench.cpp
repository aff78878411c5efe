// The cross-promotion's cost to a frame: the handler's frame while a video download runs (the server on
// 127.0.0.1 stalls, so no frame has anything arriving) against an engine frame with no handler, with the
// main thread's allocations per frame; and a drawn 540 × 960 frame of the interface with the banner's
// video playing (argument 1) against the same frame without the banner (argument 0).

#include "AllocationCounter.h"
#include "net/LoopbackServer.h"
#include "scenes/InterfaceBuild.h"
#include "scenes/PromoPagesBuild.h"
#include "services/TavCrossPromotionHandler.h"
#include "support/RunProgram.h"
#include "support/VideoClipWriter.h"
#include "ui/UITavCrossPromotion.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/net/WebClient.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Window.h>
#include <engine/storage/DataFolder.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// Simulated seconds handed to each RunFrame, whatever time really passes; the sleeps in the
// warm-up loops do not change it.
constexpr float FRAME = 1.0f / 60.0f;

void BM_CrossPromotionHandlerFrame(benchmark::State& state) {
    const bool withHandler = state.range(0) == 1;
    // Keeps clients that honour no_proxy from sending loopback requests through a proxy set in the
    // environment. The final 1 overwrites an existing value.
    setenv("no_proxy", "127.0.0.1", 1);
    testsupport::TempDir data;
    testsupport::LoopbackServer server(false);
    server.Routes().Get("/catalogue", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("AppList\n{\nAPP nosey com.velmora.nosey 1\n}\n", "text/plain");
    });
    server.Start();
    // The folder is process-wide state pointing into a temporary directory, so it is set back at
    // the end, before that directory's object goes out of scope.
    engine::DataFolder::Set(data.Path());
    Tav::CrossPromotionInfo info;
    info.CROSSPROMOTION_URL = server.Url("/catalogue");
    info.CROSSPROMOTION_VIDEO_URL = server.Url("/stall");  // sends a little, then nothing
    Tav::CrossPromotionInfo::Set(info);
    {
        // The inner block makes the engine and then the client go away before the process-wide
        // settings are put back, while the server and the folder, declared outside, still exist.
        engine::WebClient::Config config;
        config.isOnline = [] { return true; };
        engine::WebClient client(config);
        engine::WebClient::Install(&client);
        engine::Engine engine;
        Tav::TavCrossPromotionHandler* handler = nullptr;
        if (withHandler) {
            handler = engine::CreateObject("promo")->AddComponent<Tav::TavCrossPromotionHandler>();
            handler->StartIfConfigured();
            // Frames must keep running for the handler to finish, with a short sleep so the
            // server's answer can arrive. The wall-clock limit of 10 s turns a missing answer into
            // a reported error instead of a hang.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!handler->m_finished && std::chrono::steady_clock::now() < deadline) {
                engine.RunFrame(FRAME);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            engine.RunFrames(30, FRAME);  // the stalled video is in flight
            // Without a download in flight the loop would measure an idle handler. There is no
            // return here: after SkipWithError the measuring loop runs no iteration, and the
            // clean-up below still happens.
            if (!handler->m_finished || !handler->IsDownloading()) {
                state.SkipWithError("the catalogue did not arrive from the loopback server");
            }
        }
        uint64_t allocations = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            // Each frame is counted from zero and read once the scope has closed, then summed: 300
            // allocations over 100 frames report 3.
            bench::AllocationCounter::Reset();
            {
                bench::AllocationCounter::Enable counting(bench::AllocationCounter::Threads::This);
                engine.RunFrame(FRAME);
            }
            allocations += bench::AllocationCounter::Count();
            ++frames;
        }
        // A skipped run has no frames, and the test keeps it from reporting 0/0.
        state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0;
        server.Release();
        // The installed pointer refers to a local, so it is cleared before the block ends.
        engine::WebClient::Install(nullptr);
    }
    Tav::CrossPromotionInfo::Set(Tav::CrossPromotionInfo::Defaults());
    engine::DataFolder::Set({});
}
BENCHMARK(BM_CrossPromotionHandlerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CrossPromotionBannerFrame(benchmark::State& state) {
    const bool withBanner = state.range(0) == 1;
    // The final 0 keeps a driver already chosen in the environment; otherwise no display is
    // needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig config;
    config.hidden = true;
    config.width = 540;
    config.height = 960;
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        state.SkipWithError(("no GL window: " + opened.error).c_str());
        return;
    }
    testsupport::TempDir videos;
    const std::string clip = (videos.Path() / "nosey.mp4").string();
    // 60 frames at 30 per second make a two-second clip.
    testsupport::ClipRecipe recipe;
    recipe.width = 270;
    recipe.height = 480;
    recipe.fps = 30;
    recipe.frames = 60;
    // Red rises by 4 a frame, up to 236 at index 59, so no two painted frames are alike. Green
    // wraps past 255: pixel 37 gives 259, stored as 3.
    recipe.paint = [](int index, std::vector<engine::Color32>& rgba) {
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = {static_cast<uint8_t>(index * 4), static_cast<uint8_t>(i * 7), 120, 255};
    };
    if (!testsupport::WriteClip(clip, recipe).error.empty()) {
        state.SkipWithError("no video could be written");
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
        InterfaceBuild::BuildInterfaceRoot({BuildCrossPromotionPage, BuildCrossPromotionBannerPage});
        Tav::TavCrossPromotionHandler* handler = Tav::TavCrossPromotionHandler::Instance();
        // The handler's state is filled in by hand with the local clip, so no catalogue has to be
        // fetched. Both arguments do this, leaving the banner as the only difference.
        handler->m_finished = true;
        handler->m_apps.push_back(Tav::AppInfo{"nosey", "com.velmora.nosey", clip, false});
        if (withBanner) UITavCrossPromotionBanner::ShowCrossPromotion(UITavCrossPromotionBanner::POS::BL, {0, 0, 0});
        // One simulated second, spread over at least 120 ms of real time, passes before measuring,
        // so the start-up frames stay out of the result.
        for (int i = 0; i < 60; ++i) {
            engine.RunFrame(FRAME);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (auto _ : state) {
            engine.RunFrame(FRAME);
            renderer.Render();
            opened.window->SwapBuffers();
        }
        // Taken from the last drawn frame alone, not averaged over the run.
        state.counters["interface_batches"] = renderer.LastFrame().interfaceBatches;
    }
}
BENCHMARK(BM_CrossPromotionBannerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
