// Windowed play held to a few frames ahead of the rasteriser: the game's peak resident size over 600 frames
// of the bot's play in an offscreen window, as it runs and with the renderer's classic path (no bound on the
// frames queued ahead), next to a bare SDL2 + OpenGL ES window in the same run (goal: ≤ 2 × the bare
// window's).

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::PeakKiB;
using bench::Runs;

// Runs the program offscreen with its arguments and one more environment setting, output discarded: its
// peak resident size in MiB, or a negative number when it could not run or crashed. The kernel's own peak
// would count the memory the child inherited from this benchmark, so the program's is read from /proc
// every millisecond from its exec on.
double PeakMiB(const std::string& program, const std::vector<std::string>& args,
               const char* setting = nullptr) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (setting) putenv(const_cast<char*>(setting));
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    long peak = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (Runs(pid, program)) peak = std::max(peak, PeakKiB(pid));
        usleep(1000);
    }
    // The bot stopped by the frame budget says so with its "stopped" status (4); anything else is a fault.
    const bool ran = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 4);
    return ran ? static_cast<double>(peak) / 1024.0 : -1;
}

void BM_WindowedPlayMemoryAgainstBareWindow(benchmark::State& state) {
    static char classicPath[] = "SNUBBLE_CLASSIC_RENDERER=1";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("snubble-pacing-" + std::to_string(getpid()));
    const std::vector<std::string> play = {"--autoplay", "3", "--frames",   "600",
                                           "--seed",     "1", "--data-dir", folder.string()};
    double game = 0, classic = 0, bare = 0;
    for (auto _ : state) {
        const double bareRun = PeakMiB(BARE_WINDOW_PATH, {});
        std::filesystem::remove_all(folder);
        const double gameRun = PeakMiB(SNUBBLE_BINARY_PATH, play);
        std::filesystem::remove_all(folder);
        const double classicRun = PeakMiB(SNUBBLE_BINARY_PATH, play, classicPath);
        if (bareRun < 0 || gameRun < 0 || classicRun < 0) {
            state.SkipWithError("a program failed (no GL context here?)");
            break;
        }
        // The highest of the runs: a peak is what the machine must have.
        game = std::max(game, gameRun);
        classic = std::max(classic, classicRun);
        bare = std::max(bare, bareRun);
    }
    std::filesystem::remove_all(folder);
    if (bare <= 0) return;
    state.counters["game_MiB"] = game;
    state.counters["classic_MiB"] = classic;
    state.counters["bare_MiB"] = bare;
    state.counters["memory_ratio"] = game / bare;
    state.counters["classic_memory_ratio"] = classic / bare;
}
BENCHMARK(BM_WindowedPlayMemoryAgainstBareWindow)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
