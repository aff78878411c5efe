// Cold start of the game to its first interactive in-game frame, next to a bare SDL2 + OpenGL ES window
// that opens, clears and presents once, measured in the same run: wall time and peak resident size of
// each, and their ratios (goals: start ≤ 1.5 × the bare window, memory ≤ 2 ×). Both run offscreen when no
// display is set, so the numbers compare like with like.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Starts the program with its arguments, output discarded, and waits for it: time to exit and peak
// resident size.
ChildRun Run(const std::string& program, const std::vector<std::string>& args) {
    ChildRun run;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_ColdStartAgainstBareWindow(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("snubble-start-" + std::to_string(getpid()));
    double game = 0, bare = 0, gameMiB = 0, bareMiB = 0;
    int runs = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        const ChildRun bareRun = Run(BARE_WINDOW_PATH, {});
        const ChildRun gameRun = Run(SNUBBLE_BINARY_PATH, {"--quit-when-interactive", "--frames", "6000",
                                                           "--data-dir", folder.string()});
        if (!bareRun.ok || !gameRun.ok) {
            state.SkipWithError("a program failed to start (no GL context here?)");
            break;
        }
        state.SetIterationTime(gameRun.seconds);
        game += gameRun.seconds;
        bare += bareRun.seconds;
        gameMiB = std::max(gameMiB, gameRun.peakMiB);
        bareMiB = std::max(bareMiB, bareRun.peakMiB);
        ++runs;
    }
    std::filesystem::remove_all(folder);
    if (runs == 0) return;
    state.counters["game_s"] = game / runs;
    state.counters["bare_s"] = bare / runs;
    state.counters["start_ratio"] = bare > 0 ? game / bare : 0;
    state.counters["game_MiB"] = gameMiB;
    state.counters["bare_MiB"] = bareMiB;
    state.counters["memory_ratio"] = bareMiB > 0 ? gameMiB / bareMiB : 0;
}
BENCHMARK(BM_ColdStartAgainstBareWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
