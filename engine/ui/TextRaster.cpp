#include "engine/ui/TextRaster.h"

#include <engine/core/AheadTask.h>
#include <engine/core/Log.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/RectTransform.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#ifndef __EMSCRIPTEN__
#include <engine/core/LoadedLibrary.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

constexpr const char* TAG = "TextRaster";
// An atlas starts small (most sizes draw a few dozen glyphs), widens up to TextRaster::ATLAS_WIDTH, then
// grows in height.
constexpr int ATLAS_START_WIDTH = 256;
constexpr int ATLAS_START_HEIGHT = 64;  // a shelf of the largest common sizes
constexpr int GLYPH_PADDING = 1;        // empty pixels around each glyph, so bilinear sampling stays inside
constexpr uint32_t REPLACEMENT = 0xFFFD;

#define FONT_FUNCTIONS(F)                                                                                    \
    F(TTF_CloseFont)                                                                                         \
    F(TTF_FontAscent)                                                                                        \
    F(TTF_FontDescent)                                                                                       \
    F(TTF_FontHeight)                                                                                        \
    F(TTF_FontLineSkip)                                                                                      \
    F(TTF_GlyphIsProvided32)                                                                                 \
    F(TTF_GlyphMetrics32)                                                                                    \
    F(TTF_Init)                                                                                              \
    F(TTF_OpenFontIndex)                                                                                     \
    F(TTF_OpenFontIndexRW)                                                                                   \
    F(TTF_Quit)                                                                                              \
    F(TTF_RenderGlyph32_Blended)                                                                             \
    F(TTF_SetFontSize)                                                                                       \
    F(TTF_SetFontStyle)                                                                                      \
    F(TTF_WasInit)

// SDL_ttf's functions, found when the font library is loaded. On the desktop it is loaded, not linked: with
// FreeType, HarfBuzz and GLib behind it, it cost every start a millisecond or two of library loading before
// the game's first line; now it loads on a worker while the window opens (LoadLibraryAhead) or at the first
// label, whichever comes first. The browser build links it into the page.
struct FontLibrary {
#define FONT_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    FONT_FUNCTIONS(FONT_FUNCTION_POINTER)
#undef FONT_FUNCTION_POINTER
};

FontLibrary g_fontLibrary;  // filled once, under g_fontLibraryOnce
std::once_flag g_fontLibraryOnce;
std::string g_fontLibraryFailure;  // why it could not be had; empty when it was (set under the once flag)

const FontLibrary& Ttf() { return g_fontLibrary; }

// Loads SDL_ttf once, from whichever thread asks first (the others wait for it); false when it cannot be
// had, with the reason.
bool LoadFontLibrary(std::string& error) {
    std::call_once(g_fontLibraryOnce, [] {
        FontLibrary found;
#ifdef __EMSCRIPTEN__
#define FONT_FUNCTION_LINKED(name) found.name = &::name;
        FONT_FUNCTIONS(FONT_FUNCTION_LINKED)
#undef FONT_FUNCTION_LINKED
#else
        // The file name of SDL_ttf 2 for SDL 2, whatever its minor version.
        void* library = OpenLibrary("libSDL2_ttf-2.0.so.0", "SDL_ttf", g_fontLibraryFailure);
#define FONT_FUNCTION_LOOKUP(name) \
    if (g_fontLibraryFailure.empty()) FindFunction(library, #name, found.name, "SDL_ttf lacks", g_fontLibraryFailure);
        FONT_FUNCTIONS(FONT_FUNCTION_LOOKUP)
#undef FONT_FUNCTION_LOOKUP
        if (!g_fontLibraryFailure.empty()) return;
#endif
        g_fontLibrary = found;
    });
    if (!g_fontLibraryFailure.empty()) error = g_fontLibraryFailure;
    return g_fontLibraryFailure.empty();
}

// A glyph in its atlas: the inked block and where it sits relative to the pen on the baseline (pixels).
struct Glyph {
    RectInt block;    // in the atlas, origin bottom left; empty for blank glyphs (spaces)
    int left = 0;     // ink's left edge right of the pen
    int top = 0;      // ink's top edge above the baseline
    int advance = 0;  // pen movement
};

// The glyphs of one pixel size and the atlas they are packed into, shelf by shelf from the bottom.
struct SizeAtlas {
    TexturePtr texture;
    std::unordered_map<uint64_t, Glyph> glyphs;  // key: code point, bit 32 set for bold
    int shelfX = GLYPH_PADDING;
    int shelfY = GLYPH_PADDING;
    int shelfHeight = 0;
    int ascent = 0;
    int descent = 0;  // below the baseline, positive
    int lineSkip = 0;
    bool dirty = false;
    bool fullLogged = false;
};

#ifndef __EMSCRIPTEN__
// The font file mapped into memory, read-only. FreeType reads a glyph's outline where it needs it: from a
// file that is a seek and a read for every glyph, tens of system calls for each new label; from the mapping
// it is a page the system brings in once (and shares with every other program that has the font open).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Unmap(); }

    bool Map(const std::string& path) {
        Unmap();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info {};
        // SDL reads memory of at most INT_MAX bytes; anything larger is no font.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= INT_MAX) {
            void* at = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                m_data = at;
                m_size = static_cast<size_t>(info.st_size);
            }
        }
        ::close(fd);  // the mapping stays without it
        return m_data != nullptr;
    }
    void Unmap() {
        if (m_data) ::munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }
    const void* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};
#endif

struct FontState {
    std::string overridePath;
    std::string openedPath;  // the path tried last
    bool tried = false;
    TTF_Font* font = nullptr;
#ifndef __EMSCRIPTEN__
    MappedFile file;  // what the font reads from, while it is open
#endif
    int currentSize = 0;
    int currentStyle = -1;
    std::map<int, SizeAtlas> atlases;
    uint64_t generation = 1;  // goes up when laid-out quads go stale: an atlas grew, the font closed
    uint64_t layouts = 0;     // layouts made

    ~FontState() { Close(); }

    void Close() {
        atlases.clear();
        ++generation;
        if (font) {
            Ttf().TTF_CloseFont(font);
            font = nullptr;
            Ttf().TTF_Quit();
        }
#ifndef __EMSCRIPTEN__
        file.Unmap();  // after the font that read from it
#endif
        tried = false;
        currentSize = 0;
        currentStyle = -1;
    }
};

FontState& State() {
    static FontState state;
    return state;
}

std::string ResolvePath() {
    const FontState& state = State();
    if (!state.overridePath.empty()) return state.overridePath;
    return TextRaster::DEFAULT_FONT_PATH;
}

TTF_Font* Font() {
    FontState& state = State();
    const std::string path = ResolvePath();
    if (state.tried && state.openedPath == path) return state.font;
    state.Close();
    state.tried = true;
    state.openedPath = path;
    if (std::string error; !LoadFontLibrary(error)) {
        Log::Warning(TAG, error + ": labels draw nothing");
        return nullptr;
    }
    if (Ttf().TTF_WasInit() == 0 && Ttf().TTF_Init() != 0) {
        Log::Warning(TAG,
                     std::string("font library did not start (") + TTF_GetError() + "): labels draw nothing");
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    // From the mapped file; a file that cannot be mapped is opened as a file.
    if (state.file.Map(path)) {
        if (SDL_RWops* stream = SDL_RWFromConstMem(state.file.Data(), static_cast<int>(state.file.Size())))
            state.font = Ttf().TTF_OpenFontIndexRW(stream, 1, 16, 0);  // the font closes the stream
        if (!state.font) state.file.Unmap();
    }
    if (!state.font) state.font = Ttf().TTF_OpenFontIndex(path.c_str(), 16, 0);
#else
    state.font = Ttf().TTF_OpenFontIndex(path.c_str(), 16, 0);
#endif
    if (!state.font) {
        Log::Warning(TAG, "no font at " + path + ": labels draw nothing");
        Ttf().TTF_Quit();
        return nullptr;
    }
    return state.font;
}

void UseSize(TTF_Font* font, int pixelSize, bool bold) {
    FontState& state = State();
    if (state.currentSize != pixelSize) {
        Ttf().TTF_SetFontSize(font, pixelSize);
        state.currentSize = pixelSize;
    }
    const int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    if (state.currentStyle != style) {
        Ttf().TTF_SetFontStyle(font, style);
        state.currentStyle = style;
    }
}

SizeAtlas* AtlasFor(int pixelSize) {
    TTF_Font* font = Font();
    if (!font) return nullptr;
    FontState& state = State();
    auto it = state.atlases.find(pixelSize);
    if (it != state.atlases.end()) return &it->second;
    SizeAtlas& atlas = state.atlases[pixelSize];
    atlas.texture = std::make_shared<Texture>("GlyphAtlas" + std::to_string(pixelSize), ATLAS_START_WIDTH,
                                              ATLAS_START_HEIGHT, Color32{255, 255, 255, 0});
    atlas.texture->SetWrapMode(TextureWrapMode::Clamp);
    UseSize(font, pixelSize, false);
    atlas.ascent = Ttf().TTF_FontAscent(font);
    atlas.descent = -Ttf().TTF_FontDescent(font);
    atlas.lineSkip = std::max(Ttf().TTF_FontLineSkip(font), atlas.ascent + atlas.descent);
    return &atlas;
}

// Doubles the atlas's width or height, its glyphs staying where they are.
void Grow(SizeAtlas& atlas, int width, int height) {
    Texture& texture = *atlas.texture;
    const Texture old = texture;
    texture.Reinitialize(width, height, Color32{255, 255, 255, 0});
    texture.CopyPixelsFrom(old, RectInt{0, 0, old.Width(), old.Height()}, 0, 0);
    atlas.dirty = true;
    ++State().generation;  // texture coordinates taken against the old size are off now
}

// A place for a w × h block, growing the atlas when its shelves are used up; false when it cannot grow.
bool Reserve(SizeAtlas& atlas, int w, int h, RectInt& block) {
    Texture& texture = *atlas.texture;
    // The shelf in use gets longer while the atlas may widen; after that a new shelf starts.
    while (atlas.shelfX + w + GLYPH_PADDING > texture.Width() && texture.Width() < TextRaster::ATLAS_WIDTH)
        Grow(atlas, std::min(texture.Width() * 2, TextRaster::ATLAS_WIDTH), texture.Height());
    if (atlas.shelfX + w + GLYPH_PADDING > texture.Width()) {
        atlas.shelfY += atlas.shelfHeight + GLYPH_PADDING;
        atlas.shelfX = GLYPH_PADDING;
        atlas.shelfHeight = 0;
    }
    if (w + 2 * GLYPH_PADDING > texture.Width()) return false;
    while (atlas.shelfY + h + GLYPH_PADDING > texture.Height()) {
        if (texture.Height() * 2 > TextRaster::MAX_ATLAS_HEIGHT) return false;
        Grow(atlas, texture.Width(), texture.Height() * 2);
    }
    block = RectInt{atlas.shelfX, atlas.shelfY, w, h};
    atlas.shelfX += w + GLYPH_PADDING;
    atlas.shelfHeight = std::max(atlas.shelfHeight, h);
    return true;
}

// Renders one glyph and copies its inked block into the atlas.
Glyph Rasterize(TTF_Font* font, SizeAtlas& atlas, int pixelSize, uint32_t codePoint, bool bold) {
    Glyph glyph;
    UseSize(font, pixelSize, bold);
    if (!Ttf().TTF_GlyphIsProvided32(font, codePoint))
        codePoint = Ttf().TTF_GlyphIsProvided32(font, REPLACEMENT) ? REPLACEMENT : '?';
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (Ttf().TTF_GlyphMetrics32(font, codePoint, &minX, &maxX, &minY, &maxY, &advance) != 0) return glyph;
    glyph.advance = advance;
    SDL_Surface* rendered = Ttf().TTF_RenderGlyph32_Blended(font, codePoint, SDL_Color{255, 255, 255, 255});
    if (!rendered) return glyph;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) return glyph;
    SDL_LockSurface(surface);
    const auto alphaAt = [surface](int x, int y) {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
    };
    int inkLeft = surface->w, inkRight = -1, inkTop = surface->h, inkBottom = -1;  // rows from the top
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            if (alphaAt(x, y) == 0) continue;
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
        }
    }
    const int w = inkRight - inkLeft + 1, h = inkBottom - inkTop + 1;
    RectInt block;
    if (inkRight >= 0 && Reserve(atlas, w, h, block)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t alpha = alphaAt(inkLeft + x, inkTop + y);
                atlas.texture->SetPixel32(block.x + x, block.y + h - 1 - y, Color32{255, 255, 255, alpha});
            }
        }
        glyph.block = block;
        // The rendered cell is one line tall with the baseline at the ascent; its left edge is the pen,
        // moved left for a glyph that reaches behind it.
        const int baselineRow =
            surface->h == Ttf().TTF_FontHeight(font) ? Ttf().TTF_FontAscent(font) : inkTop + maxY;
        glyph.top = baselineRow - inkTop;
        glyph.left = std::min(0, minX) + inkLeft;
        atlas.dirty = true;
    } else if (inkRight >= 0 && !atlas.fullLogged) {
        atlas.fullLogged = true;
        Log::Warning(TAG, "glyph atlas of size " + std::to_string(pixelSize) +
                              " is full: new glyphs are not drawn");
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return glyph;
}

const Glyph& GlyphOf(SizeAtlas& atlas, int pixelSize, uint32_t codePoint, bool bold) {
    const uint64_t key = codePoint | (bold ? (uint64_t{1} << 32) : 0);
    auto it = atlas.glyphs.find(key);
    if (it != atlas.glyphs.end()) return it->second;
    return atlas.glyphs.emplace(key, Rasterize(Font(), atlas, pixelSize, codePoint, bold)).first->second;
}

// The next code point of text at i, moving i past it; malformed bytes read as one replacement character.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
    const auto byte = [&text](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra = 0;
    uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return REPLACEMENT;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return REPLACEMENT;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT;
    return cp;
}

// Scripts written without spaces (Chinese, Japanese, Korean): a line may break before or after any of them.
bool BreaksAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// One laid-out piece before lines are placed: a glyph, a space, an inline sprite or a line break.
struct Item {
    enum class Kind { Glyph, Space, Sprite, Break } kind = Kind::Glyph;
    bool breakAfter = false;  // a line may end right after this item
    float advance = 0;        // local units
    float ascent = 0;         // the line height it needs above and below the baseline, local units
    float descent = 0;
    float lineSkip = 0;
    Rect quad;      // relative to the pen on the baseline
    RectInt block;  // glyphs: the atlas block
    SizeAtlas* atlas = nullptr;
    int spriteIndex = -1;
    Color color;
};

struct Line {
    size_t begin = 0, end = 0;
    float width = 0;  // trailing spaces left out
    float ascent = 0, descent = 0, lineSkip = 0;
};

float HorizontalFactor(TextAlignment a) {
    switch (a) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft: return 0;
    case TextAlignment::Top:
    case TextAlignment::Center:
    case TextAlignment::Bottom: return 0.5f;
    default: return 1;
    }
}

float VerticalFactor(TextAlignment a) {  // 0 top, 0.5 middle, 1 bottom
    switch (a) {
    case TextAlignment::TopLeft:
    case TextAlignment::Top:
    case TextAlignment::TopRight: return 0;
    case TextAlignment::Left:
    case TextAlignment::Center:
    case TextAlignment::Right: return 0.5f;
    default: return 1;
    }
}

void MeasureLine(const std::vector<Item>& items, Line& line, const SizeAtlas& base, float ppu) {
    line.ascent = base.ascent / ppu;
    line.descent = base.descent / ppu;
    line.lineSkip = base.lineSkip / ppu;
    float x = 0;
    line.width = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
        const Item& item = items[i];
        x += item.advance;
        if (item.kind != Item::Kind::Space) line.width = x;
        line.ascent = std::max(line.ascent, item.ascent);
        line.descent = std::max(line.descent, item.descent);
        line.lineSkip = std::max(line.lineSkip, item.lineSkip);
    }
}

// Greedy lines: a line ends at "\n", or before the item that would overflow, at the last place it may.
void BreakLines(const std::vector<Item>& items, float maxWidth, bool wrap, std::vector<Line>& lines) {
    lines.clear();
    const bool wraps = wrap && maxWidth > 0;
    size_t start = 0;
    size_t lastBreak = 0;  // the first item of the next line when breaking at the last opportunity; 0: none
    float x = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.kind == Item::Kind::Break) {
            lines.push_back(Line{start, i});
            start = i + 1;
            lastBreak = 0;
            x = 0;
            continue;
        }
        if (wraps && item.kind != Item::Kind::Space && i > start && x + item.advance > maxWidth + 1e-3f) {
            const size_t cut = lastBreak > start ? lastBreak : i;
            size_t end = cut;
            while (end > start && items[end - 1].kind == Item::Kind::Space) --end;
            lines.push_back(Line{start, end});
            start = cut;
            while (start < i && items[start].kind == Item::Kind::Space) ++start;
            lastBreak = 0;
            x = 0;
            for (size_t k = start; k < i; ++k) {
                x += items[k].advance;
                if (items[k].breakAfter) lastBreak = k + 1;
            }
        }
        x += item.advance;
        if (item.breakAfter) lastBreak = i + 1;
    }
    lines.push_back(Line{start, items.size()});
}

// What a layout works in, kept from one layout to the next.
struct LayoutScratch {
    std::vector<Item> items;
    std::vector<Line> lines;
    std::vector<TextRun> runs;
};

LayoutScratch& Scratch() {
    static LayoutScratch scratch;
    return scratch;
}

// Whether the cache holds what the label's settings lay out now; the layout key is taken over when not.
bool StillValid(TextLayoutCache& cache, const std::string& text, Color color, bool richText,
                const std::vector<SpritePtr>& sprites, const TextLayoutSettings& settings) {
    const uint64_t generation = State().generation;
    if (cache.atlasGeneration == generation && cache.text == text && cache.color == color &&
        cache.richText == richText && cache.sprites == sprites && cache.rect == settings.rect &&
        cache.fontSize == settings.fontSize && cache.pixelsPerUnit == settings.pixelsPerUnit &&
        cache.alignment == settings.alignment) {
        return true;
    }
    cache.text.assign(text);
    cache.color = color;
    cache.richText = richText;
    if (cache.sprites != sprites) cache.sprites = sprites;
    cache.rect = settings.rect;
    cache.fontSize = settings.fontSize;
    cache.pixelsPerUnit = settings.pixelsPerUnit;
    cache.alignment = settings.alignment;
    return false;
}

const std::vector<TextQuad>& NothingToDraw() {
    static const std::vector<TextQuad> none;
    return none;
}

}  // namespace

void TextRaster::LoadLibraryAhead() {
#ifndef __EMSCRIPTEN__
    static AheadTask loader;  // without a thread, the first label loads it
    loader.StartOnce([] {
        std::string error;
        LoadFontLibrary(error);  // a failure is reported at the first label
    });
#endif
}

bool TextRaster::IsAvailable() { return Font() != nullptr; }

std::string TextRaster::FontPath() { return ResolvePath(); }

void TextRaster::SetFontPath(std::string path) {
    FontState& state = State();
    state.Close();
    state.overridePath = std::move(path);
}

void TextRaster::Reset() { State().Close(); }

int TextRaster::PixelSize(float fontSize, float pixelsPerUnit) {
    const float pixels = fontSize * pixelsPerUnit;
    if (!(pixels >= 1)) return 1;
    return std::min(static_cast<int>(std::lround(pixels)), MAX_PIXEL_SIZE);
}

TexturePtr TextRaster::Atlas(int pixelSize) {
    SizeAtlas* atlas = AtlasFor(std::clamp(pixelSize, 1, MAX_PIXEL_SIZE));
    return atlas ? atlas->texture : nullptr;
}

float TextRaster::LineHeight(float fontSize, float pixelsPerUnit) {
    const int pixelSize = PixelSize(fontSize, pixelsPerUnit);
    const SizeAtlas* atlas = AtlasFor(pixelSize);
    return atlas ? atlas->lineSkip * (fontSize / static_cast<float>(pixelSize)) : 0;
}

std::vector<TextQuad> TextRaster::Layout(const std::vector<TextRun>& runs,
                                         const std::vector<SpritePtr>& sprites,
                                         const TextLayoutSettings& settings) {
    std::vector<TextQuad> quads;
    Layout(quads, runs, sprites, settings);
    return quads;
}

void TextRaster::Layout(std::vector<TextQuad>& quads, const std::vector<TextRun>& runs,
                        const std::vector<SpritePtr>& sprites, const TextLayoutSettings& settings) {
    quads.clear();
    ++State().layouts;
    if (!(settings.fontSize > 0) || !(settings.pixelsPerUnit > 0)) return;
    const int basePixels = PixelSize(settings.fontSize, settings.pixelsPerUnit);
    SizeAtlas* base = AtlasFor(basePixels);
    if (!base) return;
    // Local units per atlas pixel at a pixel size, for a font size: text keeps its size when the raster
    // size was rounded or capped.
    const auto unitsPerPixel = [](float fontSize, int pixelSize) {
        return fontSize / static_cast<float>(pixelSize);
    };
    const float basePpu = 1.0f / unitsPerPixel(settings.fontSize, basePixels);

    std::vector<Item>& items = Scratch().items;
    items.clear();
    for (const TextRun& run : runs) {
        const float size = run.size > 0 ? run.size : settings.fontSize;
        const int pixels = PixelSize(size, settings.pixelsPerUnit);
        SizeAtlas* atlas = AtlasFor(pixels);
        const float unit = unitsPerPixel(size, pixels);
        const float ascent = atlas->ascent * unit, descent = atlas->descent * unit;
        const float lineSkip = atlas->lineSkip * unit;
        if (run.spriteIndex >= 0) {
            const bool known =
                static_cast<size_t>(run.spriteIndex) < sprites.size() && sprites[run.spriteIndex];
            if (!known) continue;
            const Sprite& sprite = *sprites[run.spriteIndex];
            const Rect r = sprite.GetRect();
            const float height = ascent + descent;
            const float width = r.width > 0 && r.height > 0 ? height * r.width / r.height : height;
            Item item;
            item.kind = Item::Kind::Sprite;
            item.advance = width;
            item.ascent = ascent;
            item.descent = descent;
            item.lineSkip = lineSkip;
            item.quad = Rect{0, -descent, width, height};
            item.spriteIndex = run.spriteIndex;
            item.color = Color{1, 1, 1, run.color.a};
            items.push_back(item);
            continue;
        }
        size_t i = 0;
        while (i < run.text.size()) {
            uint32_t cp = NextCodePoint(run.text, i);
            Item item;
            item.color = run.color;
            item.ascent = ascent;
            item.descent = descent;
            item.lineSkip = lineSkip;
            if (cp == '\n') {
                item.kind = Item::Kind::Break;
                items.push_back(item);
                continue;
            }
            if (cp == '\r') continue;
            if (cp == '\t') cp = ' ';
            const Glyph& glyph = GlyphOf(*atlas, pixels, cp, run.bold);
            item.advance = glyph.advance * unit;
            if (cp == ' ' || cp == 0x3000) {
                item.kind = Item::Kind::Space;
                item.breakAfter = true;
            } else {
                item.breakAfter = BreaksAnywhere(cp);
                if (BreaksAnywhere(cp) && !items.empty()) items.back().breakAfter = true;
                item.block = glyph.block;
                item.atlas = atlas;
                item.quad = Rect{glyph.left * unit, (glyph.top - glyph.block.height) * unit,
                                 glyph.block.width * unit, glyph.block.height * unit};
            }
            items.push_back(item);
        }
    }

    std::vector<Line>& lines = Scratch().lines;
    BreakLines(items, settings.rect.width, settings.wrap, lines);
    float total = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        MeasureLine(items, lines[k], *base, basePpu);
        total += k + 1 < lines.size() ? lines[k].lineSkip : lines[k].ascent + lines[k].descent;
    }
    const Rect& rect = settings.rect;
    float top = rect.y + rect.height - (rect.height - total) * VerticalFactor(settings.alignment);
    const float hFactor = HorizontalFactor(settings.alignment);
    for (const Line& line : lines) {
        const float baseline = top - line.ascent;
        float pen = rect.x + (rect.width - line.width) * hFactor;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items[i];
            const Rect position{pen + item.quad.x, baseline + item.quad.y, item.quad.width, item.quad.height};
            pen += item.advance;
            if (item.kind == Item::Kind::Sprite) {
                const Sprite& sprite = *sprites[item.spriteIndex];
                quads.push_back(
                    TextQuad{position, sprite.UvRect(), item.color, sprite.GetTexture(), item.spriteIndex});
            } else if (item.kind == Item::Kind::Glyph && item.atlas && item.block.width > 0) {
                // Coordinates are taken once every glyph is in, in case an atlas grew meanwhile.
                const Rect uv{static_cast<float>(item.block.x), static_cast<float>(item.block.y),
                              static_cast<float>(item.block.width), static_cast<float>(item.block.height)};
                quads.push_back(TextQuad{position, uv, item.color, item.atlas->texture, -1});
            }
        }
        top -= line.lineSkip;
    }
    for (TextQuad& quad : quads) {
        if (quad.spriteIndex >= 0) continue;
        const float w = static_cast<float>(quad.texture->Width()),
                    h = static_cast<float>(quad.texture->Height());
        quad.uv = Rect{quad.uv.x / w, quad.uv.y / h, quad.uv.width / w, quad.uv.height / h};
    }
    for (auto& [size, atlas] : State().atlases) {
        if (!atlas.dirty) continue;
        atlas.texture->Apply();
        atlas.dirty = false;
    }
}

std::vector<TextQuad> TextRaster::LayoutLabel(const Label& label, float pixelsPerUnit) {
    const RectTransform* rect = label.GetRectTransform();
    if (!rect || label.GetText().empty()) return {};
    TextLayoutSettings settings;
    settings.rect = rect->GetRect();
    settings.fontSize = label.GetFontSize();
    settings.alignment = label.GetAlignment();
    settings.pixelsPerUnit = pixelsPerUnit;
    return Layout({TextRun{label.GetText(), label.DrawColor()}}, {}, settings);
}

std::vector<TextQuad> TextRaster::LayoutLabel(const RichLabel& label, float pixelsPerUnit) {
    const RectTransform* rect = label.GetRectTransform();
    if (!rect) return {};
    std::vector<TextRun> runs = label.Runs();
    const float groupAlpha = CanvasGroup::EffectiveAlpha(label.Object());
    for (TextRun& run : runs) run.color.a *= groupAlpha;
    TextLayoutSettings settings;
    settings.rect = rect->GetRect();
    settings.fontSize = label.GetFontSize();
    settings.alignment = label.GetAlignment();
    settings.pixelsPerUnit = pixelsPerUnit;
    return Layout(runs, label.Sprites(), settings);
}

const std::vector<TextQuad>& TextRaster::CachedLayout(const Label& label, float pixelsPerUnit) {
    const RectTransform* rect = label.GetRectTransform();
    if (!rect || label.GetText().empty()) return NothingToDraw();
    if (!label.m_layout) label.m_layout = std::make_unique<TextLayoutCache>();
    TextLayoutCache& cache = *label.m_layout;
    TextLayoutSettings settings;
    settings.rect = rect->GetRect();
    settings.fontSize = label.GetFontSize();
    settings.alignment = label.GetAlignment();
    settings.pixelsPerUnit = pixelsPerUnit;
    const Color color = label.GetColor();
    if (StillValid(cache, label.GetText(), color, false, {}, settings)) return cache.quads;
    std::vector<TextRun>& runs = Scratch().runs;
    runs.resize(1);
    runs[0].text.assign(label.GetText());  // into the kept string: no allocation once it is long enough
    runs[0].color = color;
    Layout(cache.quads, runs, {}, settings);
    cache.atlasGeneration = State().generation;  // after the layout: it may have grown an atlas itself
    return cache.quads;
}

const std::vector<TextQuad>& TextRaster::CachedLayout(const RichLabel& label, float pixelsPerUnit) {
    const RectTransform* rect = label.GetRectTransform();
    if (!rect) return NothingToDraw();
    if (!label.m_layout) label.m_layout = std::make_unique<TextLayoutCache>();
    TextLayoutCache& cache = *label.m_layout;
    TextLayoutSettings settings;
    settings.rect = rect->GetRect();
    settings.fontSize = label.GetFontSize();
    settings.alignment = label.GetAlignment();
    settings.pixelsPerUnit = pixelsPerUnit;
    if (StillValid(cache, label.GetText(), label.GetColor(), label.IsRichText(), label.Sprites(), settings))
        return cache.quads;
    Layout(cache.quads, label.Runs(), label.Sprites(), settings);
    cache.atlasGeneration = State().generation;
    return cache.quads;
}

uint64_t TextRaster::LayoutCount() { return State().layouts; }

}  // namespace engine
