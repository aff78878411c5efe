#pragma once
// What the picture commands draw with: a hidden window with a GL context on SDL's offscreen driver (unless
// another driver was chosen), the game's resources and font found as the game finds them, and finished
// pictures written as PNG files without ever leaving half a file under the final name.

#include <engine/render/Texture.h>

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class Window;
}

namespace pictures {

// How a picture command ended: the pictures are written, no GL context could be made, a file could not be
// written, or a picture could not be made.
enum class PictureStatus { Written, NoContext, Unwritable, Failed };

class OffscreenWindow {
public:
    // A hidden window of width x height pixels whose GL context is current; null with one line in error
    // when none can be made.
    static std::unique_ptr<OffscreenWindow> Open(int width, int height, std::string& error);
    ~OffscreenWindow();
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    int Width() const;  // drawable pixels
    int Height() const;

private:
    explicit OffscreenWindow(std::unique_ptr<engine::Window> window);
    std::unique_ptr<engine::Window> m_window;
};

// Points the engine at the game's packaged resources and interface font as the game does (SNUBBLE_RESOURCES
// and SNUBBLE_FONT override them).
void UseGameResources();

// The screen as drawn so far, read back; false when no GL context gave pixels.
bool ReadScreen(engine::Texture& shot);

// Writes the picture as a PNG next to path under a temporary name, then renames it into place; false with
// one line in error (and nothing left behind) when that fails.
bool WritePngInPlace(const engine::Texture& picture, const std::filesystem::path& path, std::string& error);

}  // namespace pictures
