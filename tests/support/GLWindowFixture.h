#pragma once
// An offscreen window with a GL context, an engine drawing into it through the GL renderer, and a main
// camera at z = −5 looking at the origin; frames are read back as textures. Skips the test where no GL
// context can be made.

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>
#include <engine/render/RenderSettings.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SNUBBLE_GL_LEAK_CHECK_OFF() __lsan_disable()
#define SNUBBLE_GL_LEAK_CHECK_ON() __lsan_enable()
#else
#define SNUBBLE_GL_LEAK_CHECK_OFF() ((void)0)
#define SNUBBLE_GL_LEAK_CHECK_ON() ((void)0)
#endif

namespace testsupport {

inline int Channel(float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); }

inline constexpr engine::Color GL_BACKGROUND{0.1f, 0.3f, 0.5f, 1};  // what the camera clears to

// A GL window was opened in this test process. The leak checker's final check is skipped then: the GL
// driver's worker threads can crash its thread tracer at exit, and the driver's own blocks are not ours.
inline bool g_glOpenedInThisProcess = false;

// The screen as it is now; the frame is drawn but not shown.
inline engine::Texture ReadScreen() {
    engine::Texture shot("Frame", 1, 1);
    EXPECT_TRUE(engine::ReadScreenPixels(shot));
    return shot;
}

// Calls visit(x, y) for each pixel of a width x height screen within radius of centre.
inline void ForDisc(engine::Vector2 centre, float radius, int width, int height,
                    const std::function<void(int, int)>& visit) {
    const int r = static_cast<int>(std::ceil(radius));
    const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
    for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
            if (dx * dx + dy * dy <= radius * radius) visit(x, y);
        }
    }
}

// A hidden offscreen window with a GL context and a GL renderer hooked into an engine made elsewhere (an
// in-game fixture's); the leak checker is off while it is open (see above).
class OffscreenGame {
public:
    bool Open(engine::Engine& engine, std::string& error) {
        SNUBBLE_GL_LEAK_CHECK_OFF();
        m_leakCheckOff = true;
        g_glOpenedInThisProcess = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::WindowConfig config;
        config.hidden = true;
        engine::Window::OpenResult opened = engine::Window::Open(config);
        if (!opened.window) {
            error = opened.error;
            return false;
        }
        m_window = std::move(opened.window);
        m_renderer = std::make_unique<engine::GLRenderer>(engine);
        return true;
    }
    void Close() {
        m_renderer.reset();
        m_window.reset();
        if (m_leakCheckOff) SNUBBLE_GL_LEAK_CHECK_ON();
        m_leakCheckOff = false;
    }
    engine::GLRenderer& Renderer() { return *m_renderer; }

    // The screen redrawn from the scene as it stands (no frame runs) with hide() in force, then restored.
    engine::Texture RedrawWithout(const std::function<void(bool)>& hide) {
        hide(true);
        m_renderer->Render();
        engine::Texture shot = ReadScreen();
        hide(false);
        return shot;
    }
    engine::Texture Redraw() {
        m_renderer->Render();
        return ReadScreen();
    }

private:
    std::unique_ptr<engine::Window> m_window;
    std::unique_ptr<engine::GLRenderer> m_renderer;
    bool m_leakCheckOff = false;  // set while the GL driver is loaded
};

// Opens game (an OffscreenGame) on engine, or skips the test where no GL context can be made.
#define OPEN_OFFSCREEN_OR_SKIP(game, engine)                                                                 \
    do {                                                                                                     \
        std::string openError;                                                                               \
        if (!(game).Open(engine, openError))                                                                 \
            GTEST_SKIP() << "no GL context can be made here: " << openError;                                 \
        ASSERT_TRUE((game).Renderer().IsValid()) << "the game's shaders must compile";                       \
    } while (false)

class GLWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The GL driver keeps a few small blocks it never frees and unloads itself before the leak check
        // runs; under the leak checker these tests leave leak checking to the others.
        SNUBBLE_GL_LEAK_CHECK_OFF();
        m_leakCheckOff = true;
        g_glOpenedInThisProcess = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::WindowConfig config;
        config.hidden = true;
        engine::Window::OpenResult opened = engine::Window::Open(config);
        if (!opened.window) GTEST_SKIP() << "no GL context can be made here: " << opened.error;
        window = std::move(opened.window);
        eng = std::make_unique<engine::Engine>();
        eng->SetInputSource(&window->Input());
        renderer = std::make_unique<engine::GLRenderer>(*eng);
        ASSERT_TRUE(renderer->IsValid());
        engine::RenderSettings::Reset();

        engine::SceneObject* cameraObject = eng->CreateObject("Main Camera");
        cameraObject->SetTag(engine::Camera::MAIN_CAMERA_TAG);
        cameraObject->GetTransform().SetPosition({0, 0, -5});
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(GL_BACKGROUND);
    }

    void TearDown() override {
        renderer.reset();
        eng.reset();
        engine::RenderSettings::Reset();
        window.reset();
        if (m_leakCheckOff) SNUBBLE_GL_LEAK_CHECK_ON();
        m_leakCheckOff = false;
    }

    // Runs one frame and reads the picture back.
    engine::Texture Frame() {
        eng->RunFrame(1.0f / 60.0f);
        EXPECT_EQ(renderer->LastFrame().glError, 0u);
        engine::Texture shot("Frame", 1, 1);
        EXPECT_TRUE(engine::ReadScreenPixels(shot));
        return shot;
    }

    static void ExpectNear(engine::Color32 actual, engine::Color expected, int tolerance = 4) {
        EXPECT_NEAR(actual.r, Channel(expected.r), tolerance);
        EXPECT_NEAR(actual.g, Channel(expected.g), tolerance);
        EXPECT_NEAR(actual.b, Channel(expected.b), tolerance);
    }

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::GLRenderer> renderer;
    engine::Camera* camera = nullptr;

private:
    bool m_leakCheckOff = false;
};

}  // namespace testsupport
