// The event outbox: what Log keeps, the bounds and the dropped count, removing what a collector took, a
// damaged file moved aside, and every acknowledged event surviving the process being killed.

#include "support/Checks.h"
#include "support/RunProgram.h"

#include <engine/storage/EventOutbox.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::EventOutbox;

namespace {

class EventOutboxTest : public ::testing::Test {
protected:
    fs::path File() const { return m_dir.Path() / "events.db"; }
    // For a file that is expected to be sound: having it moved aside fails the test. The result
    // can still be null after a failed check, so a caller tests it before use where that matters.
    std::unique_ptr<EventOutbox> Open(EventOutbox::Options options = {}) {
        if (options.version.empty()) options.version = "1.2.3";
        EventOutbox::OpenResult opened = EventOutbox::Open(File(), options);
        EXPECT_TRUE(opened.outbox) << opened.error;
        EXPECT_FALSE(opened.recovered) << opened.error;
        return std::move(opened.outbox);
    }
    // Counts the main file of each set moved aside: "events.db.corrupt-1" counts, its "-wal" and
    // "-shm" companions do not, so one recovery adds one.
    int Asides() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            if (const std::string name = entry.path().filename().string();
                name.rfind("events.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                ++count;
        return count;
    }

    // Each test gets a folder of its own, so File() does not exist until the test makes it.
    testsupport::TempDir m_dir;
    testsupport::LogCapture m_log{engine::LogLevel::Info};
};

// "e<i>": the name of the writer's and these tests' i-th event.
std::string EventName(int i) {
    std::string name = "e";
    name += std::to_string(i);
    return name;
}

// 32 lowercase hex digits, which is 128 bits; capitals and an empty text fail.
bool IsHex32(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

TEST_F(EventOutboxTest, AnEventIsKeptWithEveryFieldAndSurvivesReopening) {
    const auto before = std::chrono::system_clock::now();
    // Declared outside the block, because the block's end closes the first outbox and the events
    // are then read back through a second one.
    std::string session;
    {
        std::unique_ptr<EventOutbox> outbox = Open();
        ASSERT_TRUE(outbox);
        session = outbox->Session();
        ASSERT_TRUE(outbox->Log("social", "fb_mobile_level_achieved", {{"fb_level", "12"}, {"fb_success", "1"}}));
        ASSERT_TRUE(outbox->Log("analytics", "Level 12"));
        // A quote, a newline, UTF-8 bytes and a backslash would come back changed if a value were
        // put into SQL or JSON without escaping.
        ASSERT_TRUE(outbox->Log("analytics", "quote \"\n\xE5\xA4\xA9", {{"k\"ey", "v\\al"}}));
    }
    std::unique_ptr<EventOutbox> outbox = Open();
    ASSERT_TRUE(outbox);
    EXPECT_NE(outbox->Session(), session) << "every run has a session of its own";
    const std::vector<engine::OutboxEvent> events = outbox->Oldest(10);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(outbox->Count(), 3);
    EXPECT_EQ(events[0].channel, "social");
    EXPECT_EQ(events[0].name, "fb_mobile_level_achieved");
    // Compared as parsed JSON, so the order of the keys and the spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(events[0].parameters),
              (nlohmann::json{{"fb_level", "12"}, {"fb_success", "1"}}));
    // An event logged without parameters still holds a valid, empty JSON object.
    EXPECT_EQ(events[1].parameters, "{}");
    EXPECT_EQ(events[2].name, "quote \"\n\xE5\xA4\xA9");
    EXPECT_EQ(nlohmann::json::parse(events[2].parameters)["k\"ey"], "v\\al");
    std::set<std::string> ids;
    for (const engine::OutboxEvent& e : events) {
        EXPECT_TRUE(IsHex32(e.id)) << e.id;
        // The events keep the session that logged them, not that of the outbox reading them now.
        EXPECT_EQ(e.session, session);
        EXPECT_EQ(e.version, "1.2.3");
        const auto at = std::chrono::system_clock::time_point(std::chrono::nanoseconds(e.timeUnixNano));
        // One second of slack below, none above: a time later than now would be wrong.
        EXPECT_GE(at, before - std::chrono::seconds(1));
        EXPECT_LE(at, std::chrono::system_clock::now());
        ids.insert(e.id);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_LT(events[0].seq, events[1].seq);
    EXPECT_EQ(outbox->Oldest(10, "analytics").size(), 2u);
    EXPECT_EQ(outbox->Oldest(1)[0].name, "fb_mobile_level_achieved");
}

TEST_F(EventOutboxTest, RandomIdsDoNotRepeat) {
    std::set<std::string> ids;
    for (int i = 0; i < 10000; ++i) ids.insert(EventOutbox::RandomId());
    EXPECT_EQ(ids.size(), 10000u);
    // Every hex digit turns up in every position: the bits come from a random source, not a counter.
    for (size_t position = 0; position < 32; ++position) {
        // With 10000 ids each digit is expected 625 times in a position; the chance that one is
        // missing is about (15/16)^10000, which is practically zero.
        std::set<char> digits;
        for (const std::string& id : ids) digits.insert(id[position]);
        EXPECT_EQ(digits.size(), 16u) << position;
    }
}

// Past either bound the oldest go, counted; the count is kept across runs and forgotten once reported.
TEST_F(EventOutboxTest, PastItsBoundTheOldestGoAndAreCounted) {
    struct Case {
        const char* what;
        size_t maxEvents;
        uint64_t maxBytes;
    };
    // In the second case the 0 is a marker: the byte bound is worked out below from the size of
    // one event, and 1000 events are far more than the test logs.
    const Case cases[] = {{"events", 5, 1u << 20}, {"bytes", 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(File());
        EventOutbox::Options options;
        options.maxEvents = c.maxEvents;
        options.maxBytes = c.maxBytes;
        int64_t oneEvent = 0;
        {
            std::unique_ptr<EventOutbox> probe = Open();
            probe->Log("analytics", "e0");
            oneEvent = probe->Bytes();
            // Empties the file again, so that the probe's event is not among the eight logged
            // next.
            probe->Clear();
        }
        // Room for five and a half events. If one took 100 bytes the bound would be 550: five make
        // 500 and fit, a sixth makes 600 and pushes the oldest out. This relies on the names e0 to
        // e7 being equally long.
        if (c.maxBytes == 0) options.maxBytes = static_cast<uint64_t>(oneEvent * 5 + oneEvent / 2);
        {
            std::unique_ptr<EventOutbox> outbox = Open(options);
            for (int i = 0; i < 8; ++i) ASSERT_TRUE(outbox->Log("analytics", EventName(i)));
            EXPECT_EQ(outbox->Count(), 5);
            EXPECT_EQ(outbox->Dropped(), 3);
            EXPECT_LE(outbox->Bytes(), static_cast<int64_t>(options.maxBytes));
        }
        // The block above closed the first outbox, so the count of three has to come from the
        // file.
        std::unique_ptr<EventOutbox> outbox = Open(options);
        const std::vector<engine::OutboxEvent> kept = outbox->Oldest(100);
        ASSERT_EQ(kept.size(), 5u);
        EXPECT_EQ(kept.front().name, "e3");
        EXPECT_EQ(kept.back().name, "e7");
        EXPECT_EQ(outbox->Dropped(), 3);
        EXPECT_EQ(outbox->GetStats().dropped, 3);
        outbox->Log("analytics", "e8");  // drops one more while the batch that reports three is on its way
        EXPECT_EQ(outbox->Dropped(), 4);
        // Takes off only the three that were reported: 4 - 3 = 1, so the drop that came in between
        // is still there for the next report.
        ASSERT_TRUE(outbox->ForgetDropped(3));
        EXPECT_EQ(outbox->Dropped(), 1);
    }
}

TEST_F(EventOutboxTest, RemovingABatchLeavesWhatWasLoggedAfterItAndClearEmptiesAll) {
    std::unique_ptr<EventOutbox> outbox = Open();
    // Odd numbers go to "social" and even ones to "analytics". After e0 to e3 are removed,
    // analytics holds e4 and "late", and social holds e5.
    for (int i = 0; i < 6; ++i) outbox->Log(i % 2 ? "social" : "analytics", EventName(i));
    const std::vector<engine::OutboxEvent> batch = outbox->Oldest(4);
    outbox->Log("analytics", "late");
    // Both ends of the range are included. "late" was logged after the batch was read and has a
    // higher seq, so it stays.
    ASSERT_TRUE(outbox->Remove(batch.front().seq, batch.back().seq));
    std::vector<std::string> left;
    for (const engine::OutboxEvent& e : outbox->Oldest(100)) left.push_back(e.name);
    EXPECT_EQ(left, (std::vector<std::string>{"e4", "e5", "late"}));
    EXPECT_EQ(outbox->Count(), 3);

    const EventOutbox::Stats stats = outbox->GetStats();
    EXPECT_EQ(stats.count, 3);
    ASSERT_EQ(stats.channels.size(), 2u);
    EXPECT_EQ(stats.channels[0].channel, "analytics");
    EXPECT_EQ(stats.channels[0].count, 2);
    EXPECT_EQ(stats.channels[1].count, 1);
    EXPECT_EQ(stats.pendingBytes, outbox->Bytes());
    EXPECT_GT(stats.oldestUnixNano, 0);

    const uint64_t generation = outbox->Generation();
    ASSERT_TRUE(outbox->Clear());
    // Clear changes the generation, which lets a holder of older sequence numbers notice that the
    // outbox was emptied.
    EXPECT_NE(outbox->Generation(), generation);
    EXPECT_EQ(outbox->Count(), 0);
    EXPECT_EQ(outbox->Bytes(), 0);
    EXPECT_TRUE(outbox->Oldest(100).empty());
}

// Whatever is wrong with the file, it is moved aside with its log and a fresh, working outbox replaces it;
// the maintenance tool's way of opening only reports it.
TEST_F(EventOutboxTest, ADamagedFileIsMovedAsideAndAFreshOutboxStarts) {
    // Each damage function starts with an empty folder and makes the bad file itself.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    // The first file is no database at all; the next two are valid SQLite files, one whose events
    // table has other columns and one without that table; the last is a real outbox with part of
    // its content overwritten.
    const Case cases[] = {
        {"junk bytes", [](const fs::path& file) { std::ofstream(file, std::ios::binary) << std::string(5000, 'x'); }},
        {"another table layout",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE events(a, b)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a stranger's database",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE photos(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a page overwritten",
         [](const fs::path& file) {
             {
                 EventOutbox::OpenResult opened = EventOutbox::Open(file, {});
                 // 300 names of 200 letters are 60000 bytes, so the file reaches well past the
                 // part overwritten below.
                 for (int i = 0; i < 300; ++i) opened.outbox->Log("analytics", std::string(200, 'n'));
             }
             std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
             // Leaves the first 4096 bytes alone, SQLite's header among them, so the file still
             // looks like a database and the damage lies further in.
             bytes.seekp(4096);
             bytes << std::string(3000, '\xA5');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also takes away what the last case moved aside, since Asides() is expected to start from
        // 0.
        for (const auto& entry : fs::directory_iterator(m_dir.Path())) fs::remove(entry.path());
        c.damage(File());

        EventOutbox::Options toolWay;
        toolWay.moveAsideDamaged = false;
        toolWay.readOnly = true;
        // Has to come before the normal open, which moves the file away and would leave nothing
        // damaged to report.
        EventOutbox::OpenResult looked = EventOutbox::Open(File(), toolWay);
        EXPECT_FALSE(looked.outbox);
        EXPECT_NE(looked.error.find("damaged"), std::string::npos) << looked.error;
        EXPECT_EQ(Asides(), 0);

        // Drops earlier messages, so that the one warning counted below comes from the recovery.
        m_log.Clear();
        EventOutbox::OpenResult opened = EventOutbox::Open(File(), {});
        ASSERT_TRUE(opened.outbox) << opened.error;
        EXPECT_TRUE(opened.recovered);
        EXPECT_EQ(Asides(), 1);
        EXPECT_TRUE(fs::exists(opened.movedAsidePath));
        EXPECT_EQ(m_log.Warnings().size(), 1u);
        EXPECT_EQ(opened.outbox->Count(), 0);
        EXPECT_TRUE(opened.outbox->Log("analytics", "after"));
        EXPECT_EQ(opened.outbox->Oldest(5).size(), 1u);
    }
}

TEST_F(EventOutboxTest, ReadOnlyLooksWithoutMakingAnythingAndRefusesToLog) {
    EventOutbox::Options readOnly;
    readOnly.readOnly = true;
    // A missing file is an error when read-only, not a reason to create one.
    EXPECT_FALSE(EventOutbox::Open(File(), readOnly).outbox);
    EXPECT_FALSE(fs::exists(File()));
    // The temporary outbox is closed at the end of this statement, before the read-only one opens
    // the file.
    Open()->Log("analytics", "one");
    EventOutbox::OpenResult opened = EventOutbox::Open(File(), readOnly);
    ASSERT_TRUE(opened.outbox) << opened.error;
    EXPECT_EQ(opened.outbox->Oldest(5).size(), 1u);
    EXPECT_FALSE(opened.outbox->Log("analytics", "two"));
    EXPECT_FALSE(opened.outbox->Clear());
    // Still one event: neither the refused Log nor the refused Clear changed the file.
    EXPECT_EQ(Open()->Count(), 1);
}

namespace {

// One run of the writer: the last index it acknowledged, and anything odd it did.
struct WriterRun {
    int lastAck = -1;
    std::string problem;
};

// Starts the writer from index `first` and kills it `delay` after its first acknowledgement (after its start
// when `fromStart`, which may land while it opens the outbox); acknowledgements still in the pipe count.
WriterRun RunWriterUntilKilled(const fs::path& file, int first, std::chrono::microseconds delay, bool fromStart) {
    WriterRun run;
    // One below `first` means that nothing has been acknowledged yet.
    run.lastAck = first - 1;
    int fds[2];
    // O_CLOEXEC closes the child's own copies of the pipe at execv; the copy that dup2 puts on
    // standard output does not carry the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return {first - 1, "pipe failed"};
    // The arguments are built before the fork, so that the child has nothing left to do but
    // redirect its output and call execv, which wants writable char pointers.
    std::string program = OUTBOX_WRITER_PATH;
    std::string path = file.string();
    std::string start = std::to_string(first);
    char* const argv[] = {program.data(), path.data(), start.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv);
        // _exit skips the exit handlers and the output buffers copied from the test process, which
        // would otherwise be run and written twice.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the pipe and the loop
    // below would hang after the kill.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return {first - 1, "fork failed"};
    }
    auto killAt = std::chrono::steady_clock::now() + (fromStart ? delay : std::chrono::hours(1));
    bool killed = false;
    std::string pending;
    char buffer[4096];
    for (;;) {
        if (!killed) {
            // Reads what arrives until the moment comes; then the kill, and the rest up to the pipe's end.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
            pollfd watch{fds[0], POLLIN, 0};
            // Times are cut to whole milliseconds, so 2500 us becomes a wait of 2 ms, and anything
            // under 1 ms left means kill now. A poll result of 0 means the time ran out with
            // nothing to read.
            if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) == 0) {
                kill(child, SIGKILL);
                killed = true;
                continue;
            }
        }
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the pipe, reached once the writer is gone and all it wrote has been
        // read.
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        // A read may end in the middle of a line: from "ack 7\nac" this takes "ack 7" and leaves
        // "ac" for the next read. A line cut short by the kill stays in `pending` and is not
        // counted.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            // The numbers have to follow on without a gap: with first = 5 the first line must be
            // "ack 5", since lastAck starts at 4. The first odd line is kept as the problem, later
            // ones are skipped.
            if (pending.compare(0, end, "ack " + std::to_string(run.lastAck + 1)) != 0) {
                if (run.problem.empty()) run.problem = "unexpected line: " + pending.substr(0, end);
                continue;
            }
            if (++run.lastAck == first && !fromStart) killAt = std::chrono::steady_clock::now() + delay;
        }
    }
    close(fds[0]);
    if (!killed) {
        // The child has not been waited for yet, so its process id cannot belong to another
        // process, even if it has already ended.
        kill(child, SIGKILL);
        if (run.problem.empty()) run.problem = "the writer stopped before it was killed";
    }
    int status = 0;
    // Reaps the child, and makes sure that it is gone before the caller opens the same file.
    waitpid(child, &status, 0);
    return run;
}

}  // namespace

TEST_F(EventOutboxTest, EveryLoggedEventSurvivesTheProcessBeingKilled) {
    constexpr int KILLS = 200;
    // The seed brings back the same delays, but where a kill lands still depends on how the
    // processes are scheduled.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Most kills land while events are being logged, some while the outbox is still being opened.
    std::uniform_int_distribution<int> delayUs(0, 3000);
    // 0 turns up one time in eight, so about 25 of the 200 kills are timed from the writer's
    // start.
    std::uniform_int_distribution<int> whileOpening(0, 7);
    int next = 0, acknowledged = 0, roundsWithEvents = 0;
    for (int round = 0; round < KILLS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const WriterRun run = RunWriterUntilKilled(File(), next, std::chrono::microseconds(delayUs(random)), whileOpening(random) == 0);
        ASSERT_TRUE(run.problem.empty()) << run.problem;

        // Bounds far beyond what the writer can log, so that a missing event means a loss and not
        // a drop of the oldest.
        EventOutbox::Options options;
        options.maxEvents = 10000000;
        options.maxBytes = 1ull << 40;
        EventOutbox::OpenResult opened = EventOutbox::Open(File(), options);
        ASSERT_TRUE(opened.outbox) << opened.error;
        // A recovery would start a fresh file and leave the acknowledged events in the one moved
        // aside, so it counts as a failure too.
        ASSERT_FALSE(opened.recovered) << opened.error;
        // lastAck is then next - 1. `next` stays as it is, and the following round starts the
        // writer from the same index.
        if (run.lastAck < next) continue;  // killed before its first event: nothing to look for
        ++roundsWithEvents;
        acknowledged += run.lastAck - next + 1;
        // This round's acknowledged events, all of them, among the newest.
        std::set<std::string> names;
        int64_t newest = 0;
        for (const engine::OutboxEvent& e : opened.outbox->Oldest(100000)) {
            names.insert(e.name);
            // Oldest returns events in rising seq, so the last one seen has the highest.
            newest = e.seq;
        }
        // Only acknowledged events have to be there. One more may be in the file, logged just
        // before the kill cut off its acknowledgement, and that is allowed.
        for (int i = next; i <= run.lastAck; ++i)
            ASSERT_TRUE(names.count(EventName(i))) << "lost e" << i << " of " << next << ".." << run.lastAck;
        // That unacknowledged event would have the name the next round starts with. The Remove
        // below goes up to the newest seq seen, so it is taken out as well.
        next = run.lastAck + 1;
        // As an uploader would: what was looked at goes, so the outbox stays small between the rounds.
        ASSERT_TRUE(opened.outbox->Remove(0, newest));
    }
    // At least 151 of the 200 rounds must have an acknowledged event, or the test would pass while
    // checking very little.
    EXPECT_GT(roundsWithEvents, KILLS * 3 / 4) << "most kills should land while events are being logged";
    std::printf("[ outbox ] %d kills, %d with events logged, %d acknowledged events, none lost\n", KILLS,
                roundsWithEvents, acknowledged);
    EXPECT_EQ(Asides(), 0);
}
