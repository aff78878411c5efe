#include "engine/render/gl/Screenshot.h"

#include <engine/core/Input.h>
#include <engine/core/Log.h>

#include <GLES3/gl3.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <algorithm>
#include <stb/stb_image_write.h>
#include <system_error>
#include <vector>

namespace engine {

namespace {
constexpr const char* TAG = "Screenshot";
}

bool ReadScreenPixels(Texture& out) {
    const int width = Screen::Width(), height = Screen::Height();
    if (width <= 0 || height <= 0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    std::vector<Color32> pixels(static_cast<size_t>(width) * height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows start at the bottom, as the texture's do.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return false;
    if (out.Width() != width || out.Height() != height) out.Reinitialize(width, height);
    out.SetPixels(pixels);
    out.Apply();
    return true;
}

bool ReadScreenBlock(RectInt rect, Texture& block) {
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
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
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            block.SetPixel32(x0 - rect.x + x, y0 - rect.y + y, pixels[static_cast<size_t>(y) * width + x]);
    return true;
}

bool WritePng(const Texture& texture, const std::filesystem::path& path, std::string* error) {
    const int width = texture.Width(), height = texture.Height();
    const std::vector<Color32>& pixels = texture.Pixels();
    std::vector<Color32> flipped(pixels.size());
    for (int row = 0; row < height; ++row)
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(row) * width, width,
                    flipped.begin() + static_cast<ptrdiff_t>(height - 1 - row) * width);
    if (!stbi_write_png(path.string().c_str(), width, height, 4, flipped.data(), width * 4)) {
        if (error) *error = "cannot write '" + path.string() + "'";
        return false;
    }
    return true;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = folder / ("screenshot-" + std::to_string(n) + ".png");
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
}

bool SaveScreenshot(const std::filesystem::path& path) {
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

}  // namespace engine
