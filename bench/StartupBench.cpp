// Cold start of the game to its first interactive in-game frame, next to a bare SDL2 + OpenGL ES window
// that opens, clears and presents once, measured in the same run: wall time and peak resident size of
// each, and their ratios (goals: start ≤ 1.5 × the bare window, memory ≤ 2 ×). Both run offscreen when no
// display is set, so the numbers compare like with like.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The peak resident size of a running process's current program, in KiB; 0 when it cannot be read.
long PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Whether the process already runs the program (its exec is done): before that it is still a copy of this
// benchmark, whose memory must not count as the program's.
bool Runs(pid_t pid, const std::filesystem::path& program) {
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && std::filesystem::equivalent(exe, program, error);
}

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
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The kernel's own peak of a process survives exec, so it would count this benchmark's memory that
    // the child inherited at fork; the peak of the program's fresh address space is read from /proc
    // instead, every millisecond from its exec until it exits (the peak is reached long before the end).
    int status = 0;
    long peakKiB = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return run;
        if (Runs(pid, program)) peakKiB = std::max(peakKiB, PeakKiB(pid));
        usleep(1000);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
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
