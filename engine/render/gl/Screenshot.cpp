/*
 * Copies the pixels of the window's framebuffer into textures, byte buffers and PNG files. The
 * three readers follow one order: check for a context, discard old GL errors, bind framebuffer 0,
 * read RGBA, and touch the output only once GL reports no error. GL and Texture hold rows from the
 * bottom, PixelBuffer from the top, so the flip happens on the way into a PixelBuffer, the only
 * form the encoder takes. Capture requests wait in a list until the render stage hook, which reads
 * the screen once and writes that picture to each waiting path.
 */
#include "engine/render/gl/Screenshot.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Log.h>
#include <engine/storage/SafeFile.h>

#include <GLES3/gl3.h>
#include <SDL.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <algorithm>
#include <stb/stb_image_write.h>
#include <system_error>
#include <vector>

namespace engine {

namespace {
constexpr const char* TAG = "Screenshot";

// Not owned: the constructor points it at the newest ScreenCapture, and the destructor clears it.
ScreenCapture* g_capture = nullptr;

// GL answers only where a context is current; without one (headless) nothing is read.
bool HasScreen() {
    return SDL_GL_GetCurrentContext() != nullptr && Screen::Width() > 0 && Screen::Height() > 0;
}

// The encoder hands over its output through this callback; context is the vector given by
// EncodePng. Appending keeps the result right however many pieces arrive.
void StbAppend(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool ReadScreenPixels(Texture& out) {
    const int width = Screen::Width(), height = Screen::Height();
    if (!HasScreen()) return false;
    // Each glGetError call takes one recorded error away. Without this loop an error left by
    // earlier drawing would be blamed on the read below.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::vector<Color32> pixels(static_cast<size_t>(width) * height);
    // Drawing code may have left another framebuffer bound. The binding to 0 stays in place after
    // the return.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // With an alignment of 8 left over from elsewhere, a row of 3 pixels (12 bytes) would be
    // padded to 16 and the read would run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows start at the bottom, as the texture's do.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return false;
    if (out.Width() != width || out.Height() != height) out.Reinitialize(width, height);
    out.SetPixels(pixels);
    out.Apply();
    return true;
}

// Works like ReadScreenPixels but keeps the block's size, and leaves calling Apply on the block to
// the caller.
bool ReadScreenBlock(RectInt rect, Texture& block) {
    if (!HasScreen()) return false;
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    // The right and top edges are bounded by the rectangle, the screen and the block. With rect
    // {-10, 20, 100, 50}, a 100×50 block and a 540×960 screen, x runs from 0 to 90 and y from 20
    // to 70.
    const int x1 = std::min({rect.x + rect.width, Screen::Width(), rect.x + block.Width()});
    const int y1 = std::min({rect.y + rect.height, Screen::Height(), rect.y + block.Height()});
    if (x1 <= x0 || y1 <= y0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    const int width = x1 - x0, height = y1 - y0;
    std::vector<Color32> pixels(static_cast<size_t>(width) * height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // Clipping at the left or bottom shifts the target: for rect.x = -10, screen column 0 lands in
    // block column 10, and columns 0 to 9 keep their old pixels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            block.SetPixel32(x0 - rect.x + x, y0 - rect.y + y, pixels[static_cast<size_t>(y) * width + x]);
    return true;
}

bool ReadScreenRect(RectInt rect, PixelFormat format, PixelBuffer& out, std::string* error) {
    // Returns false so that each check can report and leave in one statement; a null error pointer
    // just loses the reason.
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!HasScreen()) return fail("there is no screen to read (no GL context)");
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    // A negative width or height counts as zero, which ends in the off-the-screen failure below.
    const int x1 = std::min(rect.x + std::max(rect.width, 0), Screen::Width());
    const int y1 = std::min(rect.y + std::max(rect.height, 0), Screen::Height());
    if (x1 <= x0 || y1 <= y0) return fail("the rectangle lies off the screen");
    while (glGetError() != GL_NO_ERROR) {
    }
    const int width = x1 - x0, height = y1 - y0;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());  // the one read ES promises
    if (glGetError() != GL_NO_ERROR) return fail("GL could not read the screen");

    out.width = width;
    out.height = height;
    // Must be set before Channels() is asked, because the channel count follows from the format.
    out.format = format;
    const int channels = out.Channels();
    out.bytes.resize(static_cast<size_t>(width) * height * channels);
    // Turns the rows over. For a 2×3 picture, output row 0 comes from GL row 2, which starts at
    // byte 2 * 2 * 4 = 16.
    for (int row = 0; row < height; ++row) {
        const uint8_t* from =
            rgba.data() + static_cast<size_t>(height - 1 - row) * width * 4;  // GL: bottom up
        uint8_t* to = out.bytes.data() + static_cast<size_t>(row) * width * channels;
        // The source moves 4 bytes a pixel and the target 3 or 4, so Rgb24 simply skips the alpha
        // byte.
        for (int x = 0; x < width; ++x, from += 4, to += channels) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // The window may keep whatever alpha blending left; what is shown is opaque.
            if (channels == 4) to[3] = 255;
        }
    }
    return true;
}

// Same row flip as in ReadScreenRect, but the texture's own alpha is carried over instead of being
// forced to 255.
PixelBuffer ToPixelBuffer(const Texture& texture, PixelFormat format) {
    PixelBuffer out;
    out.width = texture.Width();
    out.height = texture.Height();
    out.format = format;
    const int channels = out.Channels();
    out.bytes.resize(static_cast<size_t>(out.width) * out.height * channels);
    const std::vector<Color32>& pixels = texture.Pixels();
    for (int row = 0; row < out.height; ++row) {
        const Color32* from = pixels.data() + static_cast<size_t>(out.height - 1 - row) * out.width;
        uint8_t* to = out.bytes.data() + static_cast<size_t>(row) * out.width * channels;
        for (int x = 0; x < out.width; ++x, ++from, to += channels) {
            to[0] = from->r;
            to[1] = from->g;
            to[2] = from->b;
            if (channels == 4) to[3] = from->a;
        }
    }
    return out;
}

std::vector<uint8_t> EncodePng(const PixelBuffer& pixels) {
    std::vector<uint8_t> png;
    // Negative sizes are raised to zero before they can turn into huge unsigned values. A 2×2
    // Rgb24 picture expects 12 bytes.
    const size_t expected =
        static_cast<size_t>(std::max(pixels.width, 0)) * std::max(pixels.height, 0) * pixels.Channels();
    // The encoder trusts the sizes it is given, so a buffer shorter than they claim would be read
    // past its end.
    if (pixels.Empty() || pixels.bytes.size() != expected) return png;
    // The last argument is the bytes from one row to the next; rows are packed without gaps. On
    // failure any partial output is dropped, so an empty result means failure.
    if (!stbi_write_png_to_func(StbAppend, &png, pixels.width, pixels.height, pixels.Channels(),
                                pixels.bytes.data(), pixels.width * pixels.Channels()))
        png.clear();
    return png;
}

std::vector<uint8_t> EncodePng(const Texture& texture, PixelFormat format) {
    return EncodePng(ToPixelBuffer(texture, format));
}

// The whole PNG is built in memory first, so a picture that cannot be encoded never reaches the
// disk.
bool WritePng(const PixelBuffer& pixels, const std::filesystem::path& path, std::string* error) {
    const std::vector<uint8_t> png = EncodePng(pixels);
    if (png.empty()) {
        if (error) *error = "cannot encode the picture for '" + path.string() + "'";
        return false;
    }
    // A view, not a copy: png has to stay alive until the write returns.
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    return WriteFileAtomically(path, bytes, error);
}

bool WritePng(const Texture& texture, const std::filesystem::path& path, std::string* error) {
    return WritePng(ToPixelBuffer(texture, PixelFormat::Rgba32), path, error);
}

// Fills gaps: with numbers 1 and 3 present it returns 2. The name is not reserved, so two calls
// with no write between them return the same path.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = folder / ("screenshot-" + std::to_string(n) + ".png");
        // An error while looking counts as "does not exist", so the loop ends with this candidate
        // instead of throwing.
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
}

// Reads at once, unlike CaptureScreenshot, so it gets whatever the framebuffer holds at the time
// of the call.
bool SaveScreenshot(const std::filesystem::path& path) {
    // The size is a placeholder; ReadScreenPixels resizes the texture to the screen.
    Texture shot("Screenshot", 1, 1);
    if (!ReadScreenPixels(shot)) {
        Log::Error(TAG, "the screen could not be read; no screenshot written");
        return false;
    }
    std::string error;
    if (!WritePng(shot, path, &error)) {
        Log::Error(TAG, error + "; no screenshot written");
        return false;
    }
    Log::Info(TAG, "wrote " + path.string());
    return true;
}

// The hook captures this, so the object must stay at one address and remove the hook before it
// dies.
ScreenCapture::ScreenCapture(Engine& engine) : m_engine(engine) {
    m_hookId = m_engine.AddStageHook(FrameStage::Render, [this](float) { Serve(); });
    g_capture = this;
}

ScreenCapture::~ScreenCapture() {
    m_engine.RemoveStageHook(m_hookId);
    // If a newer instance has taken over, it stays registered when this one goes.
    if (g_capture == this) g_capture = nullptr;
    if (!m_pending.empty())
        Log::Warning(TAG, std::to_string(m_pending.size()) + " screen capture(s) dropped: the screen closed");
}

ScreenCapture* ScreenCapture::Current() { return g_capture; }

bool ScreenCapture::CaptureScreenshot(const std::filesystem::path& path) {
    if (!g_capture) {
        Log::Warning(TAG, "no screen to capture; '" + path.string() + "' will not be written");
        return false;
    }
    std::vector<std::filesystem::path>& pending = g_capture->m_pending;
    // Paths are compared as written, so "a.png" and "./a.png" count as two requests.
    if (std::find(pending.begin(), pending.end(), path) == pending.end()) pending.push_back(path);
    return true;
}

void ScreenCapture::Serve() {
    if (m_pending.empty()) return;  // an idle frame costs a test
    std::vector<std::filesystem::path> serving;
    // The list is emptied before any work: a failed capture is not tried again, and a request
    // arriving meanwhile waits for the next frame without disturbing the loop.
    serving.swap(m_pending);
    PixelBuffer screen;
    std::string error;
    // One read serves every path, so all files of a frame show the same picture.
    const bool read =
        ReadScreenRect({0, 0, Screen::Width(), Screen::Height()}, PixelFormat::Rgba32, screen, &error);
    for (const std::filesystem::path& path : serving) {
        // When the read failed, error still holds its reason and is logged for each path;
        // otherwise it holds the reason of the failed write.
        if (read && WritePng(screen, path, &error)) {
            ++m_written;
            Log::Info(TAG, "captured the screen into " + path.string());
        } else {
            Log::Error(TAG, error + "; '" + path.string() + "' not written");
        }
    }
}

}  // namespace engine
