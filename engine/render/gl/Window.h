#pragma once
// The game's window: an SDL window with an OpenGL ES 3.0 context, and the input source that turns its mouse
// and keyboard into the engine's pointer and back key. SDL and GL stay in the source file.

#include <engine/core/Input.h>
#include <engine/math/Math.h>

#include <deque>
#include <memory>
#include <string>

namespace engine {

class Texture;

// How a window is opened.
struct WindowConfig {
    int width = 540;  // portrait by default, in window units
    int height = 960;
    std::string title;  // the title bar; the program names itself
    bool resizable = true;
    bool hidden = false;                // no window on screen (tests); the context still works
    Color clearColor = Color::Black();  // what the window shows until the first frame is drawn
};

class Window;

// Feeds the engine's pointer from the window: the left button is the finger, Escape the back key.
class WindowInput : public InputSource {
public:
    explicit WindowInput(Window& window) : m_window(window) {}
    InputSample Poll(const InputSample& previous) override;  // the state the window's events left

private:
    Window& m_window;
};

class Window {
public:
    struct OpenResult {
        std::unique_ptr<Window> window;  // null when it could not be opened
        std::string error;               // one line, when there is no window
    };
    static OpenResult Open(const WindowConfig& config = {});  // the GL context is current afterwards

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Puts a window opened hidden on screen, showing its opening colour until the first frame is drawn.
    void Show();
    void PollEvents();   // reads the pending events: pointer, back key, resize, close, screenshot key
    void SwapBuffers();  // shows the frame just drawn
    // The picture the desktop shows for the window: rect (pixels, origin bottom left) of the texture.
    void SetIcon(const Texture& texture, Rect rect);
    int DrawableWidth() const { return m_drawableWidth; }  // pixels, high-DPI included
    int DrawableHeight() const { return m_drawableHeight; }
    bool CloseRequested() const { return m_closeRequested; }  // the window's close button was used
    bool IsMinimized() const { return m_minimized; }          // minimised or hidden: nothing is seen
    bool TakeScreenshotRequest();                             // F12 went down since the last call
    const std::string& VideoDriver() const {
        return m_videoDriver;
    }                                         // SDL's name for it ("x11", "offscreen")
    InputSource& Input() { return m_input; }  // hand to Engine::SetInputSource

private:
    friend class WindowInput;
    struct Impl;
    Window();
    void RefreshDrawableSize();  // also tells the engine's screen

    std::unique_ptr<Impl> m_impl;
    WindowInput m_input{*this};
    InputSample m_sample;              // what the events so far say
    std::deque<bool> m_pendingButton;  // button changes left for the next frames, oldest first
    bool m_backPending = false;
    bool m_closeRequested = false;
    bool m_minimized = false;
    bool m_screenshotRequested = false;
    int m_drawableWidth = 0;
    int m_drawableHeight = 0;
    std::string m_videoDriver;
};

}  // namespace engine
