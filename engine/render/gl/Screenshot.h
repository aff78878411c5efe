#pragma once
// Screenshots: the pixels of the GL screen read back (whole, or any rectangle of the frame just drawn),
// encoded as PNG in memory or written to a file, and captures asked for now and written once the frame
// has been drawn. Without a GL context (headless) every read fails with a reason and writes nothing.

#include <engine/render/Texture.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

enum class PixelFormat { Rgb24, Rgba32 };  // 8 bits a channel, without or with alpha

// A picture as bytes: rows top first (as PNG files and image viewers hold them), tightly packed.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgba32;
    std::vector<uint8_t> bytes;  // width × height × Channels()

    int Channels() const { return format == PixelFormat::Rgb24 ? 3 : 4; }
    bool Empty() const { return width <= 0 || height <= 0; }
};

bool ReadScreenPixels(Texture& out);  // the whole screen at its current size into out (resized); false
                                      // when no GL context gave pixels
// The screen's pixels of rect into block (a texture of rect's size, rows from the bottom); the parts off the
// screen are left as they are. False when no GL context gave pixels. The renderer's screen reader.
bool ReadScreenBlock(RectInt rect, Texture& block);
// The screen's pixels of rect (pixels, origin bottom left) clipped to the screen, opaque as the player
// sees them. Meant for the end of a frame, after the render stage and before the frame is shown. False
// with a one-line reason when there is no screen, the rectangle misses it, or GL gave no pixels.
bool ReadScreenRect(RectInt rect, PixelFormat format, PixelBuffer& out, std::string* error = nullptr);
PixelBuffer ToPixelBuffer(const Texture& texture, PixelFormat format);  // rows turned top first

std::vector<uint8_t> EncodePng(const PixelBuffer& pixels);  // empty on failure
std::vector<uint8_t> EncodePng(const Texture& texture, PixelFormat format = PixelFormat::Rgba32);
// Writes the picture as a PNG through a temporary name in the same folder, replacing an older file;
// false with a one-line error, and then no file of that name is changed.
bool WritePng(const PixelBuffer& pixels, const std::filesystem::path& path, std::string* error = nullptr);
bool WritePng(const Texture& texture, const std::filesystem::path& path, std::string* error = nullptr);
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);  // "screenshot-<n>.png", the
                                                                                // first n not yet taken
// Reads the screen and writes it to path; logs one line and returns false when either step fails.
bool SaveScreenshot(const std::filesystem::path& path);

// Captures of the whole screen asked for during a frame and written as PNG files once that frame is
// drawn. The program that owns the screen makes one after its renderer, so that its step of the render
// stage comes after the drawing and before the frame is shown; a request made after it in a frame waits
// for the next frame. One at a time; without one (headless) a request fails at once.
class ScreenCapture {
public:
    explicit ScreenCapture(Engine& engine);
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;
    ~ScreenCapture();  // requests still waiting are dropped with a log line

    static ScreenCapture* Current();  // the one serving requests, or null (headless)
    // Asks for the screen in path once the frame is drawn; false with one log line when there is no
    // screen to capture (no file will come). A path asked for twice in one frame is written once.
    static bool CaptureScreenshot(const std::filesystem::path& path);
    size_t PendingCount() const { return m_pending.size(); }
    int Written() const { return m_written; }  // files written so far

private:
    void Serve();  // the render stage's last step: every waiting request, in the order asked

    Engine& m_engine;
    int m_hookId = 0;
    std::vector<std::filesystem::path> m_pending;
    int m_written = 0;
};

}  // namespace engine
