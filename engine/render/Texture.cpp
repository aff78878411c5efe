/*
 * Stores pixels in memory as rows of 8-bit colours, with wrapped and filtered reading, block
 * copies and painting of soft-coloured discs. Reads outside the texture go through the wrap mode,
 * while single-pixel writes outside it are dropped. ReadPixels takes its block from the active
 * render texture if there is one, and otherwise from the installed screen reader; both routes end
 * in CopyPixelsFrom. The active target and the screen reader are shared by the whole process.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Rounds half away from zero, as lround does, without its cost: painting converts every pixel. NaN reads
// as 0.
uint8_t ToByte(float channel) {
    if (!(channel > 0)) return 0;
    if (channel >= 1) return 255;
    // Adding 0.5 before the cast cuts off the fraction rounds to nearest: 0.5 becomes 127.5 + 0.5
    // = 128. The checks above keep the value within a byte's range, outside of which the cast is
    // undefined.
    return static_cast<uint8_t>(channel * 255.0f + 0.5f);
}

// A weak pointer, so being active does not keep a target alive. Once its last owner lets go,
// Active returns null and ReadPixels turns to the screen reader.
std::weak_ptr<RenderTexture> g_activeTarget;

Texture::ScreenReader& InstalledScreenReader() {
    static Texture::ScreenReader reader;
    return reader;
}

}  // namespace

Color32 Color32::FromColor(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color Color32::ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

Texture::Texture(std::string name, int width, int height, Color32 fill) : m_name(std::move(name)) {
    Reinitialize(width, height, fill);
}

Texture::Texture(std::string name, int width, int height, std::vector<Color32>&& pixels)
    : m_name(std::move(name)) {
    // At least one pixel per side, so that wrapping never divides by zero and pixel (0, 0) exists.
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    // A pixel list of the wrong length is dropped and the texture filled with the default colour,
    // which keeps the array equal to width times height as the indexing requires.
    if (pixels.size() == static_cast<size_t>(m_width) * static_cast<size_t>(m_height))
        m_pixels = std::move(pixels);
    else
        m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), Color32{});
}

void Texture::Reinitialize(int width, int height, Color32 fill) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), fill);
}

int Texture::WrapCoordinate(int i, int size) const {
    switch (m_wrapMode) {
    case TextureWrapMode::Clamp: return std::clamp(i, 0, size - 1);
    case TextureWrapMode::Mirror: {
        const int period = 2 * size;
        // The remainder of a negative number is negative or zero in C++, so the period is added
        // and the remainder taken again. With size 4 the period is 8: index 4 maps to 3, 5 to 2,
        // and -1 gives m = 7 and maps to 0, so edge pixels appear twice.
        const int m = ((i % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::Repeat: break;
    }
    return ((i % size) + size) % size;
}

Color32 Texture::GetPixel32(int x, int y) const {
    const int wx = WrapCoordinate(x, m_width), wy = WrapCoordinate(y, m_height);
    return m_pixels[static_cast<size_t>(wy) * m_width + wx];
}

void Texture::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[static_cast<size_t>(y) * m_width + x] = c;
}

Color Texture::GetPixelBilinear(float u, float v) const {
    if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    // Pixel centres sit at (i + 0.5) / size, so a coordinate between two centres mixes the pair.
    const float fx = u * m_width - 0.5f, fy = v * m_height - 0.5f;
    // floor goes down below zero too, where a cast would go towards it. At width 4, u = 0.5 gives
    // fx = 1.5, an even mix of pixels 1 and 2; u = 0 gives -0.5, an even mix of pixels -1 and 0.
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    // Coordinates far outside the texture are folded first so the integer conversion cannot overflow.
    const auto toIndex = [this](float f, int size) {
        // The range from -1 to size is wide enough, since beyond either end both neighbours clamp
        // to the same edge pixel.
        if (m_wrapMode == TextureWrapMode::Clamp) return static_cast<int>(math::Clamp(f, -1.0f, float(size)));
        // The divisor is a whole number of periods for both Repeat and Mirror, so folding does not
        // change which pixel is meant.
        return static_cast<int>(std::fmod(static_cast<double>(f), 2.0 * size * 1024.0));
    };
    const int x0 = toIndex(x0f, m_width), y0 = toIndex(y0f, m_height);
    const Color c00 = GetPixel(x0, y0), c10 = GetPixel(x0 + 1, y0);
    const Color c01 = GetPixel(x0, y0 + 1), c11 = GetPixel(x0 + 1, y0 + 1);
    const Color bottom = c00 + (c10 - c00) * tx;
    const Color top = c01 + (c11 - c01) * tx;
    return bottom + (top - bottom) * ty;
}

void Texture::SetPixels(const std::vector<Color32>& pixels) {
    if (pixels.size() != m_pixels.size()) return;
    m_pixels = pixels;
}

void Texture::Fill(Color32 c) { std::fill(m_pixels.begin(), m_pixels.end(), c); }

bool Texture::ReadPixels(RectInt source, int destX, int destY) {
    if (const RenderTexturePtr active = RenderTexture::Active())
        return CopyPixelsFrom(*active, source, destX, destY);
    const ScreenReader& reader = InstalledScreenReader();
    if (!reader || source.width <= 0 || source.height <= 0) return false;
    // The reader fills a temporary texture of the block's size, so the copy below starts at (0, 0)
    // in it rather than at the screen position.
    Texture block("ScreenBlock", source.width, source.height);
    if (!reader(source, block)) return false;
    return CopyPixelsFrom(block, {0, 0, source.width, source.height}, destX, destY);
}

void Texture::SetScreenReader(ScreenReader reader) { InstalledScreenReader() = std::move(reader); }

bool Texture::CopyPixelsFrom(const Texture& source, RectInt block, int destX, int destY) {
    if (&source == this) return false;
    // Clip the block to the source, then to this texture, moving the destination with the clipped edge.
    int sx = block.x, sy = block.y, w = block.width, h = block.height;
    // A block at x = -2 with width 5 and destX 0 becomes sx = 0, w = 3 and destX = 2, so each
    // remaining pixel still lands where it would have without clipping.
    if (sx < 0) {
        w += sx;
        destX -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        destY -= sy;
        sy = 0;
    }
    // Runs after the source clip because that clip can raise destX. A destX of -3 skips the first
    // three source columns.
    if (destX < 0) {
        w += destX;
        sx -= destX;
        destX = 0;
    }
    if (destY < 0) {
        h += destY;
        sy -= destY;
        destY = 0;
    }
    w = std::min({w, source.m_width - sx, m_width - destX});
    h = std::min({h, source.m_height - sy, m_height - destY});
    for (int row = 0; row < h; ++row) {
        const Color32* from = &source.m_pixels[static_cast<size_t>(sy + row) * source.m_width + sx];
        Color32* to = &m_pixels[static_cast<size_t>(destY + row) * m_width + destX];
        std::copy(from, from + w, to);
    }
    return true;
}

RenderTexture::RenderTexture(std::string name, int width, int height, int depthBits)
    : Texture(std::move(name), width, height), m_depthBits(depthBits) {
    // Sampling past an edge then repeats the border pixels instead of bringing in the opposite
    // side.
    SetWrapMode(TextureWrapMode::Clamp);
}

void RenderTexture::Clear(Color c) { Fill(Color32::FromColor(c)); }

void RenderTexture::DrawDisc(Vector2 centre, float radius, Color c) {
    // Written as a negation so that a NaN radius is refused as well.
    if (!(radius > 0)) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(centre.x - radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(centre.y - radius)));
    const int x1 = std::min(Width() - 1, static_cast<int>(std::ceil(centre.x + radius)));
    const int y1 = std::min(Height() - 1, static_cast<int>(std::ceil(centre.y + radius)));
    const float a = math::Clamp01(c.a);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // The centre is in pixel units and each pixel is judged by its middle. For a disc at
            // (2, 2) with radius 1, pixel (1, 1) has a squared distance of 0.5 and is painted,
            // while pixel (0, 1) has 2.5 and is not.
            const Vector2 d = Vector2{x + 0.5f, y + 0.5f} - centre;
            if (glm::dot(d, d) > radius * radius) continue;
            // Paint over what is there: the colours weighted by how much of each shows.
            const Color under = GetPixel(x, y);
            // Painting at alpha 0.5 over a pixel of alpha 0.5 gives a share of 0.25 and a final
            // alpha of 0.75, so the new colour counts for two thirds and the old for one third.
            const float underShare = under.a * (1 - a);
            const float alpha = a + underShare;
            // Both colours are fully transparent here, and the division below would be by zero.
            if (alpha <= 0) continue;
            Color over = (c * a + under * underShare) * (1 / alpha);
            over.a = alpha;
            SetPixel(x, y, over);
        }
    }
}

RenderTexturePtr RenderTexture::Active() { return g_activeTarget.lock(); }

void RenderTexture::SetActive(const RenderTexturePtr& target) { g_activeTarget = target; }

}  // namespace engine
