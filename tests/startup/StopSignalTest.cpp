// SIGINT and SIGTERM stop a running snubble soon, at any moment of the run, and it exits as a shell expects
// of a process ended by that signal: 128 + its number.

#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Generous bounds: these check that the game stops at all, not how fast.
constexpr std::chrono::seconds START_WAIT{60};
constexpr std::chrono::seconds STOP_WAIT{10};

// The snubble program running as a child, its standard output and error read as they come.
class RunningGame {
public:
    explicit RunningGame(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv = {SNUBBLE_BINARY_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
    }
    ~RunningGame() {
        if (m_pid > 0 && m_status < 0) {
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (m_out >= 0) close(m_out);
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    bool Started() const { return m_pid > 0 && m_out >= 0; }
    const std::string& Output() const { return m_output; }
    void Signal(int signal) const { kill(m_pid, signal); }

    // Reads on until the condition holds on what was read so far; false when the time ran out first or the
    // program ended.
    template <typename Condition> bool WaitFor(Condition condition, std::chrono::seconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (!condition(m_output)) {
            if (Clock::now() >= end || !ReadSome(100)) return condition(m_output);
        }
        return true;
    }

    // Waits for the program to end: its status as a shell reports it (128 + the signal when one ended it),
    // or -1 when it still ran at the limit.
    int WaitForExit(std::chrono::seconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (Clock::now() < end) {
            ReadSome(100);
            int raw = 0;
            const pid_t done = waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid) {
                while (ReadSome(0)) {
                }
                m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return m_status;
            }
        }
        return -1;
    }

private:
    // Reads what is waiting, up to timeoutMs for something to come; false at the end of the output.
    bool ReadSome(int timeoutMs) {
        if (m_out < 0) return false;
        pollfd fd{m_out, POLLIN, 0};
        const int ready = poll(&fd, 1, timeoutMs);
        if (ready <= 0) return ready == 0 || errno == EINTR;
        char buffer[4096];
        const ssize_t got = read(m_out, buffer, sizeof buffer);
        if (got <= 0) {
            close(m_out);
            m_out = -1;
            return false;
        }
        m_output.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = -1;
    std::string m_output;
};

std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const size_t start = trimmed.rfind('\n');
    return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

}  // namespace

TEST(SnubbleProgram, SigintAndSigtermStopTheGameSoonAtAnyMomentWithTheShellsStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* waitFor;  // the output seen before the signal; "" sends it once the store file exists
        int signal;
        const char* lastLine;  // the start of the last line printed, or "" when the run prints nothing
    };
    const Case cases[] = {
        {"SIGTERM while the bot plays",
         {"--headless", "--autoplay", "100000"},
         "\nlevel ",
         SIGTERM,
         "autoplay: stopped by SIGTERM after "},
        {"SIGINT while the bot plays",
         {"--headless", "--autoplay", "100000"},
         "\nlevel ",
         SIGINT,
         "autoplay: stopped by SIGINT after "},
        {"SIGTERM while the bot's run starts up",
         {"--headless", "--autoplay", "100000"},
         "",
         SIGTERM,
         "autoplay: stopped by SIGTERM after "},
        {"SIGTERM to a headless run that keeps real time", {"--headless"}, "", SIGTERM, ""},
        {"SIGINT to a headless run that keeps real time", {"--headless"}, "", SIGINT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seed", "1", "--data-dir", dir.Path().string()});
        RunningGame game(args);
        ASSERT_TRUE(game.Started());
        const std::filesystem::path store = dir.Path() / "prefs.db";
        const bool ready =
            *c.waitFor ? game.WaitFor(
                             [&](const std::string& out) { return out.find(c.waitFor) != std::string::npos; },
                             START_WAIT)
                       : game.WaitFor([&](const std::string&) { return std::filesystem::exists(store); },
                                      START_WAIT);
        ASSERT_TRUE(ready) << game.Output();
        game.Signal(c.signal);
        EXPECT_EQ(game.WaitForExit(STOP_WAIT), 128 + c.signal) << game.Output();
        if (*c.lastLine) {
            EXPECT_EQ(LastLine(game.Output()).rfind(c.lastLine, 0), 0u) << game.Output();
        } else {
            EXPECT_EQ(game.Output(), "");
        }
    }
}

// While another program holds the store, the game waits for it a few seconds; a stop ends that wait at once
// and leaves the store as it was.
TEST(SnubbleProgram, AStopEndsTheWaitForAStoreHeldByAnotherProgram) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "prefs.db";
    engine::PreferenceStore::Open(file).store->SetInt("LAST_LEVEL", 29);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    RunningGame game({"--headless", "--frames", "5", "--data-dir", dir.Path().string()});
    ASSERT_TRUE(game.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it is waiting for the lock by now
    const auto sent = std::chrono::steady_clock::now();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.WaitForExit(STOP_WAIT), 128 + SIGTERM) << game.Output();
    // The store's own wait is five seconds; the stop must not sit it out.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(4)) << game.Output();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(engine::PreferenceStore::Open(file).store->GetInt("LAST_LEVEL"), 29);
}
