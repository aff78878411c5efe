/*
 * Opens an SDL window with an OpenGL ES 3.0 context and turns SDL events into the input sample the
 * engine reads. Open either returns a finished window or an error, with everything made so far
 * released. PollEvents gathers events into the shared sample and a few flags, and
 * WindowInput::Poll hands the sample on, so PollEvents has to run first for a frame to see its own
 * events. RefreshDrawableSize keeps the window, the sample and the global Screen at the same size.
 */
#include "engine/render/gl/Window.h"

#include <engine/render/Texture.h>

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <vector>

namespace engine {

// Owns the SDL handles. Each stays null or false until its step of Open succeeds, which tells the
// destructor what there is to release.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
    Color clearColor = Color::Black();  // the opening colour

    // Undoes Open in reverse: the context goes before the window it was made for, and the video
    // subsystem last.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The previous sample is ignored because the window keeps the running state itself. A back press
// is reported once and then cleared, while the pointer's position and button persist from frame to
// frame.
InputSample WindowInput::Poll(const InputSample&) {
    InputSample sample = m_window.m_sample;
    sample.backPressed = m_window.m_backPending;
    m_window.m_backPending = false;
    return sample;
}

Window::Window() : m_impl(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Window::~Window() = default;

// Every early return destroys the local window and with it whatever Impl holds. The SDL error text
// is copied into the result before that cleanup runs.
Window::OpenResult Window::Open(const WindowConfig& config) {
    OpenResult result;
    std::unique_ptr<Window> window(new Window());
    Impl& impl = *window->m_impl;
    // GLES through EGL everywhere, as on the phone; desktop GL is never asked for.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // "0" leaves high-DPI support on, which the ALLOW_HIGHDPI flag below relies on. Both hints are
    // set before video starts, so they are in place when SDL looks for them.
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        result.error = std::string("no video device (") + SDL_GetError() + ")";
        return result;
    }
    impl.videoStarted = true;
    // The attributes have to come before SDL_CreateWindow, since the window's pixel format is
    // chosen from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Each side falls back separately: a width of 0 with a height of 800 gives 540×800.
    const int width = config.width > 0 ? config.width : 540;
    const int height = config.height > 0 ? config.height : 960;
    impl.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
    if (!impl.window) {
        result.error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return result;
    }
    impl.context = SDL_GL_CreateContext(impl.window);
    if (!impl.context) {
        result.error = std::string("cannot create an OpenGL ES 3.0 context (") + SDL_GetError() + ")";
        return result;
    }
    SDL_GL_MakeCurrent(impl.window, impl.context);
    SDL_GL_SetSwapInterval(0);  // the game paces itself; a blocking swap would fight it
    // Both buffers start in the opening colour, so nothing else shows before the first frame is drawn.
    impl.clearColor = config.clearColor;
    glClearColor(config.clearColor.r, config.clearColor.g, config.clearColor.b, 1);
    // The first pass clears and swaps; the second clears the buffer that is now at the back and
    // leaves it there for the first frame.
    for (int buffer = 0; buffer < 2; ++buffer) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (buffer == 0) SDL_GL_SwapWindow(impl.window);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // The driver name may be null, and a std::string must not be built from a null pointer.
    window->m_videoDriver = driver ? driver : "";
    // Done before the window is handed over, so Screen already has a size when the caller gets it.
    window->RefreshDrawableSize();
    result.window = std::move(window);
    return result;
}

// Sizes here are in drawable pixels, which on a high-DPI display outnumber window units.
// PollEvents scales the pointer by them, and the screenshot readers take their bounds from Screen.
void Window::RefreshDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
    // Falls back to window units when SDL reports no drawable size.
    if (w <= 0 || h <= 0) SDL_GetWindowSize(m_impl->window, &w, &h);
    m_drawableWidth = w;
    m_drawableHeight = h;
    m_sample.screenWidth = w;
    m_sample.screenHeight = h;
    Screen::SetSize(w, h);
}

void Window::PollEvents() {
    // The engine reads the button once a frame, so a frame sees at most one press or release: a click
    // quicker than a frame is held down for one frame and released in the next instead of being lost.
    bool buttonChanged = false;
    // Takes the oldest waiting change, one a call. A double click arriving in one go (down, up,
    // down, up) is thus spread over four calls, in order.
    if (!m_pendingButton.empty()) {
        m_sample.pointerDown = m_pendingButton.front();
        m_pendingButton.pop_front();
        buttonChanged = true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: m_closeRequested = true; break;
        case SDL_WINDOWEVENT:
            // SDL can send both events for one resize; refreshing twice gives the same result.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESIZED)
                RefreshDrawableSize();
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                m_closeRequested = true;
            else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                     event.window.event == SDL_WINDOWEVENT_HIDDEN)
                m_minimized = true;
            else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                     event.window.event == SDL_WINDOWEVENT_SHOWN ||
                     event.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                m_minimized = false;
            break;
        case SDL_KEYDOWN:
            // A held key sends repeats, which would otherwise count as further back presses or
            // screenshot requests.
            if (event.key.repeat) break;
            // SDLK_AC_BACK is what Android's back button sends; Escape stands in for it on a
            // desktop.
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)
                m_backPending = true;
            else if (event.key.keysym.sym == SDLK_F12)
                m_screenshotRequested = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            int x = 0, y = 0;
            if (event.type == SDL_MOUSEMOTION) {
                x = event.motion.x;
                y = event.motion.y;
            } else {
                x = event.button.x;
                y = event.button.y;
                // Other buttons still move the pointer below but never change pointerDown.
                if (event.button.button == SDL_BUTTON_LEFT) {
                    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                    // Once this call has changed the button, later changes queue up behind it,
                    // which keeps presses and releases alternating as they came.
                    if (buttonChanged || !m_pendingButton.empty()) {
                        m_pendingButton.push_back(down);
                    } else {
                        m_sample.pointerDown = down;
                        buttonChanged = true;
                    }
                }
            }
            // Window units, top-left origin → drawable pixels, bottom-left origin.
            int windowW = 0, windowH = 0;
            // The half aims at the middle of the window unit. With a 540×960 window on a 1080×1920
            // drawable both scales are 2, so a click at (0, 0) becomes (1, 1919). A window of zero
            // size uses a scale of 1 to avoid dividing by zero.
            SDL_GetWindowSize(m_impl->window, &windowW, &windowH);
            const float sx = windowW > 0 ? static_cast<float>(m_drawableWidth) / windowW : 1.0f;
            const float sy = windowH > 0 ? static_cast<float>(m_drawableHeight) / windowH : 1.0f;
            m_sample.pointerPosition = {(x + 0.5f) * sx, m_drawableHeight - (y + 0.5f) * sy};
            break;
        }
        default: break;
        }
    }
}

// The rectangle is in texture pixels with its origin at the bottom left. It is cut to the texture,
// and nothing happens if no area is left.
void Window::SetIcon(const Texture& texture, Rect rect) {
    const int x0 = std::max(0, static_cast<int>(rect.x)), y0 = std::max(0, static_cast<int>(rect.y));
    const int w = std::min(texture.Width() - x0, static_cast<int>(rect.width));
    const int h = std::min(texture.Height() - y0, static_cast<int>(rect.height));
    if (!m_impl->window || w <= 0 || h <= 0) return;
    // The texture's rows run from the bottom, a surface's from the top.
    std::vector<Color32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // For a height of 3, texture row 0 goes to surface row 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>((h - 1 - y) * w + x)] = texture.GetPixel32(x0 + x, y0 + y);
    // The surface borrows the vector's memory, so pixels must outlive it. SDL_PIXELFORMAT_RGBA32
    // means bytes in the order r, g, b, a on any machine, matching Color32.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    // SDL keeps its own copy of the icon, so the surface can be freed straight away.
    SDL_SetWindowIcon(m_impl->window, surface);
    SDL_FreeSurface(surface);
}

// Reads of the finished frame belong before this call: after a swap the back buffer's contents are
// undefined.
void Window::SwapBuffers() { SDL_GL_SwapWindow(m_impl->window); }

void Window::Show() {
    SDL_ShowWindow(m_impl->window);
    // What a window kept while hidden shows is up to the system: both buffers get the opening colour again.
    const Color& colour = m_impl->clearColor;
    // glClear acts on the bound framebuffer and obeys the scissor and colour mask, so the window's
    // framebuffer should be bound, with neither restricting it, when Show is called.
    glClearColor(colour.r, colour.g, colour.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(m_impl->window);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Reading clears the flag, so one press of F12 yields one request, and several presses between two
// calls count as one.
bool Window::TakeScreenshotRequest() {
    const bool requested = m_screenshotRequested;
    m_screenshotRequested = false;
    return requested;
}

}  // namespace engine
