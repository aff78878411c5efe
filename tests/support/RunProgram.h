#pragma once
// Runs one of the project's programs as a shell would and collects what it printed, plus a temporary folder.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace testsupport {

struct ProgramRun {
    int status = -1;     // exit status; -1 when it did not exit normally
    std::string output;  // standard output (and standard error when merged)
};

// Single-quotes one argument for the shell, so any text reaches the program as one argument.
inline std::string ShellQuote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The program with arguments already quoted where needed; mergeErrors sends standard error to the output too,
// otherwise it goes to errorFile when one is given.
inline ProgramRun RunProgram(const std::string& program, const std::string& args, bool mergeErrors = true,
                             const std::string& errorFile = "") {
    std::string command = program + " " + args;
    if (mergeErrors) {
        command += " 2>&1";
    } else if (!errorFile.empty()) {
        command += " 2>" + ShellQuote(errorFile);
    }
    ProgramRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "snubble-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
