// The start-up scenes: how long each stays, what the game loader starts once, and the splash watch.

#include "data/TavMusicSave.h"
#include "gameplay/LevelLoader.h"
#include "scenes/BootScene.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "scenes/IngameScene.h"
#include "startup/GameEvents.h"
#include "startup/LoadingGame.h"
#include "startup/LoadingPreparations.h"
#include "startup/SplashGoneDetector.h"
#include "startup/TavFirstLoader.h"
#include "startup/TavGameLoader.h"
#include "startup/TavLogoHandler.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "ui/UIHandler.h"

#include <engine/audio/AudioClip.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Signal.h>
#include <engine/render/Texture.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string ActiveScene() {
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    return scene ? scene->Name() : "";
}

// The loaded flag and the log level are global and are changed by the start-up itself, so the
// fixture resets them; otherwise a test would begin as if the game had already started.
class BootTest : public testsupport::EngineTest {
protected:
    BootTest() {
        engine::Screen::SetSize(540, 960);
        // The store is installed and the scenes are registered here, before a test loads its first
        // scene.
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        RegisterGameScenes(m_events);
        LoadingGame::IsGameLoaded = false;
    }
    ~BootTest() override {
        engine::Log::SetMinLevel(engine::LogLevel::Debug);
        // Runs before the members are destroyed, so the global never points to a store that is
        // gone.
        engine::Prefs::Install(nullptr);
        LoadingGame::IsGameLoaded = false;
    }

    testsupport::TempDir m_folder;
    GameEvents m_events;  // what the game's scenes publish, for this test's run
    std::unique_ptr<engine::PreferenceStore> m_store;
};

TEST_F(BootTest, TheFirstSceneStaysTwoFramesAndTheLoadingScreenAtLeastHalfASecond) {
    engine::SceneManager::LoadScene(FIRST_SCENE);
    // The loading scene comes in beside the first one, then the level scene replaces both.
    std::vector<std::string> phases;
    int firstFrames = 0, loadingFrames = 0;
    for (int frame = 0; frame < 200 && ActiveScene() != LevelLoader::INGAME_SCENE; ++frame) {
        // A frame that starts with the loading scene up draws the loading screen, also the one at whose end
        // the level scene takes over.
        const bool drawsLoadingScreen = engine::FindObjectOfType<LoadingGame>() != nullptr;
        Frames(1);
        std::string now = ActiveScene();
        // While both scenes are up the first one is still the active scene, so the loading object
        // decides the phase. Repeats are dropped, which leaves one entry for each change.
        if (engine::FindObjectOfType<LoadingGame>()) now = LOADING_SCENE_NAME;
        if (phases.empty() || phases.back() != now) phases.push_back(now);
        if (engine::FindObjectOfType<TavFirstLoader>() && now == FIRST_SCENE) ++firstFrames;
        if (drawsLoadingScreen) ++loadingFrames;
    }
    EXPECT_EQ(phases, (std::vector<std::string>{FIRST_SCENE, LOADING_SCENE_NAME, LevelLoader::INGAME_SCENE}));
    // Two frames on screen, then the background load needs its frames to pass 0.815.
    EXPECT_GE(firstFrames, 2);
    EXPECT_GE(loadingFrames * testsupport::FRAME, LoadingGame::MIN_SHOW_TIME);
    EXPECT_LE(loadingFrames * testsupport::FRAME,
              LoadingGame::MIN_SHOW_TIME + 0.1f);  // no longer than needed
    // Rounds the hold up to whole frames. The small offset absorbs float error: a quotient of
    // 30.0001 gives 30 and not 31, while 30.5 still gives 31.
    const int holdFrames = static_cast<int>(std::ceil(LoadingGame::MIN_SHOW_TIME / testsupport::FRAME - 1e-3f));
    EXPECT_LE(loadingFrames, holdFrames) << "the level takes over at the end of the frame the hold ends in";
    EXPECT_TRUE(LoadingGame::IsGameLoaded);
    EXPECT_EQ(engine::Log::MinLevel(), engine::LogLevel::Warning);  // quiet, but errors still show
}

TEST_F(BootTest, TheLoadingScreenPreparesTheLevelSceneOneStepAFrameBeforeItTakesOver) {
    engine::SceneManager::LoadScene(FIRST_SCENE);
    size_t steps = 0, lastDone = 0;
    int framesWithPreparations = 0;
    for (int frame = 0; frame < 200 && ActiveScene() != LevelLoader::INGAME_SCENE; ++frame) {
        Frames(1);
        const LoadingPreparations* preparations = engine::FindObjectOfType<LoadingPreparations>();
        // Before the loading scene arrives there is nothing to read, and after the level takes
        // over the object is gone. Skipping those frames keeps the last counts seen, which the
        // checks after the loop use.
        if (!preparations) continue;
        ++framesWithPreparations;
        steps = preparations->m_steps.size();
        // An upper bound only: a frame that does no step is allowed, two steps in one frame are
        // not.
        EXPECT_LE(preparations->StepsDone(), lastDone + 1) << "one step a frame";
        lastDone = preparations->StepsDone();
    }
    ASSERT_EQ(ActiveScene(), LevelLoader::INGAME_SCENE);
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(lastDone, steps) << "every step is done while the loading screen holds";
    // Strictly more frames than steps: with 8 steps the object must have been seen in at least 9
    // frames.
    EXPECT_GT(static_cast<size_t>(framesWithPreparations), steps) << "with held frames to spare";
}

TEST_F(BootTest, EnteringTheLoadingSceneAgainMakesNoSecondInterfaceRoot) {
    engine::SceneManager::LoadScene(LOADING_SCENE_NAME);
    Frames(2);
    ASSERT_NE(UIHandler::I(), nullptr);
    const UIHandler* first = UIHandler::I();
    ASSERT_NE(TavGameLoader::_i, nullptr);
    Frames(60);
    engine::SceneManager::LoadScene(LOADING_SCENE_NAME);
    Frames(2);
    // The same pointer shows that the root was not replaced; the count below catches a second root
    // that exists without being the current one.
    EXPECT_EQ(UIHandler::I(), first);
    EXPECT_EQ(engine::FindObjectsOfType<UIHandler>(true).size(), 1u);
}

TEST_F(BootTest, TheLoaderStartsTheServicesInTheirOrderTheFirstThreeBeforeTheInterfaceExists) {
    std::vector<std::string> steps;
    std::vector<engine::Connection> heard;
    // Adds a listener that writes the service's name with " +" if the interface exists at that
    // moment and " -" if not, so one list checks both the order and the time. The name is captured
    // by value because the listener runs after this call has returned.
    const auto record = [&](engine::Signal<>& step, const char* name) {
        heard.push_back(step.Connect(
            [&steps, name] { steps.push_back(name + std::string(UIHandler::I() ? " +" : " -")); }));
    };
    TavGameLoader::Services& services = m_events.services;
    record(services.facebookInit, "facebook");
    record(services.crossPromotionInit, "crossPromotion");
    record(services.nativeShareInit, "nativeShare");
    record(services.appsFlyerInit, "appsFlyer");
    record(services.flurryInit, "flurry");
    // The sign changes between the third and the fourth entry: the interface must be made after
    // nativeShare and before appsFlyer.
    const std::vector<std::string> once = {"facebook -", "crossPromotion -", "nativeShare -", "appsFlyer +",
                                           "flurry +"};
    engine::SceneManager::LoadScene(LOADING_SCENE_NAME);
    Frames(2);
    EXPECT_EQ(steps, once);
    // Entered again, the loader starts every service again (each keeps to one instance); the interface
    // stays the one made the first time.
    Frames(60);
    // Cleared so that the second entry is compared alone. All five now read " +", because the
    // interface from the first entry is still there.
    steps.clear();
    engine::SceneManager::LoadScene(LOADING_SCENE_NAME);
    Frames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"facebook +", "crossPromotion +", "nativeShare +",
                                               "appsFlyer +", "flurry +"}));
}

TEST_F(BootTest, TheGameIconComesFromTheLiveLoaderOnly) {
    EXPECT_EQ(TavGameLoader::GameIcon(), nullptr);
    engine::SceneObject* loaderObj = engine::CreateObject("Loader");
    auto* loader = loaderObj->AddComponent<TavGameLoader>(m_events.services);
    loader->m_gameIcon = engine::Sprite::CreateBlank("Icon", {64, 64});
    Frames(1);
    EXPECT_EQ(TavGameLoader::GameIcon(), loader->m_gameIcon);
    // The removal gets a frame to take effect; after that the static getter must not hand out the
    // icon of a loader that is gone.
    engine::Destroy(loaderObj);
    Frames(1);
    EXPECT_EQ(TavGameLoader::GameIcon(), nullptr);
}

TEST_F(BootTest, TheLogoFadesIntoTheNextSceneAndItsJingleFollowsTheSoundSwitch) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        // Set before the scene is loaded, since the logo decides about its jingle when it starts.
        TavMusicSave::SoundIsOn = soundOn;
        engine::SceneManager::Register("LogoScene", [](engine::Scene&) {
            engine::SceneObject* logo = engine::CreateObject("Logo");
            auto* jingle = logo->AddComponent<engine::AudioSource>();
            jingle->SetPlayOnAwake(false);  // the logo decides
            // 22050 silent samples at 22050 a second last one second. The clip cannot have run out
            // after the single frame below, so whether it plays depends on the switch alone.
            jingle->SetClip(
                engine::AudioClip::FromSamples("Jingle", std::vector<float>(22050, 0.0f), 1, 22050));
            logo->AddComponent<VelmoraLogo>();
            logo->AddComponent<TavLogoHandler>()->m_nextScene = LevelLoader::INGAME_SCENE;
        });
        engine::SceneManager::LoadScene("LogoScene");
        Frames(1);
        const engine::SceneObject* logo = engine::Engine::Get().FindObject("Logo");
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->GetComponent<engine::AudioSource>()->IsPlaying(), soundOn);
        for (int frame = 0; frame < 300 && ActiveScene() != LevelLoader::INGAME_SCENE; ++frame) Frames(1);
        EXPECT_EQ(ActiveScene(), LevelLoader::INGAME_SCENE);
    }
    // The switch is static and the last pass left it off, so it is turned on again for the tests
    // that follow.
    TavMusicSave::SoundIsOn = true;
}

TEST_F(BootTest, TheSplashWatchEndsOnAFullRedBottomCentrePixelOnly) {
    struct Case {
        engine::Color pixel;
        bool gone;
    };
    // Red alone decides: full red with weak green and blue counts as gone, while 0.99 with both
    // others full does not.
    const Case cases[] = {{{1.0f, 0.2f, 0.2f, 1}, true}, {{0.99f, 1, 1, 1}, false}, {{0, 0, 0, 1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixel.r << "," << c.pixel.g << "," << c.pixel.b);
        // The screen as drawn: a render target of the screen's size, bottom-centre pixel as given.
        auto screen = std::make_shared<engine::RenderTexture>("Screen", 540, 960);
        // 270 is half of the width of 540, and row 0 is the bottom one.
        screen->SetPixel(270, 0, c.pixel);
        engine::RenderTexture::SetActive(screen);
        engine::SceneObject* watcher = engine::CreateObject("Splash");
        auto* detector = watcher->AddComponent<SplashGoneDetector>();
        int told = 0;
        detector->onSplashScreenHidden.push_back([&told] { ++told; });
        Frames(5);
        EXPECT_EQ(told, c.gone ? 1 : 0);
        // White has full red, so the watch that was still waiting now goes from 0 to 1, while the
        // one that has already told must stay at 1.
        screen->SetPixel(270, 0, {1, 1, 1, 1});
        Frames(2);
        EXPECT_EQ(told, 1);  // sampling went on until the splash went, and then told once
        engine::RenderTexture::SetActive(nullptr);
        // The listener holds told by reference, and told ends with this pass. The watcher is
        // therefore removed, with a frame for it to happen, before the next pass sets up its own
        // screen.
        engine::Destroy(watcher);
        Frames(1);
    }
}

}  // namespace
