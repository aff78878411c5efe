// snubble-tool curve, preview and gallery: pictures for the people who tune the game.
//   curve A-B [--seed S] --out FILE.svg    the composition of days A to B as one SVG chart
//   preview DAY [--seed S] [--lang en|zh] [--size WxH] --out FILE.png
//                                           the first playable frame of that day's level, drawn offscreen
//   gallery DIR                             every skin, face state and target as PNGs, with DIR/index.html
// Each writes its file under a temporary name and renames it into place; on success it prints one line.

#include "CurveChart.h"
#include "DayPlan.h"
#include "ToolCommon.h"
#include "data/UserData.h"
#include "pictures/Gallery.h"
#include "pictures/Preview.h"

#include <engine/device/Device.h>
#include <engine/storage/PreferenceStore.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int MOST_PIXELS = 4096;  // a preview is at most this wide and tall

// Reads an unsigned decimal that fills the whole text. The first-digit test refuses "-5" even when
// T is signed, "12px" fails because parsing stops at the p, and a value too large for T sets the
// error code.
template <class T> std::optional<T> ParseWhole(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// "WxH", both from 16 to MOST_PIXELS.
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
    // Splits at the first x: "1280x720" gives 1280 and 720. In "12x34x5" the second part is
    // "34x5", which ParseWhole refuses, so further separators need no check here.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = ParseWhole<int>(text.substr(0, x));
    const std::optional<int> height = ParseWhole<int>(text.substr(x + 1));
    if (!width || !height || *width < 16 || *height < 16 || *width > MOST_PIXELS || *height > MOST_PIXELS)
        return std::nullopt;
    return std::pair{*width, *height};
}

// The options of a picture command: --name VALUE or --name=VALUE for each name it takes, the rest as
// positional arguments. False after one line on standard error.
struct Options {
    std::vector<std::string> positional;
    // Unset means the option was not given, while "--out=" stores an empty string. Callers that
    // need a real value test for both.
    std::optional<std::string> seed, lang, size, out;
};

// Matches each argument against the known flags and stores its value through a pointer to the
// chosen field. Values are not checked here; each command does that afterwards. A repeated option
// overwrites the earlier value.
bool ReadOptions(ToolContext& context, const std::string& usage, bool takesLang, Options& options) {
    for (size_t i = 0; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        std::optional<std::string>* slot = nullptr;
        std::string name;
        for (auto [flag, target] : {std::pair{"--seed", &options.seed}, std::pair{"--out", &options.out},
                                    std::pair{"--lang", &options.lang}, std::pair{"--size", &options.size}}) {
            // The fields' addresses identify the flags. For a command without language and size,
            // skipping them leaves slot null, so they are reported like an unknown option.
            if ((target == &options.lang || target == &options.size) && !takesLang) continue;
            const std::string f = flag;
            // The "=" in the prefix test matters: "--seed=7" matches --seed, but "--seeds" does
            // not.
            if (arg == f || arg.rfind(f + "=", 0) == 0) {
                slot = target;
                name = f;
            }
        }
        if (!slot) {
            // Only a double dash marks an unknown option. Something like "-5" goes on as a
            // positional argument and is refused later by the number or range parser.
            if (arg.rfind("--", 0) == 0) {
                BadInput(context, usage + ", not " + QuoteText(arg));
                return false;
            }
            options.positional.push_back(arg);
            continue;
        }
        // An exact match takes the next argument as its value, whatever it looks like, and ++i
        // keeps the loop from reading it again. Otherwise the value is what follows the "=".
        if (arg == name) {
            if (i + 1 >= context.args.size()) {
                BadInput(context, usage + ": " + name + " needs a value");
                return false;
            }
            *slot = context.args[++i];
        } else {
            *slot = arg.substr(name.size() + 1);
        }
    }
    return true;
}

std::optional<uint64_t> SeedOption(ToolContext& context, const std::string& usage, const Options& options,
                                   bool& bad) {
    // An empty result means either no --seed or an unreadable one, and bad is what separates them.
    // It is set on each call, so a caller need only look at it afterwards.
    bad = false;
    if (!options.seed) return std::nullopt;
    std::optional<uint64_t> seed = ParseWhole<uint64_t>(*options.seed);
    if (!seed) {
        BadInput(context, usage + ": --seed takes a whole number, not " + QuoteText(*options.seed));
        bad = true;
    }
    return seed;
}

// The output file can be made where it is to go: a probe next to it is created and removed again.
bool CanWrite(ToolContext& context, const std::filesystem::path& path) {
    // The filesystem calls take an error code so that a path that can't be examined does not
    // throw; the attempt to create the probe then decides.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        BadInput(context, "cannot write " + QuoteText(path.string()) + ": it is a folder");
        return false;
    }
    std::filesystem::path probe = path;
    // The probe sits in the target's own folder, because that is where the file must be creatable,
    // and an existing target stays untouched. The process id keeps runs at the same time from
    // sharing a name. The inner block closes the stream before the probe is removed.
    probe += ".part-" + std::to_string(getpid());
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out) {
            BadInput(context, "cannot write " + QuoteText(path.string()) + " (its folder is missing or read-only)");
            return false;
        }
    }
    std::filesystem::remove(probe, error);
    return true;
}

// A store of the player's progress in memory only, installed for the command: the picture commands never
// touch the player's data folder.
std::unique_ptr<engine::PreferenceStore> InstallProgressInMemory() {
    std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::Open(":memory:").store;
    // Install receives a raw pointer while ownership goes back to the caller, which must hold the
    // returned store for as long as progress is read or written. Init comes after Install so that
    // user data starts from this store.
    engine::Prefs::Install(store.get());
    UserData::Init();
    return store;
}

}  // namespace

int RunCurveCommand(ToolContext& context) {
    const std::string usage = "curve: expected A-B --out FILE.svg [--seed S], days from 1 to " +
                              std::to_string(MAX_DAY) + " with A <= B";
    Options options;
    if (!ReadOptions(context, usage, false, options)) return TOOL_BAD_INPUT;
    if (options.positional.size() != 1) return BadInput(context, usage);
    const std::optional<std::pair<int, int>> range = ParseRange(options.positional[0]);
    // ParseRange has its own bounds and accepts 0, so the limits for days are checked here; "0-5"
    // parses but is refused.
    if (!range || range->first < 1 || range->second > MAX_DAY)
        return BadInput(context, usage + ", not " + QuoteText(options.positional[0]));
    if (!options.out || options.out->empty()) return BadInput(context, usage + ": --out FILE.svg is missing");
    bool bad = false;
    // Without --seed the chart uses 0, so the same range draws the same tools on each run; day 5
    // is then drawn with seed 5. The flag is read only after this statement because SeedOption
    // sets it.
    const uint64_t seed = SeedOption(context, usage, options, bad).value_or(0);
    if (bad) return TOOL_BAD_INPUT;
    const std::filesystem::path out = *options.out;
    // Checked before planning, so an unwritable path is reported at once and not after composing
    // up to a million days.
    if (!CanWrite(context, out)) return TOOL_BAD_INPUT;

    // Held until the function returns, because PlanDays rewrites the progress in this store for
    // each day.
    const std::unique_ptr<engine::PreferenceStore> store = InstallProgressInMemory();
    if (!store) return BadInput(context, "no store in memory for the progress of each day");
    const std::vector<DayPlan> days = PlanDays(range->first, range->second, seed);
    const std::string svg = CurveSvg(days, seed);

    // Placed beside the target so the rename stays within one folder and file system. Until that
    // rename succeeds, an earlier chart of the same name stays as it was.
    std::filesystem::path temporary = out;
    temporary += ".part-" + std::to_string(getpid());
    std::error_code error;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << svg;
        // Closing before the test flushes the buffer, so a full disk shows up in the stream's
        // state. Left to the destructor, such a failure would go unnoticed and a cut-off file
        // would be renamed into place.
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, error);
            return BadInput(context, "cannot write " + QuoteText(out.string()));
        }
    }
    std::filesystem::rename(temporary, out, error);
    if (error) {
        // Reusing error overwrites the rename's code, which is fine because the branch is already
        // taken and the message does not use it.
        std::filesystem::remove(temporary, error);
        return BadInput(context, "cannot write " + QuoteText(out.string()));
    }
    context.out << "wrote " << out.string() << ": days " << range->first << " to " << range->second << ", "
                << svg.size() << " bytes\n";
    return TOOL_OK;
}

int RunPreviewCommand(ToolContext& context) {
    const std::string usage = "preview: expected DAY [--seed S] [--lang en|zh] [--size WxH] --out FILE.png, "
                              "DAY from 1 to " + std::to_string(MAX_DAY);
    Options options;
    if (!ReadOptions(context, usage, true, options)) return TOOL_BAD_INPUT;
    if (options.positional.size() != 1) return BadInput(context, usage);
    const std::optional<int> day = ParseWhole<int>(options.positional[0]);
    if (!day || *day < 1 || *day > MAX_DAY)
        return BadInput(context, usage + ", not " + QuoteText(options.positional[0]));
    if (!options.out || options.out->empty()) return BadInput(context, usage + ": --out FILE.png is missing");
    bool bad = false;
    pictures::PreviewRequest request;
    // Unlike the curve, a missing seed is passed on as unset and not turned into 0, leaving that
    // case to WritePreview.
    request.seed = SeedOption(context, usage, options, bad);
    if (bad) return TOOL_BAD_INPUT;
    if (options.size) {
        const std::optional<std::pair<int, int>> size = ParseSize(*options.size);
        if (!size)
            return BadInput(context, usage + ": --size takes WxH, each from 16 to " + std::to_string(MOST_PIXELS) +
                                         ", not " + QuoteText(*options.size));
        request.width = size->first;
        request.height = size->second;
    }
    if (options.lang) {
        if (*options.lang != "en" && *options.lang != "zh")
            return BadInput(context, usage + ": --lang takes en or zh, not " + QuoteText(*options.lang));
        // The override is process-wide state and not part of the request, so it has to be set
        // before the picture is drawn.
        engine::Device::SetLanguageOverride(engine::Device::ParseLanguageCode(*options.lang));
    }
    request.out = *options.out;
    if (!CanWrite(context, request.out)) return TOOL_BAD_INPUT;

    const std::unique_ptr<engine::PreferenceStore> store = InstallProgressInMemory();
    if (!store) return BadInput(context, "no store in memory for the day's progress");
    // The request is given no day, so the stored progress is what selects the level. This must
    // therefore come before WritePreview.
    StoreProgressAt(*day);
    const DayPlace place = PlaceOfDay(*day);
    const pictures::PreviewResult result = pictures::WritePreview(request);
    // Dropped before the status is examined, so a failed drawing gives up the override just as a
    // written one does.
    engine::Device::SetLanguageOverride(std::nullopt);
    // Failed means the drawing or writing went wrong and returns TOOL_FAILED; any status other
    // than these two is treated as a problem with the request and goes through BadInput.
    switch (result.status) {
    case pictures::PictureStatus::Written: break;
    case pictures::PictureStatus::Failed:
        context.err << "snubble-tool: preview: " << EscapeControls(result.error) << "\n";
        return TOOL_FAILED;
    default: return BadInput(context, "preview: " + EscapeControls(result.error));
    }
    // The index within the map counts from 0, so 1 is added for the reader: index 0 prints as
    // level 1. The map id is printed as stored.
    context.out << "wrote " << request.out.string() << ": day " << *day << " (map " << place.map << ", level "
                << place.index + 1 << "), " << result.width << " x " << result.height << "\n";
    return TOOL_OK;
}

int RunGalleryCommand(ToolContext& context) {
    const std::string usage = "gallery: expected DIR, the folder for the pictures and index.html";
    // An argument starting with "--" is refused, so a mistyped option does not become the name of
    // a folder full of pictures.
    if (context.args.size() != 1 || context.args[0].empty() || context.args[0].rfind("--", 0) == 0)
        return BadInput(context, usage);
    const std::filesystem::path folder = context.args[0];
    // No progress store is installed and no path is probed first, as the gallery does not depend
    // on a day; trouble with the folder comes back in the result's status.
    const pictures::GalleryResult result = pictures::WriteGallery(folder);
    switch (result.status) {
    case pictures::PictureStatus::Written: break;
    case pictures::PictureStatus::Failed:
        context.err << "snubble-tool: gallery: " << EscapeControls(result.error) << "\n";
        return TOOL_FAILED;
    default: return BadInput(context, "gallery: " + EscapeControls(result.error));
    }
    context.out << "wrote " << result.pictures.size() << " pictures and index.html to " << folder.string() << "\n";
    return TOOL_OK;
}
