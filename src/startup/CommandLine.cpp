/*
 * Turns the program's arguments into a ParseResult and supplies the help text. The arguments are
 * walked once from left to right, and each option writes its own field, so a repeated option keeps
 * its last value. The first bad argument ends the walk with an error message; the options read
 * before it stay in the returned result.
 */
#include "startup/CommandLine.h"

#include <charconv>

namespace {

// Succeeds only if the whole text is one number that fits T: from_chars stops at the first
// character it can't use, so "12x" leaves ptr short of end and fails. Leading spaces and a plus
// sign fail too.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        // Splits at the first '=' only, so "--data-dir=a=b" gives the value "a=b". The value must
        // be taken before arg is cut down to the name.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        // Taking the following argument advances i, so the loop doesn't read it again as an
        // option. It is taken even when it starts with a dash, which is how "--frames -5" reaches
        // the range check.
        auto next = [&](std::string& out) {
            if (hasInlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad argument later still gives an error.
            result.options.help = true;
        } else if (arg == "--headless") {
            result.options.headless = true;
        } else if (arg == "--frames") {
            int64_t n = 0;
            if (!next(value) || !ParseNumber(value, n) || n < 0)
                return fail("--frames needs a whole number >= 0");
            result.options.frames = n;
        } else if (arg == "--seed") {
            uint64_t s = 0;
            // No range check is needed here: for an unsigned type from_chars accepts no minus
            // sign.
            if (!next(value) || !ParseNumber(value, s)) return fail("--seed needs a whole number >= 0");
            result.options.seed = s;
        } else if (arg == "--data-dir") {
            if (!next(value) || value.empty()) return fail("--data-dir needs a folder");
            result.options.dataDir = std::filesystem::path(value);
        } else if (arg == "--lang") {
            if (!next(value) || (value != "en" && value != "zh")) return fail("--lang takes en or zh");
            result.options.lang = value;
        } else if (arg == "--autoplay") {
            int n = 0;
            if (!next(value) || !ParseNumber(value, n) || n < 1)
                return fail("--autoplay needs a whole number of levels >= 1");
            result.options.autoplay = n;
        } else if (arg == "--quit-when-interactive") {
            result.options.quitWhenInteractive = true;
        } else if (arg == "--screenshot") {
            if (!next(value) || value.empty()) return fail("--screenshot needs a file name");
            result.options.screenshot = std::filesystem::path(value);
        } else {
            // Quotes args[i], not arg, which may have lost its "=value" part.
            return fail("unknown option '" + args[i] + "' (see --help)");
        }
    }
    return result;
}

std::string UsageText() {
    return "Usage: snubble [options]\n"
           "  --headless        run without a window or sound (null renderer, silent audio)\n"
           "  --frames N        stop after N frames\n"
           "  --seed S          make every random draw repeatable\n"
           "  --data-dir D      keep progress and settings in folder D\n"
           "  --autoplay N      let a bot play N levels from the current progress, then stop\n"
           "  --screenshot P    write the last frame to the PNG file P when the run ends (with a window)\n"
           "  --quit-when-interactive  stop after the first frame in which a level can be played\n"
           "  --lang en|zh      play in English or simplified Chinese, whatever the system language\n"
           "  --help            show this text\n"
           "Stopped by SIGINT (Ctrl-C) or SIGTERM, the game exits with 128 + the signal (130, 143).\n";
}
