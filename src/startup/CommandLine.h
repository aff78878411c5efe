#pragma once
// The options of the snubble program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct GameOptions {
    bool headless = false;                            // null renderer, silent audio
    std::optional<int64_t> frames;                    // stop after this many frames
    std::optional<uint64_t> seed;                     // repeatable random draws
    std::optional<std::filesystem::path> dataDir;     // where progress is kept
    std::optional<std::string> lang;                  // "en" or "zh", overriding the system language
    std::optional<int> autoplay;                      // levels the bot plays through the scripted pointer
    std::optional<std::filesystem::path> screenshot;  // PNG of the last frame when the run ends (window only)
    bool quitWhenInteractive = false;                 // stop after the first frame a level can be played
    bool help = false;
};

struct ParseResult {
    GameOptions options;
    bool ok = true;
    std::string error;  // one line, when not ok
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);  // args without the program name
std::string UsageText();
