/*
 * Checks a SQLite-backed key-value store against real database files. A test opens a file in its
 * own temporary folder, changes it through the store, a second connection, raw bytes or a
 * simulated disk fault, and then compares values, file bytes, returned status and captured log
 * lines. OpenClean is the way in where nothing should be wrong, while the tests of damage, locks
 * and failing disks call Open themselves and examine its result. Stores are usually closed before
 * their file is read or reopened, because closing the last connection folds the write-ahead log
 * into the main file. The installed Prefs store and the disk fault mode are shared by the whole
 * process, so tests that change them put them back.
 */
#include "engine/storage/PreferenceStore.h"

#include "engine/core/Log.h"
#include "support/Checks.h"
#include "support/FaultyVfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <thread>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::LogCapture;

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::PreferenceStore;
using engine::Prefs;

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the X characters in this string's own buffer, so the string holds the
        // real folder name afterwards. If it fails, m_path stays empty.
        std::string pattern = (fs::temp_directory_path() / "snubble-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal through ec instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads raw bytes, line endings and NULs included. A file that can't be opened gives an empty
// string, just as an empty file does.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the bytes are visible to
// whoever opens the file next.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file through a separate connection, as another program would.
void RunSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT works here because the function returns void. It leaves only this helper, and the
    // calling test runs on with the failure recorded.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    // SQLite allocates the message, so SQLite must free it. Without an error it is null, which
    // sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Googletest builds a new fixture for each test, so no test sees another's files or log lines.
// Stores are locals of the test body and are closed before m_folder deletes their files.
class PreferenceStoreTest : public testing::Test {
protected:
    fs::path DbPath() const { return m_folder.Path() / "prefs.db"; }

    std::unique_ptr<PreferenceStore> OpenClean(const fs::path& file) {
        PreferenceStore::OpenResult opened = PreferenceStore::Open(file);
        // These checks are non-fatal because ASSERT can't be used in a function that returns a
        // value. A failed opening therefore hands back a null pointer.
        EXPECT_TRUE(opened.store) << opened.error;
        EXPECT_FALSE(opened.recovered) << opened.error;
        return std::move(opened.store);
    }

    // A real store file with enough data to span many pages.
    void MakeFullStore(const fs::path& file) {
        std::unique_ptr<PreferenceStore> store = OpenClean(file);
        ASSERT_TRUE(store);
        // 400 values of 200 bytes make 80,000 bytes of text, about twenty pages of 4096 bytes. The
        // letter cycles through the alphabet, so key 27 holds 200 times 'b'. The store closes on
        // return, which leaves the data in the main file for the caller to damage.
        for (int i = 0; i < 400; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    }

    TempFolder m_folder;
    LogCapture m_log{engine::LogLevel::Info};
};

TEST_F(PreferenceStoreTest, AbsentKeysAndKeysOfTheOtherTypeGiveTheDefault) {
    std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("missing", 7), 7);
    EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
    EXPECT_FALSE(store->HasKey("missing"));

    store->SetString("name", "Snubble");
    store->SetInt("count", 3);
    // Reading a key as the other type gives the default and converts nothing, although HasKey
    // still finds the key.
    EXPECT_EQ(store->GetInt("name", 5), 5);
    EXPECT_EQ(store->GetString("count", "fallback"), "fallback");
    EXPECT_TRUE(store->HasKey("name"));

    // A key has one value of one type: writing an int over a string replaces it, and the old text
    // can't be read any more.
    store->SetInt("name", 9);
    EXPECT_EQ(store->GetInt("name", 5), 9);
    EXPECT_EQ(store->GetString("name", "fallback"), "fallback");
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(PreferenceStoreTest, TrickyKeysAndValuesComeBackExactlyAfterReopening) {
    struct Entry {
        std::string key;
        bool isInt;
        int intValue;
        std::string text;
    };
    // Keys and values with a NUL inside are built with an explicit length, since a plain literal
    // would end at the NUL. "k" and "k\0x" would then be the same key, and the 2 written second
    // would replace the 1.
    const std::vector<Entry> entries = {
        {"plain", true, 42, ""},
        {"min", true, INT_MIN, ""},
        {"max", true, INT_MAX, ""},
        {"zero", true, 0, ""},
        {"it's", false, 0, "O'Brien said \"hi\""},
        {"'; DROP TABLE prefs; --", false, 0, "'; DROP TABLE prefs; --"},
        {"", false, 0, "value under the empty key"},
        {"empty value", false, 0, ""},
        {"\xE9\x94\xAE/\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", false, 0,
         "\xE4\xB8\xAD\xE6\x96\x87 \xE2\x9C\x93 caf\xC3\xA9"},
        {"k", true, 1, ""},
        {std::string("k\0x", 3), true, 2, ""},
        {"nul inside", false, 0, std::string("a\0b\0", 4)},
        {"newlines", false, 0, "line one\nline two\r\n\ttab"},
        {"not utf-8", false, 0, "\xFF\xFE\x80"},
        {"large", false, 0, std::string(100000, 'z')},
    };
    // Runs on the live store and again after reopening, so a value that is right only in memory is
    // caught. The defaults 12345 and "absent" match no entry, so a lookup that fell back to them
    // can't pass unnoticed.
    auto check = [&entries](const PreferenceStore& store) {
        for (const Entry& entry : entries) {
            SCOPED_TRACE("key '" + entry.key + "'");
            EXPECT_TRUE(store.HasKey(entry.key));
            if (entry.isInt) {
                EXPECT_EQ(store.GetInt(entry.key, 12345), entry.intValue);
            } else {
                EXPECT_EQ(store.GetString(entry.key, "absent"), entry.text);
            }
        }
    };
    {
        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        ASSERT_TRUE(store);
        for (const Entry& entry : entries) {
            if (entry.isInt) {
                store->SetInt(entry.key, entry.intValue);
            } else {
                store->SetString(entry.key, entry.text);
            }
        }
        // Checking starts only after all entries are written, so one key overwriting another shows
        // up.
        check(*store);
    }
    std::unique_ptr<PreferenceStore> reopened = OpenClean(DbPath());
    ASSERT_TRUE(reopened);
    check(*reopened);
    EXPECT_EQ(reopened->Path(), DbPath());
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(PreferenceStoreTest, DeletesRemoveKeysForGood) {
    {
        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        ASSERT_TRUE(store);
        store->SetInt("a", 1);
        store->SetString("b", "two");
        store->SetInt("c", 3);
        store->DeleteKey("a");
        // Deleting an absent key is no error; the check of the log at the end covers this call
        // too.
        store->DeleteKey("never written");
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetInt("a", -1), -1);
        EXPECT_TRUE(store->HasKey("b"));
    }
    {
        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetString("b"), "two");
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_FALSE(store->HasKey("c"));
        // Written after DeleteAll to show that the emptied store still accepts data and that the
        // deletion doesn't catch later writes.
        store->SetInt("after", 5);
    }
    // The third opening proves that DeleteAll reached the file and didn't just hide the keys from
    // the connection that called it.
    std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_EQ(store->GetInt("after"), 5);
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(PreferenceStoreTest, EntriesListWhatTheGettersReadSortedBytewise) {
    {
        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->Entries().empty());
        store->SetInt("b", 2);
        store->SetString("a", std::string("x\0y", 3));
        store->SetString("B", "upper");
        store->SetInt("\xC3\xA9", INT_MIN);
        store->SetString(std::string("a\0z", 3), "");
        store->SetInt("gone", 1);
        store->DeleteKey("gone");
        // Changes "b" from int to string, so the listing must show it once and with its last kind.
        store->SetString("b", "now a string");
    }
    // Rows the store never writes itself are left out, as GetInt and GetString ignore them.
    RunSql(DbPath(), "INSERT INTO prefs VALUES('huge', 0, 4294967296, NULL);"
                     "INSERT INTO prefs VALUES('odd kind', 7, 1, 'x')");

    // The two foreign rows must not make the file count as damaged. 4294967296 is 2 to the power
    // of 32, which doesn't fit an int and would turn into 0 if cut to 32 bits.
    std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
    ASSERT_TRUE(store);
    using Kind = PreferenceStore::Kind;
    struct Expected {
        std::string key;
        Kind kind;
        int intValue;
        std::string stringValue;
    };
    // Order follows the unsigned bytes of the key: 'B' is 0x42, 'a' 0x61, 'b' 0x62 and the last
    // key starts with 0xC3. "a" comes before "a\0z" because a prefix sorts before the longer key.
    const std::vector<Expected> expected = {
        {"B", Kind::String, 0, "upper"},
        {"a", Kind::String, 0, std::string("x\0y", 3)},
        {std::string("a\0z", 3), Kind::String, 0, ""},
        {"b", Kind::String, 0, "now a string"},
        {"\xC3\xA9", Kind::Int, INT_MIN, ""},
    };
    const std::vector<PreferenceStore::Entry> entries = store->Entries();
    // Fatal, because the loop below indexes entries by the length of expected.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(entries[i].key, expected[i].key);
        EXPECT_EQ(entries[i].kind, expected[i].kind);
        // Only the field that belongs to the entry's kind is compared; the other one carries no
        // promise.
        if (expected[i].kind == Kind::Int) {
            EXPECT_EQ(entries[i].intValue, expected[i].intValue);
        } else {
            EXPECT_EQ(entries[i].stringValue, expected[i].stringValue);
        }
    }
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(PreferenceStoreTest, AnUnusableFileIsMovedAsideIntactAndAFreshStoreReplacesIt) {
    // A case builds one kind of unusable file at the path it is given. The steps after that are
    // the same for all cases.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& file) {
             std::string bytes;
             // The formula gives the same bytes on every run, starting 7, 138, 13, so the file
             // never begins with the SQLite header.
             for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
             WriteBytes(file, bytes);
         }},
        {"text file", [](const fs::path& file) { WriteBytes(file, "volume=3\nlang=en\n"); }},
        {"truncated store",
         [this](const fs::path& file) {
             MakeFullStore(file);
             // The first half keeps a valid header, so the damage can't be told from the start of
             // the file, only from the pages that are gone.
             fs::resize_file(file, fs::file_size(file) / 2);
         }},
        {"damaged page",
         [this](const fs::path& file) {
             MakeFullStore(file);
             std::string bytes = ReadBytes(file);
             ASSERT_GT(bytes.size(), 4u * 4096u);
             // Overwrites bytes 8192 to 16383, the third and fourth page at 4096 bytes each. The
             // header page stays valid, and the size check above keeps the writes inside the
             // string.
             for (size_t at = 2 * 4096; at < 4 * 4096; ++at) bytes[at] = static_cast<char>(0xA5);
             WriteBytes(file, bytes);
         }},
        {"database of another program",
         [](const fs::path& file) { RunSql(file, "CREATE TABLE scores(name, points)"); }},
        {"prefs table of another layout",
         [](const fs::path& file) {
             // Like the case before it, this is a sound SQLite database. It has to be turned down
             // for its tables, not for damage.
             RunSql(file, "CREATE TABLE prefs(key TEXT, value TEXT); INSERT INTO prefs VALUES('a', 'b')");
         }},
    };
    // The name ends in eight digits and six digits, with a further number allowed for copies that
    // would otherwise share a name.
    const std::regex asideName(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_folder.Path() / c.name;
        fs::create_directories(folder);
        const fs::path file = folder / "prefs.db";
        c.make(file);
        // Taken before Open so that the copy moved aside can be compared byte for byte. The log is
        // cleared next, because building the case may have written to it.
        const std::string original = ReadBytes(file);
        m_log.Clear();

        PreferenceStore::OpenResult opened = PreferenceStore::Open(file);
        ASSERT_TRUE(opened.store) << opened.error;
        EXPECT_TRUE(opened.recovered);
        EXPECT_FALSE(opened.error.empty());
        const fs::path aside = opened.movedAsidePath;
        EXPECT_EQ(aside.parent_path(), folder);
        EXPECT_TRUE(std::regex_match(aside.filename().string(), asideName)) << aside;
        EXPECT_EQ(ReadBytes(aside), original);
        // Fatal, because the following lines read element 0. One recovery must give exactly one
        // warning, on a single line, that names the copy.
        ASSERT_EQ(m_log.Warnings().size(), 1u);
        EXPECT_NE(m_log.Warnings()[0].find("[Prefs]"), std::string::npos) << m_log.Warnings()[0];
        EXPECT_NE(m_log.Warnings()[0].find(aside.string()), std::string::npos) << m_log.Warnings()[0];
        EXPECT_EQ(m_log.Warnings()[0].find('\n'), std::string::npos) << m_log.Warnings()[0];
        EXPECT_TRUE(m_log.Errors().empty());

        // "key1" comes from MakeFullStore and "a" from the table of another layout. Finding either
        // would mean that old data leaked into the fresh store.
        EXPECT_FALSE(opened.store->HasKey("key1"));
        EXPECT_FALSE(opened.store->HasKey("a"));
        opened.store->SetInt("fresh", 11);
        // Closed before the second opening, which must find the replacement in order: OpenClean
        // fails the test if it is recovered again.
        opened.store.reset();
        std::unique_ptr<PreferenceStore> reopened = OpenClean(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->GetInt("fresh"), 11);
        EXPECT_EQ(ReadBytes(aside), original);
    }
}

TEST_F(PreferenceStoreTest, CompanionFilesMoveAsideWithTheirStoreAndEarlierCopiesAreNeverOverwritten) {
    const std::string firstBytes = "not a database, first time";
    const std::string firstWal = "an unrelated write-ahead log";
    WriteBytes(DbPath(), firstBytes);
    // The log has to move together with its database. Left behind, it would lie next to the fresh
    // store under the name SQLite uses for that store's own log.
    WriteBytes(DbPath().string() + "-wal", firstWal);
    PreferenceStore::OpenResult first = PreferenceStore::Open(DbPath());
    ASSERT_TRUE(first.store);
    ASSERT_TRUE(first.recovered);
    first.store.reset();
    EXPECT_EQ(ReadBytes(first.movedAsidePath), firstBytes);
    // The companion keeps its ending after the new name, so the copied pair still belongs together
    // by SQLite's naming rule.
    EXPECT_EQ(ReadBytes(first.movedAsidePath + "-wal"), firstWal);

    // Broken again within the same second: the second copy needs a name of its own.
    const std::string secondBytes = "not a database, second time";
    // Overwrites the fresh store that the first recovery put there, so the same path needs
    // recovering a second time.
    WriteBytes(DbPath(), secondBytes);
    PreferenceStore::OpenResult second = PreferenceStore::Open(DbPath());
    ASSERT_TRUE(second.store);
    ASSERT_TRUE(second.recovered);
    EXPECT_NE(second.movedAsidePath, first.movedAsidePath);
    EXPECT_EQ(ReadBytes(first.movedAsidePath), firstBytes);
    EXPECT_EQ(ReadBytes(first.movedAsidePath + "-wal"), firstWal);
    EXPECT_EQ(ReadBytes(second.movedAsidePath), secondBytes);
}

TEST_F(PreferenceStoreTest, NoStoreWhenNotEvenAFreshFileCanBeCreated) {
    WriteBytes(m_folder.Path() / "plain-file", "x");
    // A path below a regular file can't be created by any user, so the test doesn't depend on
    // permissions and also holds when run as root.
    const fs::path impossible = m_folder.Path() / "plain-file" / "prefs.db";
    PreferenceStore::OpenResult opened = PreferenceStore::Open(impossible);
    EXPECT_FALSE(opened.store);
    EXPECT_FALSE(opened.recovered);
    EXPECT_NE(opened.error.find(impossible.string()), std::string::npos) << opened.error;
    EXPECT_EQ(ReadBytes(m_folder.Path() / "plain-file"), "x");
}

TEST_F(PreferenceStoreTest, AFailingWriteLogsOneErrorAndTheStoreCarriesOn) {
    std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
    ASSERT_TRUE(store);
    store->SetInt("before", 1);
    // Takes the table away behind the open connection, so the store's next write fails although
    // its connection is still valid.
    RunSql(DbPath(), "DROP TABLE prefs");
    m_log.Clear();

    store->SetInt("after", 2);
    ASSERT_EQ(m_log.Errors().size(), 1u);
    EXPECT_NE(m_log.Errors()[0].find("[Prefs]"), std::string::npos) << m_log.Errors()[0];
    EXPECT_EQ(store->GetInt("after", -1), -1);
    // These calls only have to return without a crash, so their results and log lines aren't
    // checked.
    store->SetString("text", "still no crash");
    store->DeleteKey("before");
    store->DeleteAll();
}

TEST(Prefs, WithoutAStoreReadsGiveDefaultsAndWritesAreDroppedWithOneWarning) {
    // Prefs keeps one store for the whole process. The earlier one is remembered here and
    // installed again at the end.
    PreferenceStore* previous = Prefs::Current();
    TempFolder folder;
    LogCapture log(engine::LogLevel::Info);
    Prefs::Install(nullptr);
    EXPECT_EQ(Prefs::GetInt("volume", 8), 8);
    EXPECT_EQ(Prefs::GetString("name", "guest"), "guest");
    EXPECT_FALSE(Prefs::HasKey("volume"));
    Prefs::SetInt("volume", 3);
    Prefs::SetString("name", "player");
    Prefs::DeleteKey("volume");
    Prefs::DeleteAll();
    EXPECT_EQ(Prefs::GetInt("volume", 8), 8);
    // Four dropped writes give one warning between them, and the reads add none.
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_NE(log.Warnings()[0].find("[Prefs]"), std::string::npos);

    PreferenceStore::OpenResult opened = PreferenceStore::Open(folder.Path() / "prefs.db");
    ASSERT_TRUE(opened.store);
    // Prefs gets a plain pointer and opened.store remains the owner, so the store has to outlive
    // its installation.
    Prefs::Install(opened.store.get());
    EXPECT_EQ(Prefs::Current(), opened.store.get());
    Prefs::SetInt("volume", 3);
    Prefs::SetString("name", "player");
    EXPECT_EQ(opened.store->GetInt("volume"), 3);
    EXPECT_EQ(Prefs::GetString("name"), "player");
    Prefs::DeleteKey("volume");
    EXPECT_FALSE(opened.store->HasKey("volume"));
    EXPECT_TRUE(Prefs::HasKey("name"));

    // Uninstalled while the store still exists, so Prefs never points at a destroyed object.
    Prefs::Install(nullptr);
    EXPECT_EQ(Prefs::GetString("name", "guest"), "guest");
    // Still the one warning from before: the read without a store just above added none.
    EXPECT_EQ(log.Warnings().size(), 1u);
    Prefs::Install(previous);
}

// One run of the writer: every index it acknowledged, and anything odd it did.
struct WriterRun {
    // Acknowledgements must come in unbroken order, so the highest index describes the whole run.
    // -1 means that none arrived.
    int lastAck = -1;
    // Empty after a run that went as planned. When several things go wrong, the first one is kept.
    std::string problem;
};

// Starts the writer on `file` from index `first` and kills it once `acksWanted` acknowledgements arrived.
// Acknowledgements still in the pipe after the kill count too: those writes had returned as well.
WriterRun RunWriterUntilKilled(const fs::path& file, int first, int acksWanted) {
    WriterRun run;
    // Makes the first expected line "ack first": with first = 10, lastAck starts at 9 and the
    // writer must report 10.
    run.lastAck = first - 1;
    int fds[2];
    // With O_CLOEXEC both pipe ends close when the child executes the writer. The copy that dup2
    // puts on stdout lacks the flag and stays open as the writer's only link to the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.problem = "pipe failed";
        return run;
    }
    // The strings are built before fork, so the child only has to call dup2, execv and _exit.
    // Allocating memory in a forked child can deadlock if another thread held the allocator's
    // lock.
    std::string program = STORE_WRITER_PATH;
    std::string path = file.string();
    std::string start = std::to_string(first);
    char* const argv[] = {program.data(), path.data(), start.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv);
        // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
        // from the test process.
        _exit(127);
    }
    // The parent must give up its write end, or read would never report the end of the pipe after
    // the child dies.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        run.problem = "fork failed";
        return run;
    }

    int acks = 0;
    bool killed = false;
    // Holds a line that was cut off at the end of one read until the rest arrives with a later
    // one.
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // 0 means that the writer is gone and the pipe is drained. The loop reads on after the
        // kill to reach this point.
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        // Takes complete lines off the front. With lastAck 4 and "ack 5\nack 6\nac" pending,
        // lastAck becomes 6 and "ac" stays. The erase is in the loop header so that the continue
        // for an odd line removes that line too.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string expected = "ack " + std::to_string(run.lastAck + 1);
            // Compares the whole line, not just its start, so "ack 55" doesn't pass for "ack 5".
            if (pending.compare(0, end, expected) != 0) {
                if (run.problem.empty()) run.problem = "unexpected line: " + pending.substr(0, end);
                continue;
            }
            ++run.lastAck;
            ++acks;
        }
        // Tested after the buffer is used up, so acks may exceed acksWanted. The flag limits this
        // to one kill, and the process id stays valid because the child isn't waited for until
        // later.
        if (!killed && acks >= acksWanted) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    if (!killed) {
        // Also covers a failed read while the writer is still running, since waitpid below would
        // otherwise block. Killing a child that has already ended but hasn't been waited for does
        // no harm.
        kill(child, SIGKILL);
        if (run.problem.empty()) run.problem = "the writer stopped before it was killed";
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The writer may have ended just before the kill reached it. Only death by SIGKILL counts as
    // the interruption this run is meant to produce.
    if (run.problem.empty() && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
        run.problem = "the writer ended on its own, status " + std::to_string(status);
    }
    return run;
}

TEST_F(PreferenceStoreTest, EveryAcknowledgedWriteSurvivesTheProcessBeingKilled) {
    const unsigned seed = std::random_device{}();
    // Puts the seed in every failure message, so the same round lengths can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> acksPerRound(5, 2000);
    int next = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const WriterRun run = RunWriterUntilKilled(DbPath(), next, acksPerRound(random));
        ASSERT_TRUE(run.problem.empty()) << run.problem;
        // lastAck starts at next - 1, so this demands at least one acknowledged write in the
        // round.
        ASSERT_GE(run.lastAck, next);

        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        ASSERT_TRUE(store);
        int firstLost = -1;
        // Starts at 0 every round, so data from earlier rounds must survive later kills too. It
        // stops at the first loss to report one index instead of thousands.
        for (int i = 0; i <= run.lastAck && firstLost < 0; ++i) {
            const std::string index = std::to_string(i);
            if (store->GetInt("k" + index, -1) != i || store->GetString("s" + index) != "text-" + index) {
                firstLost = i;
            }
        }
        EXPECT_EQ(firstLost, -1) << "acknowledged up to " << run.lastAck;
        // The writer may have stored more than it could acknowledge. Resuming right after the last
        // acknowledged index, say at 42 after 41, simply writes those keys again.
        next = run.lastAck + 1;
    }
    EXPECT_TRUE(m_log.Warnings().empty());
    EXPECT_TRUE(m_log.Errors().empty());
}

// Another program's connection to the store that holds a lock until it is released.
class LockHolder {
public:
    // The SQL must leave its transaction open, because that transaction is what holds the lock
    // after the constructor returns.
    LockHolder(const fs::path& file, const char* sql) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    ~LockHolder() { Release(); }
    void Release() {
        // Makes a second call harmless: a test may release early from a thread, and the destructor
        // calls this again.
        if (!m_db) return;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// In write-ahead mode BEGIN EXCLUSIVE still lets readers in. The exclusive locking mode shuts out
// other connections altogether, and the SELECT makes sure the file is really accessed.
constexpr const char* HOLD_EXCLUSIVE =
    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;";
// Takes the write lock only, so in write-ahead mode others can still read. The row 'other' is
// stored when Release commits.
constexpr const char* HOLD_WRITE = "BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES('other', 0, 1, NULL);";

// Lists copies by the mark in their names, so companion files moved aside are included. An empty
// result means that nothing was moved.
std::vector<std::string> MovedAside(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// Options not set here keep their defaults, so a test using this also sees whether an opening
// would move a file aside.
PreferenceStore::OpenOptions Through(const char* vfs, int lockWaitMs = 5000) {
    PreferenceStore::OpenOptions options;
    options.vfs = vfs;
    options.lockWaitMs = lockWaitMs;
    return options;
}

TEST_F(PreferenceStoreTest, AHealthyStoreOnATroubledDiskIsNeverMovedAsideOrReplaced) {
    using Status = PreferenceStore::OpenStatus;
    using Mode = testsupport::FaultyVfs::Mode;
    struct Case {
        const char* name;
        Mode mode;
        bool locked;
        Status status;
        const char* cause;
    };
    const Case cases[] = {
        {"full disk", Mode::DiskFull, false, Status::Unwritable, "not writable"},
        {"read-only file", Mode::ReadOnlyFile, false, Status::Unwritable, "read-only"},
        {"locked by another program", Mode::None, true, Status::Busy, "held by another program"},
    };
    testsupport::FaultyVfsScope disk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_folder.Path() / c.name;
        fs::create_directories(folder);
        const fs::path file = folder / "prefs.db";
        // The temporary store is destroyed at the end of this statement, so the file is closed and
        // complete when its bytes are read next.
        OpenClean(file)->SetInt("LAST_LEVEL", 29);
        const std::string original = ReadBytes(file);
        m_log.Clear();

        {
            // Filled only for the locked case. The lock ends with this block, before the store is
            // opened again below.
            std::optional<LockHolder> other;
            if (c.locked) other.emplace(file, HOLD_EXCLUSIVE);
            testsupport::FaultyVfs::SetMode(c.mode);
            // A wait of 300 milliseconds instead of 5000 lets the locked case give up soon.
            PreferenceStore::OpenResult opened = PreferenceStore::Open(file, Through(testsupport::FaultyVfs::NAME, 300));
            // Faults end right after the opening, so they can't reach the checks or the next case.
            testsupport::FaultyVfs::SetMode(Mode::None);
            EXPECT_FALSE(opened.store);
            EXPECT_EQ(opened.status, c.status) << opened.error;
            EXPECT_FALSE(opened.recovered);
            EXPECT_NE(opened.error.find(file.string()), std::string::npos) << opened.error;
            EXPECT_NE(opened.error.find(c.cause), std::string::npos) << opened.error;
        }
        EXPECT_TRUE(MovedAside(folder).empty());
        EXPECT_EQ(ReadBytes(file), original);
        // The real proof that nothing was lost: once the trouble is over, the same file opens
        // normally with its value.
        std::unique_ptr<PreferenceStore> again = OpenClean(file);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetInt("LAST_LEVEL"), 29);
    }
}

TEST_F(PreferenceStoreTest, AStoreHeldBrieflyByAnotherProgramIsWaitedFor) {
    OpenClean(DbPath())->SetInt("LAST_LEVEL", 7);
    LockHolder other(DbPath(), HOLD_EXCLUSIVE);
    std::thread release([&other] {
        // Open is already waiting on the main thread, and its default wait has to outlast these
        // 200 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.Release();
    });
    PreferenceStore::OpenResult opened = PreferenceStore::Open(DbPath());
    // Joined before the first ASSERT, because returning from the test with a running thread object
    // would terminate the process.
    release.join();
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.status, PreferenceStore::OpenStatus::Opened);
    EXPECT_EQ(opened.store->GetInt("LAST_LEVEL"), 7);
}

TEST_F(PreferenceStoreTest, AnEmptyFileBesideALiveLogIsDamagedAndBothAreKept) {
    std::string wal;
    {
        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        store->SetInt("LAST_LEVEL", 29);
        wal = ReadBytes(DbPath().string() + "-wal");  // the store is open: its writes are still in the log
    }
    ASSERT_FALSE(wal.empty());
    // Closing the store removed its log, so the saved one is put back beside an emptied database.
    // SQLite takes an empty file alone for a new database; only the log shows that there was data.
    WriteBytes(DbPath(), "");
    WriteBytes(DbPath().string() + "-wal", wal);

    PreferenceStore::OpenOptions leave;
    // The first opening may only report the damage, so both files are still in place for the
    // second one, which moves them.
    leave.moveAsideDamaged = false;
    PreferenceStore::OpenResult reported = PreferenceStore::Open(DbPath(), leave);
    EXPECT_FALSE(reported.store);
    EXPECT_EQ(reported.status, PreferenceStore::OpenStatus::Damaged);
    EXPECT_EQ(ReadBytes(DbPath().string() + "-wal"), wal);

    PreferenceStore::OpenResult opened = PreferenceStore::Open(DbPath());
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.status, PreferenceStore::OpenStatus::Recovered);
    EXPECT_NE(opened.error.find("write-ahead log"), std::string::npos) << opened.error;
    EXPECT_EQ(ReadBytes(opened.movedAsidePath), "");
    EXPECT_EQ(ReadBytes(opened.movedAsidePath + "-wal"), wal);
    EXPECT_FALSE(opened.store->HasKey("LAST_LEVEL"));
}

TEST_F(PreferenceStoreTest, AnInspectionNeitherCreatesNorRepairsNorWrites) {
    PreferenceStore::OpenOptions inspect;
    inspect.readOnly = true;
    inspect.moveAsideDamaged = false;
    EXPECT_EQ(PreferenceStore::Open(DbPath(), inspect).status, PreferenceStore::OpenStatus::Missing);
    EXPECT_FALSE(fs::exists(DbPath()));

    WriteBytes(DbPath(), "volume=3\n");
    PreferenceStore::OpenResult damaged = PreferenceStore::Open(DbPath(), inspect);
    EXPECT_EQ(damaged.status, PreferenceStore::OpenStatus::Damaged);
    EXPECT_EQ(ReadBytes(DbPath()), "volume=3\n");
    EXPECT_TRUE(MovedAside(m_folder.Path()).empty());

    // A store the game was killed in before it made its table reads as empty.
    fs::remove(DbPath());
    RunSql(DbPath(), "PRAGMA journal_mode=WAL");
    // Setting the journal mode writes a header, so this is a valid database without a prefs table.
    // Reading it must not add the table.
    const std::string unset = ReadBytes(DbPath());
    PreferenceStore::OpenResult early = PreferenceStore::Open(DbPath(), inspect);
    ASSERT_TRUE(early.store) << early.error;
    EXPECT_FALSE(early.store->HasKey("LAST_LEVEL"));
    EXPECT_TRUE(early.store->Entries().empty());
    early.store.reset();
    EXPECT_EQ(ReadBytes(DbPath()), unset);

    fs::remove(DbPath());
    OpenClean(DbPath())->SetInt("LAST_LEVEL", 3);
    const std::string original = ReadBytes(DbPath());
    PreferenceStore::OpenResult opened = PreferenceStore::Open(DbPath(), inspect);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.store->GetInt("LAST_LEVEL"), 3);
    m_log.Clear();
    // A write to a read-only store is refused, returns false and is counted as failed, leaving the
    // value 3 in the file.
    EXPECT_FALSE(opened.store->SetInt("LAST_LEVEL", 4));
    EXPECT_EQ(opened.store->FailedWrites(), 1u);
    // Closed before the comparison, so anything written on closing would be noticed as well.
    opened.store.reset();
    EXPECT_EQ(ReadBytes(DbPath()), original);
}

TEST_F(PreferenceStoreTest, AWriteTheDiskRefusesIsRetriedAndThenReportedNeverSilent) {
    testsupport::FaultyVfsScope disk;
    PreferenceStore::OpenResult opened = PreferenceStore::Open(DbPath(), Through(testsupport::FaultyVfs::NAME));
    ASSERT_TRUE(opened.store) << opened.error;
    PreferenceStore& store = *opened.store;
    ASSERT_TRUE(store.SetInt("LAST_LEVEL", 1));
    m_log.Clear();

    testsupport::FaultyVfs::SetMode(testsupport::FaultyVfs::Mode::DiskFull);
    EXPECT_FALSE(store.SetInt("LAST_LEVEL", 2));
    EXPECT_FALSE(store.SetString("LAST_DAY", "monday"));
    testsupport::FaultyVfs::SetMode(testsupport::FaultyVfs::Mode::None);
    EXPECT_EQ(store.FailedWrites(), 2u);
    // The last error names the key of the latest failed write, LAST_DAY, not that of the first.
    EXPECT_NE(store.LastWriteError().find("LAST_DAY"), std::string::npos) << store.LastWriteError();
    ASSERT_EQ(m_log.Errors().size(), 2u);  // one line per write not kept, not one per attempt

    // The next write finds the disk in order again.
    EXPECT_TRUE(store.SetInt("LAST_LEVEL", 3));
    EXPECT_EQ(store.GetInt("LAST_LEVEL"), 3);

    // A lock held shorter than the write's wait costs a wait, not the write; one held longer fails it.
    {
        // The lock is taken before the thread starts, so the write below is sure to meet it.
        LockHolder other(DbPath(), HOLD_WRITE);
        std::thread release([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.Release();
        });
        EXPECT_TRUE(store.SetInt("LAST_LEVEL", 4));
        release.join();
    }
    {
        // Nobody releases this lock until the block ends, after SetInt has given up, so the
        // failure doesn't depend on timing.
        LockHolder other(DbPath(), HOLD_WRITE);
        EXPECT_FALSE(store.SetInt("LAST_LEVEL", 5));
        EXPECT_NE(store.LastWriteError().find("locked"), std::string::npos) << store.LastWriteError();
    }
    // 4 was written after waiting and 5 was refused, so the failed write left the earlier value as
    // it was.
    EXPECT_EQ(store.GetInt("LAST_LEVEL"), 4);
}

TEST_F(PreferenceStoreTest, ABatchIsStoredWholeOrNotAtAllWhereverTheDiskFails) {
    testsupport::FaultyVfsScope disk;
    const char* keys[] = {"UNLOCK_SKIN_UI_COUNT", "MAP_NORMAL_1", "LEVEL_INDEX", "LAST_LEVEL", "KEY_GOT", "LAST_MAP"};
    bool sawFailure = false;
    bool sawSuccess = false;
    // Moves the failure one disk write later in each round: 0 allowed writes fail at once, 1 at
    // the second, and so on until the batch fits. 40 only bounds the loop.
    for (int64_t allowed = 0; allowed < 40 && !sawSuccess; ++allowed) {
        SCOPED_TRACE("writes allowed " + std::to_string(allowed));
        fs::remove(DbPath());
        {
            std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
            for (const char* key : keys) store->SetInt(key, 1);
        }
        {
            PreferenceStore::OpenResult opened =
                PreferenceStore::Open(DbPath(), Through(testsupport::FaultyVfs::NAME));
            ASSERT_TRUE(opened.store) << opened.error;
            // Counting starts after the store is open, so the allowance is spent on the batch and
            // not on opening.
            testsupport::FaultyVfs::FailWritesAfter(allowed);
            opened.store->BeginBatch();
            for (const char* key : keys) opened.store->SetInt(key, 2);
            const bool stored = opened.store->CommitBatch();
            // Lifted before the store closes, so the fault hits the batch and not the work done on
            // closing.
            testsupport::FaultyVfs::Reset();
            (stored ? sawSuccess : sawFailure) = true;
            // The six writes of a batch count as one failure, because they are kept or lost
            // together.
            EXPECT_EQ(opened.store->FailedWrites(), stored ? 0u : 1u);
        }
        std::unique_ptr<PreferenceStore> store = OpenClean(DbPath());
        const int first = store->GetInt(keys[0]);
        // The keys held 1 and the batch set 2. Any key that differs from the first would show a
        // batch stored in part.
        for (const char* key : keys) EXPECT_EQ(store->GetInt(key), first) << key;
    }
    // Without at least one failure and one success the loop would have missed the point where the
    // outcome changes.
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawSuccess);
}

TEST_F(PreferenceStoreTest, ABatchGivenUpOrLeftUncommittedStoresNothing) {
    std::unique_ptr<PreferenceStore> owned = OpenClean(DbPath());
    PreferenceStore& store = *owned;
    Prefs::Install(&store);
    store.SetInt("a", 1);
    {
        // The batch works on the store installed in Prefs. Leaving the scope without Commit gives
        // up its writes, so "a" goes back to 1.
        engine::PrefsBatch batch;
        Prefs::SetInt("a", 2);
        EXPECT_EQ(Prefs::GetInt("a"), 2);  // a batch reads its own writes
    }
    EXPECT_EQ(store.GetInt("a"), 1);

    // An inner batch given up takes the outer one with it; nothing after it is written.
    store.BeginBatch();
    store.SetInt("a", 3);
    store.BeginBatch();
    store.RollbackBatch();
    // The outer batch is still open but already lost, so this write is refused. CommitBatch then
    // reports false and closes the batch.
    EXPECT_FALSE(store.SetInt("b", 1));
    EXPECT_FALSE(store.CommitBatch());
    EXPECT_FALSE(store.InBatch());
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_FALSE(store.HasKey("b"));

    {
        engine::PrefsBatch batch;
        Prefs::SetInt("a", 4);
        Prefs::SetInt("b", 4);
        EXPECT_TRUE(batch.Commit());
    }
    // Uninstalled first, since Prefs would otherwise keep a pointer to the store destroyed on the
    // next line.
    Prefs::Install(nullptr);
    owned.reset();
    std::unique_ptr<PreferenceStore> reopened = OpenClean(DbPath());
    EXPECT_EQ(reopened->GetInt("a"), 4);
    EXPECT_EQ(reopened->GetInt("b"), 4);
}

}  // namespace
