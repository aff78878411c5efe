// snubble: the game. See --help for its options.

#include "GameApp.h"
#include "startup/CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

// Settles a bad command line or a help request before any game start-up; otherwise the run's
// result becomes the exit status.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseCommandLine(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "snubble: %s\n", parsed.error.c_str());
        // Differs from the 1 that RunGame returns for an unusable data folder.
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    return RunGame(parsed.options);
}
