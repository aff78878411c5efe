#include "engine/storage/PreferenceStore.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <climits>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace engine {
namespace {

constexpr std::string_view TAG = "Prefs";
constexpr int KIND_INT = 0;
constexpr int KIND_STRING = 1;
constexpr int BUSY_TIMEOUT_MS = 250;  // another process holding the file briefly should not fail a write

constexpr const char* CREATE_TABLE_SQL =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ivalue INTEGER, svalue TEXT) WITHOUT ROWID";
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

// The first column of the first row of a query, or the SQLite error in `error`.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::optional<std::string> result;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        result = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : std::string();
    } else if (rc == SQLITE_DONE) {
        result = std::string();
    } else {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return result;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(db);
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
std::optional<TableState> InspectTable(sqlite3* db, std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::vector<std::pair<std::string, int>> columns;  // name and primary-key position
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        columns.emplace_back(name ? name : "", sqlite3_column_int(stmt, 5));
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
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

// Checks an opened file and readies it for use; gives the reason when the file is unusable.
std::optional<std::string> CheckAndSetUp(sqlite3* db) {
    std::string error;
    // Everything that only reads comes first, so a file that turns out to be bad is moved aside unchanged.
    std::optional<std::string> check = QueryText(db, "PRAGMA quick_check", error);
    if (!check) return error;
    if (*check != "ok") return "integrity check failed: " + OneLine(*check);
    std::optional<std::string> objects = QueryText(db, "SELECT count(*) FROM sqlite_schema", error);
    if (!objects) return error;
    std::optional<TableState> table = InspectTable(db, error);
    if (!table) return error;
    if (*table == TableState::WrongShape) return std::string("the prefs table has an unexpected layout");
    if (*table == TableState::Missing && *objects != "0") return std::string("the file has no prefs table");

    std::optional<std::string> mode = QueryText(db, "PRAGMA journal_mode=WAL", error);
    if (!mode) return error;
    if (!Exec(db, "PRAGMA synchronous=NORMAL", error)) return error;
    if (*table == TableState::Missing && !Exec(db, CREATE_TABLE_SQL, error)) return error;
    return std::nullopt;
}

// Today's local time as YYYYMMDD-HHMMSS, for naming a file that was moved aside.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Renames the file and its -wal/-shm companions to an unused "<name>.corrupt-<time>" name; never deletes.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& error) {
    const std::string base = file.string() + ".corrupt-" + TimeStamp();
    std::string target = base;
    for (int counter = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++counter) {
        target = base + "-" + std::to_string(counter);
    }
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        error = "cannot move " + file.string() + " aside: " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path companion = file.string() + suffix;
        if (Exists(companion)) std::filesystem::rename(companion, target + suffix, ec);
    }
    return std::filesystem::path(target);
}

// The parts of a string_view SQLite can bind; an empty view must still bind as text, not NULL.
const char* BindData(std::string_view text) { return text.data() ? text.data() : ""; }

}  // namespace

namespace {

uint64_t NextStoreId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace

struct PreferenceStore::Impl {
    std::filesystem::path path;
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* setInt = nullptr;
    sqlite3_stmt* setString = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::mutex mutex;  // the prepared statements are shared, so one call at a time
    uint64_t id = NextStoreId();
    std::atomic<uint64_t> revision{0};  // counts the writes this store made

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

    // Runs a bound write to completion; logs one line on failure. The statement is left reset.
    void FinishWrite(sqlite3_stmt* stmt, bool bound, std::string_view what, std::string_view key) {
        ++revision;  // counted even when the write fails: a reader's cache must look again
        const int rc = bound ? sqlite3_step(stmt) : SQLITE_TOOBIG;
        if (rc != SQLITE_DONE) {
            std::string line = "could not " + std::string(what);
            if (!key.empty()) line += " '" + std::string(key) + "'";
            line += " in " + path.string() + ": " + (bound ? sqlite3_errmsg(db) : "value too large");
            Log::Error(TAG, line);
        }
        sqlite3_reset(stmt);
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

PreferenceStore::~PreferenceStore() = default;

PreferenceStore::OpenResult PreferenceStore::Open(const std::filesystem::path& file) {
    OpenResult result;

    // One attempt at opening `file` as a store; on failure the file is closed again, unchanged.
    auto attempt = [&file](std::string& error) -> std::unique_ptr<Impl> {
        auto impl = std::make_unique<Impl>();
        impl->path = file;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr) != SQLITE_OK) {
            error = impl->db ? sqlite3_errmsg(impl->db) : "out of memory";
            return nullptr;
        }
        sqlite3_busy_timeout(impl->db, BUSY_TIMEOUT_MS);
        std::optional<std::string> problem = CheckAndSetUp(impl->db);
        if (!problem && !impl->Prepare(error)) problem = error;
        if (problem) {
            error = *problem;
            // A bad file must keep its bytes and its WAL exactly as found.
            sqlite3_db_config(impl->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            return nullptr;
        }
        return impl;
    };

    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const bool existed = Exists(file);

    std::string error;
    if (std::unique_ptr<Impl> impl = attempt(error)) {
        result.store.reset(new PreferenceStore(std::move(impl)));
        return result;
    }
    if (!existed) {
        result.error = "cannot create preference store " + file.string() + ": " + error;
        Log::Error(TAG, result.error);
        return result;
    }

    result.error = error;
    std::string moveError;
    std::optional<std::filesystem::path> aside = MoveAside(file, moveError);
    if (!aside) {
        result.error = "preference store " + file.string() + " is unusable (" + error + ") and " + moveError;
        Log::Error(TAG, result.error);
        return result;
    }
    result.recovered = true;
    result.movedAsidePath = aside->string();

    std::string freshError;
    std::unique_ptr<Impl> impl = attempt(freshError);
    if (!impl) {
        result.error = "preference store " + file.string() + " was unusable (" + error + "), moved it to " +
                       result.movedAsidePath + ", and a fresh one cannot be created: " + freshError;
        Log::Error(TAG, result.error);
        return result;
    }
    Log::Warning(TAG, "preference store " + file.string() + " was unusable (" + error + "); moved it to " +
                          result.movedAsidePath + " and started a fresh one");
    result.store.reset(new PreferenceStore(std::move(impl)));
    return result;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(m_impl->mutex);
    std::optional<Impl::Found> found = m_impl->Find(key, false);
    if (!found || found->kind != KIND_INT) return defaultValue;
    if (found->intValue < INT_MIN || found->intValue > INT_MAX) return defaultValue;
    return static_cast<int>(found->intValue);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(m_impl->mutex);
    sqlite3_stmt* stmt = m_impl->setInt;
    const bool bound = m_impl->BindText(stmt, 1, key) && sqlite3_bind_int64(stmt, 2, value) == SQLITE_OK;
    m_impl->FinishWrite(stmt, bound, "write key", key);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(m_impl->mutex);
    std::optional<Impl::Found> found = m_impl->Find(key, true);
    if (!found || found->kind != KIND_STRING) return std::string(defaultValue);
    return std::move(found->text);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_impl->mutex);
    sqlite3_stmt* stmt = m_impl->setString;
    const bool bound = m_impl->BindText(stmt, 1, key) && m_impl->BindText(stmt, 2, value);
    m_impl->FinishWrite(stmt, bound, "write key", key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->Find(key, false).has_value();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(m_impl->mutex);
    const bool bound = m_impl->BindText(m_impl->remove, 1, key);
    m_impl->FinishWrite(m_impl->remove, bound, "delete key", key);
}

void PreferenceStore::DeleteAll() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->FinishWrite(m_impl->removeAll, true, "delete all keys", "");
}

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

void Prefs::SetInt(std::string_view key, int value) {
    if (PreferenceStore* store = StoreForWrite()) store->SetInt(key, value);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    PreferenceStore* store = g_installed.load();
    return store ? store->GetString(key, defaultValue) : std::string(defaultValue);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    if (PreferenceStore* store = StoreForWrite()) store->SetString(key, value);
}

bool Prefs::HasKey(std::string_view key) {
    PreferenceStore* store = g_installed.load();
    return store && store->HasKey(key);
}

void Prefs::DeleteKey(std::string_view key) {
    if (PreferenceStore* store = StoreForWrite()) store->DeleteKey(key);
}

void Prefs::DeleteAll() {
    if (PreferenceStore* store = StoreForWrite()) store->DeleteAll();
}

}  // namespace engine
