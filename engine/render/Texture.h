#pragma once
// Textures as data: RGBA8 pixels kept on the CPU, with the sampling settings a renderer uploads with them.
// Render textures are textures that can be drawn into and read back; both are shared through shared_ptr.

#include <engine/math/Math.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One pixel with 8-bit channels.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    friend constexpr bool operator==(Color32, Color32) = default;
    static Color32 FromColor(Color c);  // channels clamped to [0, 1] and rounded
    Color ToColor() const;              // channels divided by 255
};

// A rectangle of whole pixels: the bottom-left pixel and the size.
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class TextureWrapMode { Repeat, Clamp, Mirror };  // how coordinates outside [0, 1] are read
enum class FilterMode { Point, Bilinear, Trilinear };  // how the renderer samples between pixels

class Texture {
public:
    Texture(std::string name, int width, int height, Color32 fill = {});  // sizes below 1 become 1
    // Takes the pixels (rows from the bottom) as they are when there are width × height of them, without a
    // copy; otherwise every pixel is transparent black, as SetPixels would leave them.
    Texture(std::string name, int width, int height, std::vector<Color32>&& pixels);
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;
    virtual ~Texture() = default;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Reinitialize(int width, int height, Color32 fill = {});  // new size, every pixel set to fill

    TextureWrapMode WrapMode() const { return m_wrapMode; }
    void SetWrapMode(TextureWrapMode mode) { m_wrapMode = mode; }
    FilterMode Filter() const { return m_filterMode; }
    void SetFilter(FilterMode mode) { m_filterMode = mode; }

    Color32 GetPixel32(int x, int y) const;  // x, y wrapped or clamped by the wrap mode
    Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
    void SetPixel32(int x, int y, Color32 c);  // pixels outside the texture are ignored
    void SetPixel(int x, int y, Color c) { SetPixel32(x, y, Color32::FromColor(c)); }
    Color GetPixelBilinear(float u, float v) const;  // u, v in [0, 1] across the texture, alpha included
    const std::vector<Color32>& Pixels() const { return m_pixels; }  // rows from the bottom, left to right
    void SetPixels(const std::vector<Color32>& pixels);  // ignored unless it holds width × height pixels
    void Fill(Color32 c);

    // Copies a block of the active render texture, or of the screen's drawn frame when none is active,
    // into this one at (destX, destY); parts outside either are left out. Nothing is copied, and false
    // returned, when there is neither a render texture nor a screen to read (headless).
    bool ReadPixels(RectInt source, int destX, int destY);
    bool CopyPixelsFrom(const Texture& source, RectInt block, int destX, int destY);  // the same, any source

    // Fills block, a texture of the block's size, with the screen's pixels of that rectangle; false when the
    // screen cannot be read. The renderer that draws the screen installs one; empty: no screen.
    using ScreenReader = std::function<bool(RectInt rect, Texture& block)>;
    static void SetScreenReader(ScreenReader reader);

    void Apply() { ++m_version; }                   // the CPU pixels are final: the renderer re-uploads
    uint64_t Version() const { return m_version; }  // changes with every Apply

private:
    int WrapCoordinate(int i, int size) const;

    std::string m_name;
    int m_width = 1;
    int m_height = 1;
    TextureWrapMode m_wrapMode = TextureWrapMode::Repeat;
    FilterMode m_filterMode = FilterMode::Bilinear;
    std::vector<Color32> m_pixels;
    uint64_t m_version = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

// A texture that is a render target. Headless, drawing happens on its CPU pixels directly.
class RenderTexture : public Texture {
public:
    RenderTexture(std::string name, int width, int height, int depthBits = 0);  // cleared to transparent

    int DepthBits() const { return m_depthBits; }
    void Clear(Color c);                                   // every pixel, as a camera's clear would
    void DrawDisc(Vector2 centre, float radius, Color c);  // pixel units; blended over what is there

    static std::shared_ptr<RenderTexture> Active();  // the current render target; null: the screen
    static void SetActive(const std::shared_ptr<RenderTexture>& target);

private:
    int m_depthBits = 0;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace engine
