/*
 * Gives the picture commands a hidden window with a GL context, the game's resources and font, and
 * a way to save finished pictures. The window has to be open before anything is drawn or read
 * back, since those steps work on its current context. Saving goes through a temporary file and a
 * rename, so the final name only ever receives a complete PNG.
 */
#include "Offscreen.h"

#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>
#include <engine/storage/Resources.h>
#include <engine/ui/TextRaster.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace pictures {

OffscreenWindow::OffscreenWindow(std::unique_ptr<engine::Window> window) : m_window(std::move(window)) {}

// Defined here because the header only forward-declares engine::Window, and unique_ptr needs the
// full type to delete it.
OffscreenWindow::~OffscreenWindow() = default;

std::unique_ptr<OffscreenWindow> OffscreenWindow::Open(int width, int height, std::string& error) {
    // Pictures need no screen: SDL's offscreen driver gives a real GL context without one. A driver the
    // caller chose is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig config;
    config.width = width;
    config.height = height;
    config.hidden = true;
    config.resizable = false;
    config.title = "snubble-tool";
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        error = "no GL context can be made: " + opened.error;
        return nullptr;
    }
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<OffscreenWindow>(new OffscreenWindow(std::move(opened.window)));
}

int OffscreenWindow::Width() const { return m_window->DrawableWidth(); }

int OffscreenWindow::Height() const { return m_window->DrawableHeight(); }

void UseGameResources() {
    const char* resources = std::getenv("SNUBBLE_RESOURCES");
    // A variable that is set but empty counts as unset, and the folder compiled into the tool is
    // used.
    engine::Resources::SetRoot(resources && *resources ? resources : SNUBBLE_RESOURCE_DIR);
    if (const char* font = std::getenv("SNUBBLE_FONT"); font && *font) engine::TextRaster::SetFontPath(font);
}

bool ReadScreen(engine::Texture& shot) { return engine::ReadScreenPixels(shot); }

bool WritePngInPlace(const engine::Texture& picture, const std::filesystem::path& path, std::string& error) {
    std::filesystem::path temporary = path;
    // The process id keeps two runs writing the same picture from sharing a temporary file.
    temporary += ".part-" + std::to_string(getpid());
    std::error_code ignored;
    // Cleared so that an older error is not reported as the reason; if it is still 0 after a
    // failure, the message gives no reason.
    errno = 0;
    if (!engine::WritePng(picture, temporary)) {
        // Saved at once, since removing the file may change errno.
        const int why = errno;
        std::filesystem::remove(temporary, ignored);
        error = "cannot write '" + path.string() + "'" + (why ? std::string(": ") + std::strerror(why) : "");
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        error = "cannot write '" + path.string() + "': " + renamed.message();
        return false;
    }
    return true;
}

}  // namespace pictures
