// Cold start of the game to its first interactive in-game frame, paced as a player sees it, next to a bare
// SDL2 + OpenGL ES window that opens, clears and presents once, measured in the same run. The game's start
// holds its loading screen for a designed half second of game time; what counts is the rest, the time
// "beyond the hold". The goal: the game's start to its first interactive frame, beyond the hold, at most
// 1.5 × the bare window's start to its first frame on screen (each program says so on standard output the
// moment it is there): beyond_hold_ratio. The same for the whole runs, to each program's exit, teardown
// included: to_exit_ratio. Also: the teardown from the first interactive frame to the exit, and the peak
// resident size of each program (goal: ≤ 2 × the bare window). Figures are medians of paired runs. Both run
// offscreen when no display is set, so the numbers compare like with like.

#include "startup/LoadingGame.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::PeakKiB;
using bench::Runs;

struct ChildRun {
    bool ok = false;
    double seconds = 0;             // from the start to the exit
    double interactiveSeconds = 0;  // from the start to the first line on its standard output; 0: none
    double peakMiB = 0;
};

// A run is given this long before it counts as hung and is killed.
constexpr auto RUN_LIMIT = std::chrono::seconds(30);

// Starts the program with its arguments and waits for it: time to its first line of output, time to exit
// and peak resident size. Its standard error is discarded.
ChildRun Run(const std::string& program, const std::vector<std::string>& args) {
    ChildRun run;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(output[0]);
        close(output[1]);
        return run;
    }
    if (pid == 0) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(output[1]);
    // The kernel's own peak of a process survives exec, so it would count this benchmark's memory that
    // the child inherited at fork; the peak of the program's fresh address space is read from /proc
    // instead, every millisecond from its exec until it exits (the peak is reached long before the end).
    // The output is watched in between, so its first line is timed to the millisecond or better.
    int status = 0;
    long peakKiB = 0;
    bool outputOpen = true;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            close(output[0]);
            return run;
        }
        if (std::chrono::steady_clock::now() - start > RUN_LIMIT) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(output[0]);
            return run;
        }
        if (Runs(pid, program)) peakKiB = std::max(peakKiB, PeakKiB(pid));
        pollfd watch{output[0], POLLIN, 0};
        if (!outputOpen || poll(&watch, 1, 1) <= 0) {
            if (!outputOpen) usleep(1000);
            continue;
        }
        char buffer[256];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            outputOpen = false;
            continue;
        }
        if (run.interactiveSeconds == 0 && std::find(buffer, buffer + got, '\n') != buffer + got)
            run.interactiveSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    close(output[0]);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_ColdStartAgainstBareWindow(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("snubble-start-" + std::to_string(getpid()));
    std::vector<double> game, interactive, teardown, bare, bareFirstFrame;
    double gameMiB = 0, bareMiB = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        const ChildRun bareRun = Run(BARE_WINDOW_PATH, {});
        // No frame budget: the game paces itself at 60 frames a second, as it does for a player.
        const ChildRun gameRun =
            Run(SNUBBLE_BINARY_PATH, {"--quit-when-interactive", "--data-dir", folder.string()});
        if (!bareRun.ok || !gameRun.ok || gameRun.interactiveSeconds == 0 || bareRun.interactiveSeconds == 0) {
            state.SkipWithError("a program failed to start (no GL context here?)");
            break;
        }
        state.SetIterationTime(gameRun.seconds);
        game.push_back(gameRun.seconds);
        interactive.push_back(gameRun.interactiveSeconds);
        teardown.push_back(gameRun.seconds - gameRun.interactiveSeconds);
        bare.push_back(bareRun.seconds);
        bareFirstFrame.push_back(bareRun.interactiveSeconds);
        gameMiB = std::max(gameMiB, gameRun.peakMiB);
        bareMiB = std::max(bareMiB, bareRun.peakMiB);
    }
    std::filesystem::remove_all(folder);
    if (game.empty()) return;
    const double hold = LoadingGame::MIN_SHOW_TIME;
    const double gameSeconds = Median(game), bareSeconds = Median(bare);
    const double interactiveSeconds = Median(interactive), bareFirstFrameSeconds = Median(bareFirstFrame);
    state.counters["game_s"] = gameSeconds;               // start to exit
    state.counters["interactive_s"] = interactiveSeconds;  // start to the first interactive frame
    state.counters["teardown_s"] = Median(teardown);      // that frame to the exit
    state.counters["bare_s"] = bareSeconds;               // start to exit
    state.counters["bare_first_frame_s"] = bareFirstFrameSeconds;  // start to its frame on screen
    state.counters["beyond_hold_s"] = interactiveSeconds - hold;
    state.counters["beyond_hold_ratio"] =
        bareFirstFrameSeconds > 0 ? (interactiveSeconds - hold) / bareFirstFrameSeconds : 0;
    state.counters["to_exit_beyond_hold_s"] = gameSeconds - hold;
    state.counters["to_exit_ratio"] = bareSeconds > 0 ? (gameSeconds - hold) / bareSeconds : 0;
    state.counters["game_MiB"] = gameMiB;
    state.counters["bare_MiB"] = bareMiB;
    state.counters["memory_ratio"] = bareMiB > 0 ? gameMiB / bareMiB : 0;
}
BENCHMARK(BM_ColdStartAgainstBareWindow)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
