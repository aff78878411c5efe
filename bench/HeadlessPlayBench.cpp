// The headless game as the bot plays it: `snubble --headless --autoplay` for a fixed number of frames on a
// fresh data folder, every level, page and scene change included. The time is the process' CPU time (user
// and system) per frame, read from the finished child, so other work on the machine counts little.
// SNUBBLE_BENCH_GAME names another build of the game to measure, for a side-by-side comparison.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int PLAY_FRAMES = 12000;  // about 25 levels with their pages

// Runs the headless bot for PLAY_FRAMES frames; the CPU seconds it used, or a negative value on failure.
double PlayHeadless() {
    std::string folder = (std::filesystem::temp_directory_path() / "snubble-play-XXXXXX").string();
    if (!mkdtemp(folder.data())) return -1;
    const std::string frames = std::to_string(PLAY_FRAMES);
    const char* other = std::getenv("SNUBBLE_BENCH_GAME");
    const char* game = other && *other ? other : SNUBBLE_BINARY_PATH;
    const pid_t pid = fork();
    if (pid == 0) {
        const char* const argv[] = {game, "--headless", "--autoplay", "100000", "--frames",
                                    frames.c_str(), "--seed", "1", "--data-dir", folder.c_str(), nullptr};
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    double seconds = -1;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
        WEXITSTATUS(status) != 126 && WEXITSTATUS(status) != 127) {
        seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return seconds;
}

void BM_HeadlessAutoplayFrame(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        const double seconds = PlayHeadless();
        if (seconds < 0) {
            state.SkipWithError("the headless game could not be run");
            return;
        }
        state.SetIterationTime(seconds / PLAY_FRAMES);
        total += seconds;
    }
    state.counters["cpu_us_per_frame"] =
        benchmark::Counter(total * 1e6 / PLAY_FRAMES, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HeadlessAutoplayFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
