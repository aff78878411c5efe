#pragma once
// Text on the CPU: glyphs of the interface font rasterized into one shared atlas texture per pixel size
// (white glyphs, coverage in alpha, so vertex colours tint them), and the layout of a label's text in its
// rectangle: alignment, line breaks on "\n", word wrap at the rectangle's width, coloured and bold runs,
// inline sprites the height of a line. Without a font file, layout gives nothing and one line is logged.

#include <engine/math/Math.h>
#include <engine/render/Texture.h>
#include <engine/ui/Label.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/Sprite.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One textured rectangle of laid-out text, in the label's local space (y up).
struct TextQuad {
    Rect position;         // where it is drawn
    Rect uv;               // texture coordinates, origin bottom left
    Color color;           // the run's colour (inline sprites: white with the run's alpha)
    TexturePtr texture;    // a glyph atlas or an inline sprite's texture; null: a flat colour
    int spriteIndex = -1;  // the inline sprite drawn, or -1 for a glyph
};

// A label's text as last laid out for drawing and what it was laid out from. The label keeps it, so that a
// frame that changes none of these lays nothing out and allocates nothing.
struct TextLayoutCache {
    std::vector<TextQuad> quads;  // colours without the canvas groups' alpha
    std::string text;             // markup included
    Color color;
    Rect rect;
    float fontSize = 0;
    float pixelsPerUnit = 0;
    TextAlignment alignment = TextAlignment::Center;
    bool richText = false;
    std::vector<SpritePtr> sprites;
    uint64_t atlasGeneration = 0;  // the atlases' generation it was laid out in; 0: never laid out
};

// How a block of text is placed.
struct TextLayoutSettings {
    Rect rect;                                        // the label's rectangle, local space
    float fontSize = Label::DEFAULT_FONT_SIZE;        // local units; runs with their own size override it
    TextAlignment alignment = TextAlignment::Center;  // of the block and of each line within it
    float pixelsPerUnit = 1;                          // screen pixels per local unit: the raster size
    bool wrap = true;                                 // break lines at the rectangle's width
};

class TextRaster {
public:
    static constexpr const char* DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static constexpr int MAX_PIXEL_SIZE = 512;     // larger text is drawn scaled up
    static constexpr int ATLAS_WIDTH = 1024;       // the widest an atlas grows; then it grows in height
    static constexpr int MAX_ATLAS_HEIGHT = 4096;  // glyphs beyond a full atlas are not drawn

    // Starts loading the font library on a worker (the desktop loads it on first use): a start calls it
    // before it opens its window, so that the first label finds it loaded. The browser links it.
    static void LoadLibraryAhead();
    static bool IsAvailable();                  // the font file opened (tried once per path)
    static std::string FontPath();              // the file used: the override, else the default
    static void SetFontPath(std::string path);  // empty: back to the default; caches dropped
    static void Reset();                        // closes the font and drops every atlas

    static int PixelSize(float fontSize, float pixelsPerUnit);  // the raster size text of that size uses
    static TexturePtr Atlas(int pixelSize);  // the atlas of that size, made on first use; null without a font
    static float LineHeight(float fontSize,
                            float pixelsPerUnit);  // local units from line to line; 0: no font

    // The quads of runs laid out by settings, glyph quads in reading order; sprites index sprites.
    static std::vector<TextQuad> Layout(const std::vector<TextRun>& runs,
                                        const std::vector<SpritePtr>& sprites,
                                        const TextLayoutSettings& settings);
    // The same into quads (emptied first); its storage and the layout's own are kept for the next one.
    static void Layout(std::vector<TextQuad>& quads, const std::vector<TextRun>& runs,
                       const std::vector<SpritePtr>& sprites, const TextLayoutSettings& settings);
    static std::vector<TextQuad> LayoutLabel(const Label& label, float pixelsPerUnit);      // text, DrawColor
    static std::vector<TextQuad> LayoutLabel(const RichLabel& label, float pixelsPerUnit);  // runs, sprites

    // What a label draws, as LayoutLabel but with the canvas groups' alpha left out (the caller multiplies
    // it in), laid out again only when the label's text, colour, size, alignment, rectangle or raster size
    // changed, or a glyph atlas grew or the font changed since. Valid until the label's next layout.
    static const std::vector<TextQuad>& CachedLayout(const Label& label, float pixelsPerUnit);
    static const std::vector<TextQuad>& CachedLayout(const RichLabel& label, float pixelsPerUnit);
    static uint64_t LayoutCount();  // layouts made since the program started (cached ones not counted)
};

}  // namespace engine
