#pragma once
// The game's preference store: named ints and strings kept in one SQLite file in the data folder.
// Every write is committed before it returns, so a write that has returned survives a crash of the game.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferenceStore {
public:
    enum class Kind { Int, String };  // which of the two value types a key holds

    // One stored key with its value; only the field of its kind is meaningful.
    struct Entry {
        std::string key;          // any bytes
        Kind kind = Kind::Int;    // the type of the value
        int intValue = 0;         // the value of an int key
        std::string stringValue;  // the value of a string key
    };

    // How Open treats the file; the defaults are the game's.
    struct OpenOptions {
        bool create = true;            // a missing file becomes a fresh store; otherwise it is an error
        bool moveAsideDamaged = true;  // a damaged file is moved aside and replaced; otherwise only reported
        bool readOnly = false;         // inspect without writing anything (no journal change, no table)
        int lockWaitMs = 5000;         // how long another program may hold the file before Open gives up
        std::function<bool()> giveUp;  // asked while waiting for a lock: true ends the wait at once
        std::string vfs;               // the SQLite file layer to use by name; empty for the system's own
    };

    enum class OpenStatus {
        Opened,      // the file was healthy, or there was none and a fresh one was made
        Recovered,   // the file was damaged: it was moved aside and a fresh store replaces it
        Missing,     // there is no file and the options said not to create one
        Damaged,     // the file is damaged and the options said to leave it where it is
        Busy,        // another program held the file for longer than the lock wait
        Unwritable,  // the file or its folder cannot be written (full or read-only disk, I/O error)
    };

    struct OpenResult {
        std::unique_ptr<PreferenceStore> store;  // set for Opened and Recovered only
        OpenStatus status = OpenStatus::Unwritable;
        bool recovered = false;       // the old file was damaged and was moved aside
        std::string movedAsidePath;   // where the damaged file went, when recovered
        std::string error;            // what was wrong with the old file, or why none could be opened
    };

    // Opens or creates the store. Only a file proven damaged (it fails SQLite's quick check, is no
    // database, holds another schema, or is empty beside a write-ahead log) is moved aside, with its
    // companions; a busy, locked, full or read-only store is left exactly as it was. A failure is not
    // logged: the caller reports `error`, which names the file and the cause.
    static OpenResult Open(const std::filesystem::path& file, const OpenOptions& options);
    static OpenResult Open(const std::filesystem::path& file);  // with the game's options
    static const char* StatusName(OpenStatus status);  // "opened", "busy", … for messages and logs

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();

    // An absent key, or one holding a string, gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // Replaces any value of either type; false (logged once) when the write was not kept. Inside a
    // batch, true means the write waits for the batch's commit.
    bool SetInt(std::string_view key, int value);
    // An absent key, or one holding an int, gives the default.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // Any bytes; replaces any value of either type; false when the write was not kept.
    bool SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;    // true for a value of either type
    bool DeleteKey(std::string_view key);       // no effect when absent; false when it failed
    bool DeleteAll();                           // removes every key; false when it failed

    // Batches: every write between BeginBatch and CommitBatch is kept together or not at all. Batches
    // nest; only the outermost commit writes. After one write of a batch fails, the rest are refused.
    bool BeginBatch();
    bool CommitBatch();    // true when the whole batch is stored; otherwise none of it is
    void RollbackBatch();  // drops the outermost batch's writes
    bool InBatch() const;

    uint64_t FailedWrites() const;     // writes and batches not kept since the store was opened
    std::string LastWriteError() const;  // why the latest of them failed; empty when none did
    bool IsReadOnly() const;           // opened to inspect only
    const std::filesystem::path& Path() const;
    uint64_t Id() const;        // differs for every store opened in this process
    uint64_t Revision() const;  // grows with every write or delete: lets readers cache a value safely
    // Every key that GetInt or GetString would read, sorted by key bytewise; empty when the read fails.
    std::vector<Entry> Entries() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The preference calls the game makes; they go to the store the app (or a test) has installed.
class Prefs {
public:
    // nullptr uninstalls; then reads give defaults and writes are dropped with one warning.
    static void Install(PreferenceStore* store);
    static PreferenceStore* Current();  // the installed store, or nullptr
    static int GetInt(std::string_view key, int defaultValue = 0);
    static bool SetInt(std::string_view key, int value);  // false when the write was not kept
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static bool SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();
};

// Keeps the writes made while it lives together in the installed store: Commit stores all or none,
// and one that goes out of scope uncommitted drops them.
class PrefsBatch {
public:
    PrefsBatch();
    ~PrefsBatch();
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;
    bool Commit();  // true when every write of the batch is stored

private:
    PreferenceStore* m_store;
    bool m_open = false;
};

}  // namespace engine
