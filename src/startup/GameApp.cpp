/*
 * Prepares the data folder and preference store, then runs frames until a frame budget, a quit
 * request or a stop signal ends the loop. Storage, resources, seed and language are set before the
 * engine and its first scene are created, so scene code finds them in place. A data folder or
 * store that fails ends the run with status 1 before an engine exists.
 */
#include "startup/GameApp.h"

#include "scenes/BootScene.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Random.h>
#include <engine/device/Device.h>
#include <engine/device/Haptics.h>
#include <engine/storage/DataFolder.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<bool> g_stopRequested{false};

// Sets only the atomic flag, because little else is allowed inside a signal handler; the loop
// tests it before starting another frame.
extern "C" void OnStopSignal(int) { g_stopRequested = true; }

std::filesystem::path ResourceRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("SNUBBLE_RESOURCES"); env && *env) return env;
    return SNUBBLE_RESOURCE_DIR;
}

}  // namespace

void RegisterGameScenes() { engine::SceneManager::Register(FIRST_SCENE, BuildBootScene); }

int RunGame(const GameOptions& options) {
    const std::filesystem::path folder = engine::ResolveDataFolder(options.dataDir, "snubble");
    const engine::DataFolderResult prepared = engine::PrepareDataFolder(folder);
    if (!prepared.ok) {
        std::fprintf(stderr, "snubble: %s\n", prepared.error.c_str());
        return 1;
    }
    engine::DataFolder::Set(prepared.path);

    // The store is opened before anything else runs, so its file exists after any run.
    engine::PreferenceStore::OpenResult opened = engine::PreferenceStore::Open(prepared.path / "prefs.db");
    if (!opened.store) {
        std::fprintf(stderr, "snubble: cannot create the preference store in '%s': %s\n",
                     prepared.path.string().c_str(), opened.error.c_str());
        return 1;
    }
    engine::Prefs::Install(opened.store.get());
    engine::Resources::SetRoot(ResourceRoot());

    if (options.seed) {
        engine::Random::Seed(*options.seed);
    }
    if (options.lang) {
        engine::Device::SetLanguageOverride(engine::Device::ParseLanguageCode(*options.lang));
    }

    const bool windowed = !options.headless;
    if (windowed) {
        std::fprintf(stdout, "snubble: this build has no window yet; running headless (Ctrl-C to stop)\n");
    }

    int status = 0;
    {
        engine::Engine engine;
        RegisterGameScenes();
        engine::SceneManager::LoadScene(FIRST_SCENE);

        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        constexpr float FRAME = 1.0f / 60.0f;
        // With a frame budget the run is as fast as the machine allows (tests, the bot); without one it
        // keeps real time until it is stopped.
        const bool paced = !options.frames.has_value();
        auto next = std::chrono::steady_clock::now();
        for (int64_t frame = 0; !g_stopRequested && !engine.QuitRequested(); ++frame) {
            // Tested before the frame runs: a budget of 3 ends after frames 0, 1 and 2, and a
            // budget of 0 runs none.
            if (options.frames && frame >= *options.frames) break;
            engine.RunFrame(FRAME);
            if (paced) {
                // The deadline advances from the previous deadline, not from the clock, so a late
                // frame is made up by shorter waits.
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        }
        // Default handling returns before the engine is torn down, so Ctrl-C during a slow
        // shutdown ends the process.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    engine::Haptics::Shutdown();  // lets go of a rumbling controller
    // Uninstalled before `opened` leaves scope, so the global does not outlast the store it points
    // to.
    engine::Prefs::Install(nullptr);
    return status;
}
