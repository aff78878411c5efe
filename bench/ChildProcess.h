#pragma once
// What the benchmarks that run a program as a child read of it from /proc.

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>

namespace bench {

// The peak resident size of a running process's current program, in KiB; 0 when it cannot be read.
inline long PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Whether the process already runs the program (its exec is done): before that it is still a copy of the
// benchmark, whose memory must not count as the program's.
inline bool Runs(pid_t pid, const std::filesystem::path& program) {
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && std::filesystem::equivalent(exe, program, error);
}

}  // namespace bench
