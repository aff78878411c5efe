#pragma once
// Runs a program through the shell with its standard output on a pseudo-terminal, as when a person runs it in
// a terminal window, and collects the bytes the terminal was sent.

#include "data/TavSaver.h"
#include "support/RunProgram.h"

#include <array>
#include <cerrno>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

// Standard output goes to the terminal in raw mode (no "\r" added before "\n"); standard error is dropped.
inline ProgramRun RunOnTerminal(const std::string& program, const std::string& args) {
    ProgramRun result;
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return result;
    const std::string command = program + " " + args + " 2>/dev/null";
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    if (child < 0) {
        close(master);
        return result;
    }
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = read(master, buffer.data(), buffer.size());
        if (n > 0) {
            result.output.append(buffer.data(), static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program and everything it started have closed the terminal
        }
    }
    close(master);
    int rawStatus = 0;
    while (waitpid(child, &rawStatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
    return result;
}

// True when the bytes hold nothing a terminal acts on but line ends: well-formed UTF-8 with no C0 control
// other than "\n", no DEL and no C1 control (U+0080 to U+009F).
inline bool SafeForTerminal(const std::string& bytes) {
    if (!IsValidUtf8(bytes)) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto code = static_cast<unsigned char>(bytes[i]);
        if ((code < 0x20 && code != '\n') || code == 0x7F) return false;
        if (code == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

}  // namespace testsupport
