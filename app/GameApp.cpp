#include "GameApp.h"
#include "BrowserPage.h"

#include "art/InterfaceArt.h"
#include "art/Sounds.h"
#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "framework/TavHelper.h"
#include "framework/TavInfo.h"
#include "gameplay/LevelManager.h"
#include "scenes/BootScene.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "services/TavAdsHandler.h"
#include "services/SocialLibrary.h"
#include "services/TavAnalytics.h"
#include "services/TavCrossPromotionHandler.h"
#include "social/SocialDesktop.h"
#include "startup/Autoplay.h"
#include "startup/GameEvents.h"

#include <engine/audio/AudioBackend.h>
#include <engine/core/AheadTask.h>
#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Log.h>
#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/device/Device.h>
#include <engine/device/Haptics.h>
#include <engine/device/ShareSheet.h>
#include <engine/net/EventUploader.h>
#include <engine/net/WebClient.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>
#include <engine/storage/DataFolder.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>
#include <engine/ui/TextRaster.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// The stop signal that arrived (SIGINT or SIGTERM), 0 while none did. The frame loop checks it every frame;
// a second signal ends the process at once, so the player always gets out, whatever holds up the first.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
    if (g_stopSignal.exchange(signal) != 0) std::_Exit(128 + signal);
}

// SIGINT and SIGTERM ask the run to stop from its very start (also while the store opens and the first
// scene loads) until it returns; the default handling comes back afterwards.
class StopSignals {
public:
    StopSignals() {
        g_stopSignal = 0;
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
    }
    ~StopSignals() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static bool Requested() { return g_stopSignal != 0; }
    static int ExitStatus() { return 128 + g_stopSignal; }  // the shell's status of a process ended by it
    static const char* Name() { return g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM"; }
};

// The preference store and then the event outbox, opened on a worker thread while the window opens: their
// file work and the driver's work on the window do not wait for each other. Nothing of the game runs before
// Wait has returned, and the files are opened exactly as they were in place before the window (the browser
// build, which has no threads, and a machine that gives no thread still open them in place, at once).
class SavedFilesOpening {
public:
    SavedFilesOpening(std::filesystem::path folder, engine::EventOutbox::Options outboxOptions)
        : m_folder(std::move(folder)), m_outboxOptions(std::move(outboxOptions)) {
        m_worker = engine::StartOrDoHere([this] { Open(); });
    }
    ~SavedFilesOpening() { Wait(); }
    SavedFilesOpening(const SavedFilesOpening&) = delete;
    SavedFilesOpening& operator=(const SavedFilesOpening&) = delete;

    bool InBackground() const { return m_worker.joinable(); }  // on the worker, and not yet waited for
    void Wait() {
        if (m_worker.joinable()) m_worker.join();
    }

    // Set once Wait has returned.
    engine::PreferenceStore::OpenResult store;
    engine::EventOutbox::OpenResult outbox;  // opened only after the store, and not after a stop

private:
    void Open() {
        // A store that is busy or on a full or read-only disk stops the game as it is: playing on would lose
        // the progress. A stop while another program holds it ends the wait.
        engine::PreferenceStore::OpenOptions storeOptions;
        storeOptions.giveUp = [] { return StopSignals::Requested(); };
        store = engine::PreferenceStore::Open(m_folder / "prefs.db", storeOptions);
        if (!store.store || StopSignals::Requested()) return;
        // The events for the analytics, attribution and social services wait in an outbox of their own: a
        // damaged one is moved aside and started afresh, and one that cannot open at all only costs the
        // reports.
        outbox = engine::EventOutbox::Open(m_folder / "events.db", m_outboxOptions);
    }

    std::filesystem::path m_folder;
    engine::EventOutbox::Options m_outboxOptions;
    std::thread m_worker;
};

std::filesystem::path ResourceRoot() {
    if (const char* env = std::getenv("SNUBBLE_RESOURCES"); env && *env) return env;
    return SNUBBLE_RESOURCE_DIR;
}

// The game went out of sight (true) or came back: the sound device stops and restarts, and the ad
// networks hear of it as of an app sent to the background.
void OnApplicationPause(bool paused) {
    engine::Audio::Backend().SuspendDevice(paused);
    if (Tav::TavAdsHandler::IsInstalled()) {
        if (Tav::TavAdsHandler* ads = Tav::TavAdsHandler::Instance()) ads->OnApplicationPause(paused);
    }
}

#ifdef __EMSCRIPTEN__
constexpr bool IN_BROWSER = true;
#else
constexpr bool IN_BROWSER = false;
#endif

constexpr float CAPTURE_FLASH_SECONDS = 0.4f;  // the white flash that says a screenshot was taken
// What a loading frame spends building the renderer's shader variants ahead: variants one by one until this
// much time has gone (at least one). Most take a millisecond or two, the first of each program ten; the held
// frames are otherwise idle, so all of them are built well before the level comes.
constexpr std::chrono::milliseconds WARM_UP_BUDGET{4};

// A level is being played: the player's touches reach the tool from this frame on.
bool LevelInPlay() {
    const LevelManager* level = LevelManager::I;
    return level && level->m_isGameStarted && !level->m_isGameFinished;
}

// Only the first scene is up: it shows nothing but the opening colour the window already shows, so its few
// frames are not held; the pace starts with the loading screen. A first scene that never hands over is
// paced after a handful of frames all the same.
bool StillBooting(int64_t frame) {
    constexpr int64_t MOST_BOOT_FRAMES = 12;
    const engine::Scene* active = engine::SceneManager::GetActiveScene();
    return frame < MOST_BOOT_FRAMES && active && active->Name() == FIRST_SCENE &&
           !engine::SceneManager::GetSceneByName(LOADING_SCENE_NAME);
}

#ifndef __EMSCRIPTEN__  // the browser ends the page itself
#ifndef SNUBBLE_QUICK_EXIT
#define SNUBBLE_QUICK_EXIT 0
#endif

// Whether a run that is over ends its process once what must outlast it is closed (see EndProcessNow):
// on in the game's builds; off in sanitizer builds and with SNUBBLE_FULL_TEARDOWN=1 in the environment,
// where every object is taken down one by one, so that leak checks and memory tools see all of it.
bool QuickExit() {
    if (!SNUBBLE_QUICK_EXIT) return false;
    const char* full = std::getenv("SNUBBLE_FULL_TEARDOWN");
    return !full || !*full || std::string(full) == "0";
}

// The run is over and its last frame is on screen: the event outbox and the preference store are
// closed (every write was committed when it was made; closing folds the write-ahead log back into the
// file and syncs it), what was printed goes out, and the process ends with the status, leaving the window,
// the GL context, the sound device and every scene object to the system, which frees them at once. Taking
// them down one by one took tens of milliseconds and changed nothing that outlives the process.
[[noreturn]] void EndProcessNow(std::unique_ptr<engine::EventOutbox>& outbox,
                                std::unique_ptr<engine::PreferenceStore>& store, int status) {
    engine::EventOutbox::Install(nullptr);
    engine::Prefs::Install(nullptr);
    // The two files are apart and each close waits for the disk: they close side by side.
    std::thread outboxClosing = engine::StartOrDoHere([&outbox] { outbox.reset(); });
    store.reset();
    if (outboxClosing.joinable()) outboxClosing.join();
    engine::Haptics::Shutdown();  // lets go of a rumbling controller
    std::fflush(nullptr);
    std::_Exit(status);
}
#endif

// Tells the player once per run that the store refused a write; the store keeps trying with every write.
class SaveWatch {
public:
    SaveWatch(std::filesystem::path folder, bool windowed) : m_folder(std::move(folder)), m_windowed(windowed) {}

    void Check(const engine::PreferenceStore& store) {
        if (m_told || store.FailedWrites() == 0) return;
        m_told = true;
        std::fprintf(stderr, "snubble: progress cannot be saved in '%s': %s; the game keeps trying\n",
                     m_folder.string().c_str(), store.LastWriteError().c_str());
        if (m_windowed) ShowSaveProblem();
    }

private:
    std::filesystem::path m_folder;
    bool m_windowed;
    bool m_told = false;
};

}  // namespace

int RunGame(const GameOptions& options) {
    const StopSignals stopSignals;
    const std::filesystem::path folder = engine::ResolveDataFolder(options.dataDir, "snubble");
    const engine::DataFolderResult prepared = engine::PrepareDataFolder(folder);
    if (!prepared.ok) {
        std::fprintf(stderr, "snubble: %s\n", prepared.error.c_str());
        return 1;
    }
    engine::DataFolder::Set(prepared.path);

    // The run's web client, outliving the engine whose frames hand its results back. It names the game to
    // the servers and asks the game's own online test; downloads a killed run left unfinished go first.
    engine::WebClient::Config webConfig;
    webConfig.userAgent = std::string("Snubble/") + SNUBBLE_VERSION;
    webConfig.isOnline = [] { return Tav::TavHelper::IsOnline(); };
    engine::WebClient web(webConfig);
    engine::WebClient::Install(&web);
    engine::WebClient::RemoveStaleDownloads(prepared.path);
    // Deployment settings from the environment (the store link, the cross-promotion's addresses and caps,
    // the analytics' collector and the social network's app).
    Tav::TavInfo::ApplyEnvironment();
    Tav::CrossPromotionInfo::ApplyEnvironment();
    Tav::AnalyticsSettings::ApplyEnvironment();
    Tav::SocialSettings::ApplyEnvironment();  // no app id (the default): the social network is never contacted
    const Tav::AnalyticsSettings& analytics = Tav::AnalyticsSettings::Get();

    // The store is opened before the game runs, so its file exists after any run. It and the outbox open
    // while the window does; a window opened meanwhile stays hidden until they have.
    engine::EventOutbox::Options outboxOptions;
    outboxOptions.maxEvents = analytics.EVENTS_MAX;
    outboxOptions.maxBytes = analytics.EVENTS_MAX_BYTES;
    outboxOptions.version = SNUBBLE_VERSION;
    SavedFilesOpening saved(prepared.path, std::move(outboxOptions));
    engine::PreferenceStore::OpenResult& opened = saved.store;
    engine::EventOutbox::OpenResult& outbox = saved.outbox;
    // Takes the opened files; false when the game must stop instead, with status set.
    int status = 0;
    const auto takeSavedFiles = [&]() -> bool {
        saved.Wait();
        if (StopSignals::Requested()) {
            // A bot's run always ends with its one summary line, also when the stop came before it started.
            if (options.autoplay)
                std::fprintf(stdout, "autoplay: stopped by %s after 0 levels won\n", StopSignals::Name());
            status = StopSignals::ExitStatus();
            return false;
        }
        if (!opened.store) {
            std::fprintf(stderr, "snubble: cannot open the saved progress in '%s': %s; nothing was changed\n",
                         prepared.path.string().c_str(), opened.error.c_str());
            status = 1;
            return false;
        }
        engine::Prefs::Install(opened.store.get());
        if (!outbox.outbox)
            std::fprintf(stderr, "snubble: no analytics events are kept this run: %s\n",
                         outbox.error.c_str());
        engine::EventOutbox::Install(outbox.outbox.get());
        if (outbox.outbox && !Tav::TavAnalytics::IsOn()) outbox.outbox->Clear();  // the player said no
        return true;
    };
    engine::Resources::SetRoot(ResourceRoot());
    if (const char* font = std::getenv("SNUBBLE_FONT"); font && *font) engine::TextRaster::SetFontPath(font);

    if (options.seed) {
        engine::Random::Seed(*options.seed);
    }
    if (options.lang) {
        engine::Device::SetLanguageOverride(engine::Device::ParseLanguageCode(*options.lang));
    }

    // The interface's pictures and the sounds are painted and synthesised on worker threads while the
    // window opens; the loading scene's interface takes them from there instead of making them itself.
    Art::PaintAhead();
    Tav::SynthesiseAhead();

    GameEvents events;  // what the scenes publish and the pages and services hear, for the whole run
    // Where the game's shares go: with a window, the desktop's share; headless, a recording one.
    std::unique_ptr<engine::ShareSheet> shareSheet;
    engine::Connection shareService;
    engine::Connection crossPromotionService;
    {
        // The window (and its GL context) outlives the engine and the renderer that draw into it.
        std::unique_ptr<engine::Window> window;
        std::string noWindow;  // why there is none
        // Hidden while the store may still turn out unusable: a game that cannot start shows nothing.
        const bool openHidden = saved.InBackground();
        if (!options.headless) {
            engine::WindowConfig windowConfig;
            windowConfig.title = "Snubble";
            windowConfig.clearColor = LOADING_SCREEN_COLOR;
            windowConfig.hidden = openHidden;
            engine::Window::OpenResult made = engine::Window::Open(windowConfig);
            window = std::move(made.window);
            noWindow = made.error;
        }
        // The font library loads on a worker from here; the first label is drawn with the loading screen.
        // Started before the window, its loading and the GL driver's took turns in the dynamic loader and
        // held up the window by as long as its own took.
        engine::TextRaster::LoadLibraryAhead();
        if (!takeSavedFiles()) return status;
        if (window) {
            if (openHidden) window->Show();
            if (const engine::SpritePtr icon = Art::GetSprite(Art::GAME_ICON); icon && icon->GetTexture())
                window->SetIcon(*icon->GetTexture(), icon->GetRect());
        } else if (!options.headless) {
            std::fprintf(stdout, "snubble: no window: %s; running headless%s\n", noWindow.c_str(),
                         options.frames ? "" : " (Ctrl-C to stop)");
        }
        if (window) {
            engine::DesktopShareSheet::Options share;
            share.folderName = "Snubble";
            share.report = [](const std::string& line) {
                std::fprintf(stdout, "snubble: %s\n", line.c_str());
                std::fflush(stdout);
            };
            shareSheet = std::make_unique<engine::DesktopShareSheet>(std::move(share));
        } else {
            shareSheet = std::make_unique<engine::RecordingShareSheet>();
        }
        shareService = ConnectShareService(events.services, *shareSheet);
        const std::vector<engine::Connection> analyticsServices = ConnectAnalyticsServices(events.services);
        crossPromotionService = ConnectCrossPromotionService(events.services);
        Tav::SocialDesktop socialLibrary(&web);
        const engine::Connection socialService = ConnectSocialService(events.services, socialLibrary);
        if (options.screenshot && !window)
            std::fprintf(stdout, "snubble: --screenshot needs a window; no screenshot will be written\n");

        engine::ScriptedInput botPointer;  // outlives the engine that reads it
        engine::EngineConfig config;
        if (window) {
            config.screenWidth = window->DrawableWidth();
            config.screenHeight = window->DrawableHeight();
        }
        engine::Engine engine(config);
        // With a collector set, the outbox's events go to it in batches, in the engine's frames.
        std::optional<engine::EventUploader> uploader;
        if (outbox.outbox && !analytics.EVENTS_URL.empty()) {
            engine::EventUploader::Config upload;
            upload.collector = analytics.EVENTS_URL;
            upload.serviceName = "Snubble";
            upload.serviceVersion = SNUBBLE_VERSION;
            if (Tav::SocialSettings::Get().IsConfigured()) {
                upload.channel = Tav::TavAnalytics::SOCIAL;  // the social network's own delivery takes that one
                upload.allButChannel = true;
            }
            uploader.emplace(*outbox.outbox, web, std::move(upload));
        }
        // The social channel goes to the social network's graph once its library starts (never without an app id).
        if (outbox.outbox) socialLibrary.DeliverEvents(*outbox.outbox, web);
        std::unique_ptr<engine::GLRenderer> renderer;
        std::unique_ptr<engine::ScreenCapture> capture;  // after the renderer: it reads what that drew
        if (window) {
            engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight());
            engine.SetInputSource(&window->Input());
            renderer = std::make_unique<engine::GLRenderer>(engine);
            // The first scene's frames show the opening colour the window already shows: they are not
            // drawn, so the rasteriser's first frame (its buffers touched for the first time) comes with
            // the loading screen, whose frames have time to spare, instead of holding up its coming.
            renderer->SetDrawing(false);
            capture = std::make_unique<engine::ScreenCapture>(engine);
        }
        // Nothing sounds before the level: with a window, the sound device opens while the loading screen
        // holds instead of before the first frame.
        bool audioStarted = !window;
        if (audioStarted) engine::Audio::Start(options.headless);
        RegisterGameScenes(events);
        engine::SceneManager::LoadScene(FIRST_SCENE);

        std::optional<Autoplay> bot;
        if (options.autoplay) {
            engine.SetInputSource(&botPointer);
            bot.emplace(botPointer, *options.autoplay, stdout);
        }

        constexpr float FRAME = 1.0f / 60.0f;
        // With a frame budget the run is as fast as the machine allows (tests, the headless bot); without
        // one it keeps real time until it is stopped.
        // A bot in a window plays at real time too, as a demo to watch.
        const bool paced = !options.frames.has_value() && (window != nullptr || !bot);
        auto next = std::chrono::steady_clock::now();
        bool appPaused = false;         // the window is minimised
        bool screenshotFailed = false;  // --screenshot could not write its picture: the run fails
        SaveWatch saveWatch(prepared.path, window != nullptr);
        bool rendererWarm = renderer == nullptr;
        bool booting = true;  // only the first scene is up, showing the opening colour
        int64_t frame = 0;
        // One frame of the run (input, the engine's frame, the picture); false when the run ends instead.
        // The desktop calls it in a loop, the browser from its own frame loop.
        const auto runFrame = [&]() -> bool {
            if (StopSignals::Requested() || engine.QuitRequested()) return false;
            if (options.frames && frame >= *options.frames) {
                if (bot)
                    bot->Stop("stopped by --frames after " + std::to_string(bot->LevelsWon()) +
                              " levels won");
                return false;
            }
            if (window) {
                window->PollEvents();  // the bot's pointer, when it plays, stays the input source
                if (window->CloseRequested()) return false;
                if (window->IsMinimized() != appPaused) {
                    appPaused = !appPaused;
                    OnApplicationPause(appPaused);
                    next = std::chrono::steady_clock::now();  // the game goes on from where it stopped
                }
                if (appPaused) {
                    // Nobody sees the game: it waits as it is, silent, drawing nothing, until it is shown
                    // again. (The browser itself holds a page that is out of sight.)
                    if (!IN_BROWSER) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return true;
                }
            }
            if (bot) bot->BeforeFrame();
            engine.RunFrame(FRAME);
            saveWatch.Check(*opened.store);
            if (window) {
                // Read back before the swap: afterwards the back buffer's contents are undefined. The flash
                // and the click from the next frame on tell the player the picture was taken.
                if (window->TakeScreenshotRequest() &&
                    engine::SaveScreenshot(engine::NextScreenshotPath(engine::DataFolder::Get()))) {
                    renderer->Flash(engine::Color::White(), CAPTURE_FLASH_SECONDS);
                    Tav::TavAudioManager::Play(Tav::SOUND_CLICK, 1, 0, false);
                }
                const bool lastFrame = (options.frames && frame + 1 >= *options.frames) ||
                                       StopSignals::Requested() || engine.QuitRequested() ||
                                       (bot && bot->Finished()) ||
                                       (options.quitWhenInteractive && LevelInPlay());
                if (options.screenshot && lastFrame && !engine::SaveScreenshot(*options.screenshot))
                    screenshotFailed = true;
                if (renderer->Drawing()) window->SwapBuffers();
                // While the loading screen holds, the renderer builds the driver's shader variants ahead, a
                // few milliseconds' worth a frame, into the back buffer the next frame clears.
                if (!rendererWarm && !booting) {
                    const auto warmStart = std::chrono::steady_clock::now();
                    do {
                        rendererWarm = renderer->WarmUp(1);
                    } while (!rendererWarm && std::chrono::steady_clock::now() - warmStart < WARM_UP_BUDGET);
                }
                if (!audioStarted && !booting) {
                    engine::Audio::Start(options.headless);
                    audioStarted = true;
                }
            }
            if (bot && bot->Finished()) return false;
            if (options.quitWhenInteractive && LevelInPlay()) {
                // Said at once, before anything closes: start-up measurements time the line.
                std::fprintf(stdout, "snubble: a level can be played after %lld frames\n",
                             static_cast<long long>(frame + 1));
                std::fflush(stdout);
                return false;
            }
            if (booting) {
                // The pace is set from the loading screen's first frame on: it stays up its designed frames.
                next = std::chrono::steady_clock::now();
                booting = StillBooting(frame);
                if (!booting && renderer) renderer->SetDrawing(true);
            } else if (paced && !IN_BROWSER) {  // the browser paces its frames itself
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            ++frame;
            return true;
        };
        // The run ends after its last frame.
        const auto endRun = [&] {
            // The last frame is on screen: the sound stops at once and the device closes behind the rest
            // of the teardown, which waits for it only at the very end.
            engine::Audio::BeginShutdown();
            if (bot) {
                if (!bot->Finished()) {
                    const std::string by =
                        StopSignals::Requested() ? std::string(" by ") + StopSignals::Name() : "";
                    bot->Stop("stopped" + by + " after " + std::to_string(bot->LevelsWon()) +
                              " levels won");
                }
                status = bot->ExitStatus();
            }
            if (screenshotFailed && status == 0) status = 1;
        };
#ifdef __EMSCRIPTEN__
        RunInBrowser(runFrame, endRun);  // returns only when the page closes
#else
        while (runFrame()) {
        }
        endRun();
        if (QuickExit())
            EndProcessNow(outbox.outbox, opened.store,
                          StopSignals::Requested() ? StopSignals::ExitStatus() : status);
#endif
    }
    engine::Audio::Shutdown();
    engine::Haptics::Shutdown();  // lets go of a rumbling controller
    engine::Prefs::Install(nullptr);
    engine::WebClient::Install(nullptr);
    return StopSignals::Requested() ? StopSignals::ExitStatus() : status;  // also for a signal while closing
}
