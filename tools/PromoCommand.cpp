// snubble-tool promo: the cross-promotion catalogue and cache.
//   promo check FILE   each line of a catalogue text, usable or skipped with the reason
//   promo cache        the cached files in the data folder's cross-promotion folder
//   promo demo DIR     a demonstration file host's content: a catalogue of three games and their videos

#include "ToolCommon.h"
#include "services/TavCrossPromotionHandler.h"
#include "support/VideoClipWriter.h"

#include <engine/net/WebClient.h>
#include <engine/storage/DataFolder.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/TextRaster.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 16ull << 20 is 16 * 1,048,576 = 16,777,216 bytes; a file of exactly that size still passes, as
// only a larger one is refused.
constexpr uint64_t MAX_CHECKED_FILE = 16ull << 20;  // a text larger than this is not a catalogue to read

// Reads the whole file, has Tav::CheckCatalogue judge it, then prints one line per result and a
// total. Skipped lines do not change the exit status: a catalogue with nothing usable still ends
// in TOOL_OK.
int Check(ToolContext& context, const std::string& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return BadInput(context, "no such file " + QuoteText(file));
    if (std::filesystem::file_size(file, error) > MAX_CHECKED_FILE)
        return BadInput(context, QuoteText(file) + " is larger than 16 MB");
    // Binary mode keeps line endings as stored, so text.size() below is the real byte count when
    // it is compared with the game's cap.
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<Tav::CatalogueLine> lines;
    {
        // The braces end the quiet object's life before the report is printed; lines is declared
        // outside them so that the results outlive it.
        QuietLog quiet;
        lines = Tav::CheckCatalogue(text);
    }
    int usable = 0;
    for (const Tav::CatalogueLine& line : lines) {
        context.out << "line " << line.lineNumber << ": ";
        if (line.usable) {
            ++usable;
            context.out << "usable: " << line.app.appName << " " << line.app.bundleID << " version "
                        << line.app.version << "\n";
        } else {
            context.out << "skipped (" << line.reason << "): " << EscapeControls(line.text) << "\n";
        }
    }
    // The game's cap is separate from MAX_CHECKED_FILE. A text over it still gets its full
    // line-by-line report, and only the summary mentions the refusal.
    const uint64_t cap = Tav::CrossPromotionInfo::Defaults().CROSSPROMOTION_MAX_CATALOGUE_BYTES;
    context.out << usable << " usable of " << lines.size() << " lines";
    if (text.size() > cap) context.out << "; the game refuses this text: it is over the " << cap << "-byte cap";
    context.out << "\n";
    return TOOL_OK;
}

// Lists the direct entries of the cache folder without descending into subfolders. A folder that
// does not exist counts as an empty cache, not as an error.
int Cache(ToolContext& context) {
    const std::filesystem::path data = engine::ResolveDataFolder(context.dataDir, "snubble");
    const std::filesystem::path folder = data / "crosspromotion";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        context.out << "no cached files (" << folder.string() << " does not exist)\n";
        return TOOL_OK;
    }
    std::vector<std::filesystem::directory_entry> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) entries.push_back(entry);
    // Directory iteration has no specified order; sorting by path makes the listing repeatable.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        context.out << EscapeControls(name);
        if (entry.is_regular_file(error)) context.out << "  " << entry.file_size(error) << " bytes";
        if (engine::WebClient::IsTemporaryName(name)) context.out << "  (an unfinished download)";
        context.out << "\n";
    }
    context.out << entries.size() << " files in " << folder.string() << "\n";
    return TOOL_OK;
}

// Paints name in white over the middle of an RGBA picture (rows from the bottom), in the interface font.
void DrawName(const std::string& name, int width, int height, std::vector<engine::Color32>& rgba) {
    engine::TextLayoutSettings settings;
    // The layout box is centred on the origin, so for 270 by 480 it starts at (-135, -240). The
    // loops below add half the width and height back to get pixel indices.
    settings.rect = {-width / 2.0f, -height / 2.0f, static_cast<float>(width), static_cast<float>(height)};
    // Longer names get smaller type: at width 270, five letters give 270 / 5 * 1.5 = 81 and six
    // give 67.5. The floor of 5 stops short names growing further and prevents a division by zero
    // for an empty one.
    settings.fontSize = static_cast<float>(width) / std::max<size_t>(name.size(), 5) * 1.5f;
    const std::vector<engine::TextQuad> quads =
        engine::TextRaster::Layout({engine::TextRun{name, engine::Color::White()}}, {}, settings);
    for (const engine::TextQuad& quad : quads) {
        if (!quad.texture) continue;
        const engine::Rect& p = quad.position;
        // Both loops are clamped to the picture, so a quad that hangs over an edge cannot write
        // outside rgba. A quad of zero width or height gives an empty range, so the divisions
        // below never see zero.
        for (int y = std::max(0, static_cast<int>(p.y + height / 2.0f));
             y < std::min(height, static_cast<int>(p.y + p.height + height / 2.0f)); ++y) {
            for (int x = std::max(0, static_cast<int>(p.x + width / 2.0f));
                 x < std::min(width, static_cast<int>(p.x + p.width + width / 2.0f)); ++x) {
                // The pixel's fraction across the quad picks the same fraction of its uv
                // rectangle. With p.x = -40, p.width = 80 and width 270, x = 135 gives 40 / 80,
                // the middle of the glyph's texture area.
                const float u = quad.uv.x + quad.uv.width * ((x - width / 2.0f - p.x) / p.width);
                const float v = quad.uv.y + quad.uv.height * ((y - height / 2.0f - p.y) / p.height);
                const float a = quad.texture->GetPixelBilinear(u, v).a;
                engine::Color32& c = rgba[static_cast<size_t>(y) * width + x];
                // Moves each channel towards 255 by the glyph's alpha: 214 at alpha 0.5 becomes
                // 234. The picture's own alpha is left as it was.
                c.r = static_cast<uint8_t>(c.r + (255 - c.r) * a);
                c.g = static_cast<uint8_t>(c.g + (255 - c.g) * a);
                c.b = static_cast<uint8_t>(c.b + (255 - c.b) * a);
            }
        }
    }
}

// Writes the clips first and applist.txt last. If a clip fails, the function returns before
// touching the catalogue, though clips already written stay in the folder.
int Demo(ToolContext& context, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Tests the error code because create_directories also returns false when the folder already
    // exists, which is fine here.
    if (error) return BadInput(context, "cannot make " + QuoteText(folder.string()) + ": " + error.message());
    struct Game {
        const char* name;
        const char* id;
        engine::Color32 from, to;
    };
    const Game games[] = {
        {"nosey", "com.velmora.nosey", {214, 74, 92, 255}, {246, 160, 90, 255}},
        {"earwax", "com.velmora.earwax", {52, 150, 120, 255}, {150, 210, 90, 255}},
        {"toothy", "com.velmora.toothy", {70, 96, 200, 255}, {150, 110, 220, 255}},
    };
    std::ostringstream catalogue;
    catalogue << "AppList\n{\n    // short name, package id, video version\n";
    // 60 frames at the 20 fps set below make a three-second clip.
    constexpr int W = 270, H = 480, FRAMES = 60;
    for (const Game& game : games) {
        // The name written here is also the stem of the .mp4 file below, so the two must stay the
        // same.
        catalogue << "    APP " << game.name << " " << game.id << " 1\n";
        testsupport::ClipRecipe recipe;
        recipe.width = W;
        recipe.height = H;
        recipe.fps = 20;
        recipe.frames = FRAMES;
        const std::string name = game.name;
        // Captures game and name by reference, which holds because WriteClip uses the recipe
        // within this same loop pass. The painter never resizes rgba, so it needs W * H pixels on
        // entry.
        recipe.paint = [&](int index, std::vector<engine::Color32>& rgba) {
            // The colour sweeps up the picture and back; a white ball bounces across it.
            const float t = static_cast<float>(index) / FRAMES;
            for (int y = 0; y < H; ++y) {
                // k stays between 0 and 1 and goes through one full cycle over the height and one
                // over the clip, so the last frame leads smoothly back into the first. In frame 0,
                // row 0 has k = 0.5, giving nosey a red of 230; row 120 has k = 1, giving 246.
                const float k = 0.5f + 0.5f * std::sin(6.2832f * (t + static_cast<float>(y) / H));
                const engine::Color32 c{static_cast<uint8_t>(game.from.r + (game.to.r - game.from.r) * k),
                                        static_cast<uint8_t>(game.from.g + (game.to.g - game.from.g) * k),
                                        static_cast<uint8_t>(game.from.b + (game.to.b - game.from.b) * k), 255};
                std::fill(rgba.begin() + static_cast<long>(y) * W, rgba.begin() + static_cast<long>(y + 1) * W, c);
            }
            // The ball's centre goes from about x = 54 to about 216 at mid-clip and back. Its
            // rows, 76 to 116, always lie inside the picture, so the loop below checks only x.
            const int bx = static_cast<int>(W * (0.2f + 0.6f * std::abs(std::sin(3.1416f * t))));
            const int by = H / 5;
            for (int y = by - 20; y <= by + 20; ++y)
                for (int x = bx - 20; x <= bx + 20; ++x)
                    if ((x - bx) * (x - bx) + (y - by) * (y - by) <= 400 && x >= 0 && x < W)
                        rgba[static_cast<size_t>(y) * W + x] = {255, 255, 255, 255};
            // Drawn last so that the name covers both the colour and the ball.
            DrawName(name, W, H, rgba);
        };
        const std::filesystem::path video = folder / (name + ".mp4");
        const testsupport::ClipResult made = testsupport::WriteClip(video.string(), recipe);
        if (!made.error.empty()) {
            context.err << "snubble-tool: could not write " << video.string() << ": " << made.error << "\n";
            return TOOL_FAILED;
        }
        context.out << "wrote " << video.string() << " (" << made.codec << ")\n";
    }
    catalogue << "}\n";
    // The temporary stream closes at the end of this statement, before the next line reports the
    // file.
    std::ofstream(folder / "applist.txt") << catalogue.str();
    context.out << "wrote " << (folder / "applist.txt").string() << "\n";
    return TOOL_OK;
}

}  // namespace

// Each action needs its exact number of words, so a missing or extra operand gets the same usage
// message as an unknown action.
int RunPromoCommand(ToolContext& context) {
    const std::vector<std::string>& args = context.args;
    if (args.size() == 2 && args[0] == "check") return Check(context, args[1]);
    if (args.size() == 1 && args[0] == "cache") return Cache(context);
    if (args.size() == 2 && args[0] == "demo") return Demo(context, args[1]);
    return BadInput(context, "promo needs: check FILE | cache | demo DIR");
}
