#include "engine/storage/PreferenceStore.h"

#include "engine/core/Log.h"
#include "engine/storage/DatabaseFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <atomic>
#include <climits>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {
namespace {

constexpr std::string_view TAG = "Prefs";
constexpr int KIND_INT = 0;
constexpr int KIND_STRING = 1;
// Another program holding the file briefly (a backup, the maintenance tool) must not fail a write; a
// write waits this long for it, twice, before it counts as failed.
constexpr int WRITE_BUSY_TIMEOUT_MS = 1000;
constexpr int OPEN_RETRY_SLEEP_MS = 20;  // how often a wait for a lock looks again

#define PREFS_COLUMNS \
    "prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, svalue TEXT) WITHOUT ROWID"
constexpr const char* CREATE_TABLE_SQL = "CREATE TABLE " PREFS_COLUMNS;
// A store looked at read-only before the game ever set it up reads as empty through a table of the
// connection's own, which never reaches the file.
constexpr const char* CREATE_TEMP_TABLE_SQL = "CREATE TEMP TABLE " PREFS_COLUMNS;
#undef PREFS_COLUMNS
constexpr const char* GET_SQL = "SELECT kind, ivalue, svalue FROM prefs WHERE key = ?1";
constexpr const char* SET_INT_SQL = "INSERT INTO prefs(key, kind, ivalue, svalue) VALUES(?1, 0, ?2, NULL) "
                                    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                                    "ivalue = excluded.ivalue, svalue = excluded.svalue";
constexpr const char* SET_STRING_SQL = "INSERT INTO prefs(key, kind, ivalue, svalue) VALUES(?1, 1, NULL, ?2) "
                                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                                       "ivalue = excluded.ivalue, svalue = excluded.svalue";
constexpr const char* DELETE_SQL = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* DELETE_ALL_SQL = "DELETE FROM prefs";
constexpr const char* ENTRIES_SQL = "SELECT key, kind, ivalue, svalue FROM prefs ORDER BY key";

// The prefs table as this store writes it: column names in order; the first is the primary key.
constexpr std::array<std::string_view, 4> EXPECTED_COLUMNS = {"key", "kind", "ivalue", "svalue"};

// What went wrong with a file, and which kind of trouble it is.
struct Problem {
    PreferenceStore::OpenStatus status = PreferenceStore::OpenStatus::Unwritable;
    std::string message;
};

// Sorts an SQLite result code: only a file SQLite proves bad counts as damaged; a lock is waited for;
// everything else (full disk, read-only file, I/O error) is trouble with the disk, never with the file.
PreferenceStore::OpenStatus StatusOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return PreferenceStore::OpenStatus::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return PreferenceStore::OpenStatus::Busy;
    default:
        return PreferenceStore::OpenStatus::Unwritable;
    }
}

Problem SqliteProblem(sqlite3* db, int rc) { return {StatusOf(rc), sqlite3_errmsg(db)}; }

Problem Damaged(std::string message) { return {PreferenceStore::OpenStatus::Damaged, std::move(message)}; }

// The first column of the first row of a query (empty when there is no row), or the problem.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, Problem& problem) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        problem = SqliteProblem(db, rc);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::optional<std::string> result;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        result = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : std::string();
    } else if (rc == SQLITE_DONE) {
        result = std::string();
    } else {
        problem = SqliteProblem(db, rc);
    }
    sqlite3_finalize(stmt);
    return result;
}

bool Exec(sqlite3* db, const char* sql, Problem& problem) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        problem = {StatusOf(rc), message ? message : sqlite3_errmsg(db)};
        sqlite3_free(message);
        return false;
    }
    return true;
}

// SQLite's multi-line reports joined into one log line.
std::string OneLine(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text;
}

enum class TableState { Missing, Good, WrongShape };

// Whether the prefs table exists and has the columns this store reads and writes.
std::optional<TableState> InspectTable(sqlite3* db, Problem& problem) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        problem = SqliteProblem(db, rc);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::vector<std::pair<std::string, int>> columns;  // name and primary-key position
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        columns.emplace_back(name ? name : "", sqlite3_column_int(stmt, 5));
    }
    if (rc != SQLITE_DONE) {
        problem = SqliteProblem(db, rc);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    sqlite3_finalize(stmt);
    if (columns.empty()) return TableState::Missing;
    if (columns.size() != EXPECTED_COLUMNS.size()) return TableState::WrongShape;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].first != EXPECTED_COLUMNS[i]) return TableState::WrongShape;
        if ((columns[i].second != 0) != (i == 0)) return TableState::WrongShape;
    }
    return TableState::Good;
}

// Checks an opened file and readies it for use; gives the problem when it cannot be used.
std::optional<Problem> CheckAndSetUp(sqlite3* db, bool readOnly) {
    Problem problem;
    // Everything that only reads comes first, so a file that turns out to be bad is moved aside unchanged.
    std::optional<std::string> check = QueryText(db, "PRAGMA quick_check", problem);
    if (!check) return problem;
    if (*check != "ok") return Damaged("integrity check failed: " + OneLine(*check));
    std::optional<std::string> objects = QueryText(db, "SELECT count(*) FROM sqlite_schema", problem);
    if (!objects) return problem;
    std::optional<TableState> table = InspectTable(db, problem);
    if (!table) return problem;
    if (*table == TableState::WrongShape) return Damaged("the prefs table has an unexpected layout");
    if (*table == TableState::Missing && *objects != "0") return Damaged("the file has no prefs table");
    if (readOnly) {
        if (*table == TableState::Missing && !Exec(db, CREATE_TEMP_TABLE_SQL, problem)) return problem;
        return std::nullopt;
    }

    if (sqlite3_db_readonly(db, "main") == 1) return Problem{PreferenceStore::OpenStatus::Unwritable,
                                                              "the file is read-only"};
    std::optional<std::string> mode = QueryText(db, "PRAGMA journal_mode=WAL", problem);
    if (!mode) return problem;
    if (!Exec(db, "PRAGMA synchronous=NORMAL", problem)) return problem;
    if (*table == TableState::Missing && !Exec(db, CREATE_TABLE_SQL, problem)) return problem;
    return std::nullopt;
}

bool Exists(const std::filesystem::path& path) { return DatabaseFileExists(path); }

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& error) {
    return MoveDatabaseAside(file, error);
}

// The parts of a string_view SQLite can bind; an empty view must still bind as text, not NULL.
const char* BindData(std::string_view text) { return text.data() ? text.data() : ""; }

}  // namespace

namespace {

uint64_t NextStoreId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// A write's result code is worth a second try: the lock may be free and the disk may have room by then.
bool Retryable(int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
        return true;
    default:
        return false;
    }
}

}  // namespace

struct PreferenceStore::Impl {
    std::filesystem::path path;
    sqlite3* db = nullptr;
    bool readOnly = false;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setString = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    mutable std::mutex mutex;  // the prepared statements are shared, so one call at a time
    uint64_t id = NextStoreId();
    std::atomic<uint64_t> revision{0};  // counts the writes this store made
    int batchDepth = 0;                 // nested BeginBatch calls not yet committed or rolled back
    bool batchFailed = false;           // a write or the begin of the open batch failed
    uint64_t failedWrites = 0;
    std::string lastWriteError;
    std::string batchError;  // why the open batch failed, reported when it is committed

    ~Impl() {
        for (sqlite3_stmt* stmt : {get, setInt, setString, remove, removeAll}) sqlite3_finalize(stmt);
        if (db) sqlite3_close_v2(db);
    }

    bool Prepare(std::string& error) {
        const std::pair<const char*, sqlite3_stmt**> statements[] = {
            {GET_SQL, &get},       {SET_INT_SQL, &setInt},       {SET_STRING_SQL, &setString},
            {DELETE_SQL, &remove}, {DELETE_ALL_SQL, &removeAll},
        };
        for (const auto& [sql, stmt] : statements) {
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
                error = sqlite3_errmsg(db);
                return false;
            }
        }
        return true;
    }

    bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
        return sqlite3_bind_text64(stmt, index, BindData(text), text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
               SQLITE_OK;
    }

    void RecordFailure(std::string line) {
        ++failedWrites;
        lastWriteError = line;
        Log::Error(TAG, line);
    }

    std::string Describe(std::string_view what, std::string_view key, std::string_view reason) const {
        std::string line = "could not " + std::string(what);
        if (!key.empty()) line += " '" + std::string(key) + "'";
        return line + " in " + path.string() + ": " + std::string(reason);
    }

    // Runs a bound write to completion, once more after a lock or disk fault; logs one line when it is
    // not kept. Inside a batch a failure refuses the rest of the batch. The statement is left reset.
    bool FinishWrite(sqlite3_stmt* stmt, bool bound, std::string_view what, std::string_view key) {
        ++revision;  // counted even when the write fails: a reader's cache must look again
        if (readOnly || (batchDepth > 0 && batchFailed)) {
            sqlite3_reset(stmt);
            if (readOnly) RecordFailure(Describe(what, key, "the store was opened read-only"));
            return false;
        }
        auto step = [&](std::string& reason) {
            const int rc = bound ? sqlite3_step(stmt) : SQLITE_TOOBIG;
            if (rc != SQLITE_DONE) reason = bound ? sqlite3_errmsg(db) : "value too large";
            sqlite3_reset(stmt);
            return rc;
        };
        std::string reason;
        int rc = step(reason);
        // A batch's statements run under its write lock; a second try could run outside a rolled-back one.
        if (rc != SQLITE_DONE && batchDepth == 0 && Retryable(rc)) rc = step(reason);
        if (rc == SQLITE_DONE) return true;
        if (batchDepth > 0) {
            batchFailed = true;  // reported once, when the batch is committed
            batchError = Describe(what, key, reason);
        } else {
            RecordFailure(Describe(what, key, reason));
        }
        return false;
    }

    bool Run(const char* sql, std::string& error) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return true;
        error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }

    // Ends the transaction SQLite may still hold for a failed batch; it may have ended it itself.
    void EndTransaction() {
        std::string ignored;
        if (!sqlite3_get_autocommit(db)) Run("ROLLBACK", ignored);
    }

    struct Found {
        int kind = KIND_INT;
        sqlite3_int64 intValue = 0;
        std::string text;
    };

    // Looks a key up; nullopt when absent or the read failed (which is logged).
    std::optional<Found> Find(std::string_view key, bool wantText) {
        std::optional<Found> found;
        if (!BindText(get, 1, key)) {
            Log::Error(TAG, "could not read key '" + std::string(key) + "': key too large");
            sqlite3_reset(get);
            return found;
        }
        const int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW) {
            found.emplace();
            found->kind = sqlite3_column_int(get, 0);
            found->intValue = sqlite3_column_int64(get, 1);
            if (wantText && found->kind == KIND_STRING) {
                const auto* text = static_cast<const char*>(sqlite3_column_blob(get, 2));
                const int size = sqlite3_column_bytes(get, 2);
                if (text) found->text.assign(text, static_cast<size_t>(size));
            }
        } else if (rc != SQLITE_DONE) {
            Log::Error(TAG, "could not read key '" + std::string(key) + "' from " + path.string() + ": " +
                                sqlite3_errmsg(db));
        }
        sqlite3_reset(get);
        return found;
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

uint64_t PreferenceStore::Id() const { return m_impl->id; }
uint64_t PreferenceStore::Revision() const { return m_impl->revision.load(); }

PreferenceStore::~PreferenceStore() {
    if (m_impl && m_impl->batchDepth > 0) RollbackBatch();
}

const char* PreferenceStore::StatusName(OpenStatus status) {
    switch (status) {
    case OpenStatus::Opened: return "opened";
    case OpenStatus::Recovered: return "recovered";
    case OpenStatus::Missing: return "missing";
    case OpenStatus::Damaged: return "damaged";
    case OpenStatus::Busy: return "busy";
    case OpenStatus::Unwritable: return "unwritable";
    }
    return "unknown";
}

namespace {

// A database emptied to nothing while its write-ahead log still holds pages counts as damaged.
std::optional<Problem> DamagedBesideLog(const std::filesystem::path& file) {
    if (std::optional<std::string> reason = engine::EmptyBesideLog(file)) return Damaged(*reason);
    return std::nullopt;
}

// SQLite's wait for a lock while a store opens: short sleeps up to the options' lock wait, ended early when
// the caller gives up.
int OpenBusyWait(void* context, int calls) {
    const auto& options = *static_cast<const PreferenceStore::OpenOptions*>(context);
    if (options.giveUp && options.giveUp()) return 0;
    if (calls * OPEN_RETRY_SLEEP_MS >= options.lockWaitMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(OPEN_RETRY_SLEEP_MS));
    return 1;
}

}  // namespace

PreferenceStore::OpenResult PreferenceStore::Open(const std::filesystem::path& file, const OpenOptions& options) {
    OpenResult result;
    const char* vfs = options.vfs.empty() ? nullptr : options.vfs.c_str();

    // One attempt at opening `file` as a store; on failure the file is closed again, unchanged.
    auto attempt = [&](Problem& problem) -> std::unique_ptr<Impl> {
        if (std::optional<Problem> empty = DamagedBesideLog(file)) {
            problem = *empty;
            return nullptr;
        }
        auto impl = std::make_unique<Impl>();
        impl->path = file;
        impl->readOnly = options.readOnly;
        int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (options.create && !options.readOnly) flags |= SQLITE_OPEN_CREATE;
        const int rc = sqlite3_open_v2(file.c_str(), &impl->db, flags, vfs);
        if (rc != SQLITE_OK) {
            problem = impl->db ? SqliteProblem(impl->db, rc) : Problem{OpenStatus::Unwritable, "out of memory"};
            return nullptr;
        }
        // Opening waits out another program's lock, unless the caller gives up (the player quit meanwhile);
        // a write later waits less, as a frame is waiting.
        sqlite3_busy_handler(impl->db, &OpenBusyWait, const_cast<OpenOptions*>(&options));
        std::optional<Problem> found = CheckAndSetUp(impl->db, options.readOnly);
        std::string prepareError;
        if (!found && !impl->Prepare(prepareError)) found = Problem{OpenStatus::Unwritable, prepareError};
        if (found) {
            problem = *found;
            // A bad file must keep its bytes and its WAL exactly as found.
            sqlite3_db_config(impl->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            return nullptr;
        }
        sqlite3_busy_timeout(impl->db, WRITE_BUSY_TIMEOUT_MS);
        return impl;
    };

    // A lock SQLite's own wait did not see through (a recovery in progress) is tried again until the wait
    // is over.
    auto attemptWaiting = [&](Problem& problem) -> std::unique_ptr<Impl> {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.lockWaitMs);
        for (;;) {
            std::unique_ptr<Impl> impl = attempt(problem);
            if (impl || problem.status != OpenStatus::Busy || std::chrono::steady_clock::now() >= deadline ||
                (options.giveUp && options.giveUp()))
                return impl;
            std::this_thread::sleep_for(std::chrono::milliseconds(OPEN_RETRY_SLEEP_MS));
        }
    };

    const bool existed = Exists(file);
    if (!existed && (!options.create || options.readOnly)) {
        result.status = OpenStatus::Missing;
        result.error = "there is no preference store at " + file.string();
        return result;
    }
    std::error_code ec;
    if (!existed && file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

    Problem problem;
    if (std::unique_ptr<Impl> impl = attemptWaiting(problem)) {
        result.status = OpenStatus::Opened;
        result.store.reset(new PreferenceStore(std::move(impl)));
        return result;
    }
    result.status = problem.status;
    if (!existed) {
        result.status = problem.status == OpenStatus::Damaged ? OpenStatus::Unwritable : problem.status;
        result.error = "cannot create preference store " + file.string() + ": " + problem.message;
        return result;
    }
    if (problem.status != OpenStatus::Damaged) {
        // Busy or a disk fault: the file may be perfectly good, so it stays exactly where it is.
        result.error = std::string("preference store ") + file.string() + " is " +
                       (problem.status == OpenStatus::Busy ? "held by another program" : "not writable") +
                       " (" + problem.message + ")";
        return result;
    }
    if (!options.moveAsideDamaged) {
        result.error = "preference store " + file.string() + " is damaged (" + problem.message + ")";
        return result;
    }

    std::string moveError;
    std::optional<std::filesystem::path> aside = MoveAside(file, moveError);
    if (!aside) {
        result.error = "preference store " + file.string() + " is damaged (" + problem.message + ") and " +
                       moveError;
        return result;
    }
    result.recovered = true;
    result.movedAsidePath = aside->string();

    Problem freshProblem;
    std::unique_ptr<Impl> impl = attemptWaiting(freshProblem);
    if (!impl) {
        result.status = freshProblem.status == OpenStatus::Damaged ? OpenStatus::Unwritable : freshProblem.status;
        result.error = "preference store " + file.string() + " was damaged (" + problem.message +
                       "), moved it to " + result.movedAsidePath +
                       ", and a fresh one cannot be created: " + freshProblem.message;
        return result;
    }
    result.status = OpenStatus::Recovered;
    result.error = problem.message;
    Log::Warning(TAG, "preference store " + file.string() + " was damaged (" + problem.message +
                          "); moved it to " + result.movedAsidePath + " and started a fresh one");
    result.store.reset(new PreferenceStore(std::move(impl)));
    return result;
}

PreferenceStore::OpenResult PreferenceStore::Open(const std::filesystem::path& file) {
    return Open(file, OpenOptions{});
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(m_impl->mutex);
    std::optional<Impl::Found> found = m_impl->Find(key, false);
    if (!found || found->kind != KIND_INT) return defaultValue;
    if (found->intValue < INT_MIN || found->intValue > INT_MAX) return defaultValue;
    return static_cast<int>(found->intValue);
}

bool PreferenceStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(m_impl->mutex);
    sqlite3_stmt* stmt = m_impl->setInt;
    const bool bound = m_impl->BindText(stmt, 1, key) && sqlite3_bind_int64(stmt, 2, value) == SQLITE_OK;
    return m_impl->FinishWrite(stmt, bound, "write key", key);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(m_impl->mutex);
    std::optional<Impl::Found> found = m_impl->Find(key, true);
    if (!found || found->kind != KIND_STRING) return std::string(defaultValue);
    return std::move(found->text);
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_impl->mutex);
    sqlite3_stmt* stmt = m_impl->setString;
    const bool bound = m_impl->BindText(stmt, 1, key) && m_impl->BindText(stmt, 2, value);
    return m_impl->FinishWrite(stmt, bound, "write key", key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->Find(key, false).has_value();
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(m_impl->mutex);
    const bool bound = m_impl->BindText(m_impl->remove, 1, key);
    return m_impl->FinishWrite(m_impl->remove, bound, "delete key", key);
}

bool PreferenceStore::DeleteAll() {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->FinishWrite(m_impl->removeAll, true, "delete all keys", "");
}

bool PreferenceStore::BeginBatch() {
    std::lock_guard lock(m_impl->mutex);
    Impl& impl = *m_impl;
    if (impl.batchDepth++ > 0) return !impl.batchFailed;
    impl.batchFailed = false;
    impl.batchError.clear();
    if (impl.readOnly) {
        impl.batchFailed = true;
        return false;
    }
    // The write lock is taken at once, so no write of the batch can fail on another program's lock.
    std::string error;
    if (impl.Run("BEGIN IMMEDIATE", error)) return true;
    if (impl.Run("BEGIN IMMEDIATE", error)) return true;
    impl.batchFailed = true;  // reported once, when the batch is committed
    impl.batchError = impl.Describe("begin a batch", "", error);
    return false;
}

bool PreferenceStore::CommitBatch() {
    std::lock_guard lock(m_impl->mutex);
    Impl& impl = *m_impl;
    if (impl.batchDepth == 0) return false;
    if (--impl.batchDepth > 0) return !impl.batchFailed;
    ++impl.revision;
    if (impl.batchFailed) {
        impl.batchFailed = false;
        impl.EndTransaction();
        impl.RecordFailure(impl.batchError.empty() ? impl.Describe("store a batch", "", "part of it was given up")
                                                   : impl.batchError);
        return false;
    }
    std::string error;
    if (impl.Run("COMMIT", error)) return true;
    impl.EndTransaction();
    impl.RecordFailure(impl.Describe("store a batch", "", error));
    return false;
}

void PreferenceStore::RollbackBatch() {
    std::lock_guard lock(m_impl->mutex);
    Impl& impl = *m_impl;
    if (impl.batchDepth == 0) return;
    ++impl.revision;
    if (--impl.batchDepth > 0) {
        impl.batchFailed = true;  // an inner batch given up takes the whole batch with it
        return;
    }
    impl.batchFailed = false;
    impl.EndTransaction();
}

bool PreferenceStore::InBatch() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->batchDepth > 0;
}

uint64_t PreferenceStore::FailedWrites() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->failedWrites;
}

std::string PreferenceStore::LastWriteError() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->lastWriteError;
}

bool PreferenceStore::IsReadOnly() const { return m_impl->readOnly; }

std::vector<PreferenceStore::Entry> PreferenceStore::Entries() const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<Entry> entries;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_impl->db, ENTRIES_SQL, -1, &stmt, nullptr) != SQLITE_OK) {
        Log::Error(TAG,
                   "could not list the keys of " + m_impl->path.string() + ": " + sqlite3_errmsg(m_impl->db));
        sqlite3_finalize(stmt);
        return entries;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Entry entry;
        // Keys and values may hold any bytes, NULs included, so they are read as blobs with their length.
        const auto* key = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        if (key) entry.key.assign(key, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        const int kind = sqlite3_column_int(stmt, 1);
        if (kind == KIND_INT) {
            const sqlite3_int64 value = sqlite3_column_int64(stmt, 2);
            if (value < INT_MIN || value > INT_MAX) continue;  // GetInt would not read it either
            entry.kind = Kind::Int;
            entry.intValue = static_cast<int>(value);
        } else if (kind == KIND_STRING) {
            entry.kind = Kind::String;
            const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, 3));
            if (text) entry.stringValue.assign(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 3)));
        } else {
            continue;  // a row this store never writes
        }
        entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) {
        Log::Error(TAG,
                   "could not list the keys of " + m_impl->path.string() + ": " + sqlite3_errmsg(m_impl->db));
        entries.clear();
    }
    sqlite3_finalize(stmt);
    return entries;
}

const std::filesystem::path& PreferenceStore::Path() const { return m_impl->path; }

namespace {

std::atomic<PreferenceStore*> g_installed{nullptr};
std::atomic<bool> g_warnedDroppedWrite{false};

// The installed store for a write; without one, the first dropped write since Install logs a warning.
PreferenceStore* StoreForWrite() {
    PreferenceStore* store = g_installed.load();
    if (!store && !g_warnedDroppedWrite.exchange(true)) {
        Log::Warning(TAG, "no preference store is installed; preference writes are dropped");
    }
    return store;
}

}  // namespace

void Prefs::Install(PreferenceStore* store) {
    g_installed.store(store);
    g_warnedDroppedWrite.store(false);
}

PreferenceStore* Prefs::Current() { return g_installed.load(); }

int Prefs::GetInt(std::string_view key, int defaultValue) {
    PreferenceStore* store = g_installed.load();
    return store ? store->GetInt(key, defaultValue) : defaultValue;
}

bool Prefs::SetInt(std::string_view key, int value) {
    PreferenceStore* store = StoreForWrite();
    return store && store->SetInt(key, value);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    PreferenceStore* store = g_installed.load();
    return store ? store->GetString(key, defaultValue) : std::string(defaultValue);
}

bool Prefs::SetString(std::string_view key, std::string_view value) {
    PreferenceStore* store = StoreForWrite();
    return store && store->SetString(key, value);
}

bool Prefs::HasKey(std::string_view key) {
    PreferenceStore* store = g_installed.load();
    return store && store->HasKey(key);
}

bool Prefs::DeleteKey(std::string_view key) {
    PreferenceStore* store = StoreForWrite();
    return store && store->DeleteKey(key);
}

bool Prefs::DeleteAll() {
    PreferenceStore* store = StoreForWrite();
    return store && store->DeleteAll();
}

PrefsBatch::PrefsBatch() : m_store(g_installed.load()) {
    if (m_store) {
        m_store->BeginBatch();
        m_open = true;
    }
}

PrefsBatch::~PrefsBatch() {
    if (m_open) m_store->RollbackBatch();
}

bool PrefsBatch::Commit() {
    if (!m_open) return false;
    m_open = false;
    return m_store->CommitBatch();
}

}  // namespace engine
