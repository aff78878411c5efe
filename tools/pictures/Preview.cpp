#include "Preview.h"

#include "gameplay/LevelManager.h"
#include "scenes/GameScenes.h"
#include "startup/GameEvents.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Random.h>
#include <engine/device/Haptics.h>
#include <engine/render/gl/GLRenderer.h>

#include <memory>

namespace pictures {

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int MOST_FRAMES = 60 * 60;  // the boot and loading pages take a few seconds; a minute is a fault

bool LevelInPlay() {
    const LevelManager* level = LevelManager::I;
    return level && level->m_isGameStarted && !level->m_isGameFinished;
}

// Silences the pad's rumble for the run: a preview is not played.
class NoHaptics {
public:
    NoHaptics() { engine::Haptics::SetBackend(&m_backend); }
    ~NoHaptics() { engine::Haptics::SetBackend(nullptr); }
    NoHaptics(const NoHaptics&) = delete;
    NoHaptics& operator=(const NoHaptics&) = delete;

private:
    engine::RecordingHapticBackend m_backend;
};

}  // namespace

PreviewResult WritePreview(const PreviewRequest& request) {
    PreviewResult result;
    std::unique_ptr<OffscreenWindow> window = OffscreenWindow::Open(request.width, request.height, result.error);
    if (!window) {
        result.status = PictureStatus::NoContext;
        return result;
    }
    UseGameResources();
    if (request.seed) engine::Random::Seed(*request.seed);
    const NoHaptics quiet;
    GameEvents events;  // what the scenes publish; no service listens in a preview
    engine::Texture shot("Preview", 1, 1);
    {
        engine::ScriptedInput untouched;  // nobody touches the screen before the level is in play
        engine::EngineConfig config;
        config.screenWidth = window->Width();
        config.screenHeight = window->Height();
        engine::Engine engine(config);
        engine::Screen::SetSize(window->Width(), window->Height());
        engine.SetInputSource(&untouched);
        engine::GLRenderer renderer(engine);
        if (!renderer.IsValid()) {
            result.error = "the game's shaders do not compile on this GL context";
            return result;
        }
        RegisterGameScenes(events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
        // The frame in which the level becomes playable is the one the player first touches.
        int frame = 0;
        for (; frame < MOST_FRAMES && !LevelInPlay(); ++frame) engine.RunFrame(FRAME);
        if (!LevelInPlay()) {
            result.error = "the level did not come into play within " + std::to_string(MOST_FRAMES) + " frames";
            return result;
        }
        if (!ReadScreen(shot)) {
            result.error = "the screen could not be read back";
            return result;
        }
    }
    if (!WritePngInPlace(shot, request.out, result.error)) {
        result.status = PictureStatus::Unwritable;
        return result;
    }
    result.status = PictureStatus::Written;
    result.width = shot.Width();
    result.height = shot.Height();
    return result;
}

}  // namespace pictures
