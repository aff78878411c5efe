/*
 * Keeps events as rows in an SQLite file until a reader takes them with Oldest and deletes them
 * with Remove. Open checks the file, can replace a damaged one with a fresh one, and loads the row
 * count, byte total and dropped count into memory; the writing methods then keep those figures in
 * step with the table, and a failed transaction leaves both as they were. Log adds a row and, when
 * a limit would be passed, trims the oldest rows in the same transaction. A read-only outbox has
 * no prepared statements, and a null m_statements is how the methods recognise it.
 */
#include "engine/storage/EventOutbox.h"

#include "engine/core/Log.h"
#include "engine/storage/DatabaseFile.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <system_error>

namespace engine {
namespace {

constexpr std::string_view TAG = "Outbox";
constexpr int BUSY_TIMEOUT_MS = 1000;  // the maintenance tool reading at the same moment
constexpr int64_t ROW_OVERHEAD = 16;   // the time and the order, counted with the text of each event

// seq is SQLite's row number, and a new row gets the highest existing one plus one, so ordering by
// seq gives the order of logging. The size is stored with each row so that totals can be summed
// without measuring the texts again.
constexpr const char* CREATE_SQL =
    "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY, id TEXT NOT NULL, channel TEXT NOT NULL, "
    "name TEXT NOT NULL, params TEXT NOT NULL, time INTEGER NOT NULL, session TEXT NOT NULL, "
    "version TEXT NOT NULL, size INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;";
// This is only prepared, never stepped: preparing already fails when a column is missing.
constexpr const char* SHAPE_SQL =
    "SELECT seq, id, channel, name, params, time, session, version, size FROM events LIMIT 0";
constexpr const char* INSERT_SQL =
    "INSERT INTO events(id, channel, name, params, time, session, version, size) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
constexpr const char* OLDEST_SQL =
    "SELECT seq, id, channel, name, params, time, session, version FROM events ORDER BY seq LIMIT ?1";
// The limit stays ?1 and the channel ?2 in each variant, so Oldest can bind them the same way
// whichever it picks.
constexpr const char* OLDEST_OF_SQL =
    "SELECT seq, id, channel, name, params, time, session, version FROM events WHERE channel = ?2 "
    "ORDER BY seq LIMIT ?1";
constexpr const char* OLDEST_BUT_SQL =
    "SELECT seq, id, channel, name, params, time, session, version FROM events WHERE channel != ?2 "
    "ORDER BY seq LIMIT ?1";
constexpr const char* SIZES_SQL = "SELECT seq, size FROM events ORDER BY seq";
constexpr const char* REMOVE_SQL = "DELETE FROM events WHERE seq BETWEEN ?1 AND ?2";
constexpr const char* SET_META_SQL =
    "INSERT INTO meta(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// Extended result codes carry the primary code in their low byte: 267 (a corrupt virtual table) &
// 0xff is 11, SQLITE_CORRUPT.
bool Damaging(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// The damaged flag decides whether Open may move the file aside. A busy or unopenable file must
// leave it false, or a healthy database would be replaced.
struct Failure {
    bool damaged = false;
    std::string message;
};

bool Exec(sqlite3* db, const char* sql, Failure& failure) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    // The text is copied into the failure before SQLite's buffer is freed. Freeing a null message
    // does nothing.
    failure = {Damaging(rc), message ? message : sqlite3_errmsg(db)};
    sqlite3_free(message);
    return false;
}

// The first column of the first row as text ("" without a row), or nullopt with the failure.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, Failure& failure) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::optional<std::string> result;
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // The copy has to be made before the statement is finalized, which invalidates the text.
        // SQL NULL becomes "".
        result = text ? text : "";
    } else if (rc == SQLITE_DONE) {
        result = "";
    } else {
        failure = {Damaging(rc), sqlite3_errmsg(db)};
    }
    sqlite3_finalize(stmt);
    return result;
}

std::string Column(sqlite3_stmt* stmt, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    // The length comes from SQLite, so text with a zero byte inside isn't cut short.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, index))) : std::string();
}

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the text must outlive the
// step. A default string_view has a null pointer, which would bind as SQL NULL and break the NOT
// NULL columns, hence the "".
bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                               SQLITE_UTF8) == SQLITE_OK;
}

// Not owned: the destructor clears it when the installed outbox goes away.
EventOutbox* g_installed = nullptr;

}  // namespace

struct EventOutbox::Statements {
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* setMeta = nullptr;
    // Finalizing null does nothing, so this also cleans up when Open fails after preparing only
    // some of them.
    ~Statements() {
        for (sqlite3_stmt* stmt : {insert, remove, setMeta}) sqlite3_finalize(stmt);
    }
};

std::string EventOutbox::RandomId() {
    std::array<unsigned char, 16> bytes{};
    // The system's random source (getentropy: up to 256 bytes in one call, on Linux and in the browser).
    if (getentropy(bytes.data(), bytes.size()) != 0) {
        // No system random source: SQLite's own generator, seeded from the system by SQLite itself.
        sqlite3_randomness(static_cast<int>(bytes.size()), bytes.data());
    }

    static constexpr char HEX[] = "0123456789abcdef";
    std::string id(32, '0');
    // Each byte gives two digits, high half first: 0xA7 becomes "a7", so 16 bytes fill the 32
    // characters.
    for (size_t i = 0; i < bytes.size(); ++i) {
        id[2 * i] = HEX[bytes[i] >> 4];
        id[2 * i + 1] = HEX[bytes[i] & 15];
    }
    return id;
}

// Makes one attempt and, if that proves the file damaged and the options allow it, moves the file
// aside and makes a second. Busy, permission and other plain errors are returned without touching
// the file.
EventOutbox::OpenResult EventOutbox::Open(const std::filesystem::path& file, const Options& options) {
    OpenResult result;
    // Recorded before the attempt, because opening may create the file and the later decision to
    // move it aside needs the earlier answer.
    const bool existed = DatabaseFileExists(file);
    if (!existed && (options.readOnly || !options.create)) {
        result.error = "there is no event outbox at " + file.string();
        return result;
    }
    std::error_code ec;
    // The error is not examined here: if the folder could not be made, opening the database fails
    // and reports it.
    if (!existed && file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

    // One attempt; the failure says whether the file is proven damaged.
    auto attempt = [&](Failure& failure) -> std::unique_ptr<EventOutbox> {
        // This must come before the open, which would discard the log.
        if (std::optional<std::string> empty = EmptyBesideLog(file)) {
            failure = {true, *empty};
            return nullptr;
        }
        std::unique_ptr<EventOutbox> outbox(new EventOutbox());
        outbox->m_path = file;
        outbox->m_options = options;
        outbox->m_session = RandomId();
        const int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
        // Stored before rc is looked at, because SQLite usually hands back a handle even on
        // failure, and the destructor then closes it.
        outbox->m_db = db;
        if (rc != SQLITE_OK) {
            failure = {Damaging(rc), db ? sqlite3_errmsg(db) : "out of memory"};
            return nullptr;
        }
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        // Closing the last connection normally folds the log into the database and deletes it.
        // Switching that off leaves a rejected file and its log as they were found.
        auto keepAsFound = [&] { sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); };
        // A sound database answers with the single row "ok"; otherwise the first row describes the
        // first problem, which is all QueryText reads.
        std::optional<std::string> check = QueryText(db, "PRAGMA quick_check", failure);
        if (!check) return keepAsFound(), nullptr;
        if (*check != "ok") {
            failure = {true, "integrity check failed: " + *check};
            return keepAsFound(), nullptr;
        }
        std::optional<std::string> objects = QueryText(db, "SELECT count(*) FROM sqlite_schema", failure);
        if (!objects) return keepAsFound(), nullptr;
        std::optional<std::string> tables =
            QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='events'", failure);
        if (!tables) return keepAsFound(), nullptr;
        // A file without any objects is simply new and gets its tables below. One with, say, 3
        // objects but no events table belongs to something else and is treated as damaged.
        if (*tables == "0" && *objects != "0") {
            failure = {true, "the file has no events table"};
            return keepAsFound(), nullptr;
        }
        if (*tables != "0") {
            sqlite3_stmt* shape = nullptr;
            rc = sqlite3_prepare_v2(db, SHAPE_SQL, -1, &shape, nullptr);
            sqlite3_finalize(shape);
            if (rc != SQLITE_OK) {
                failure = {true, "the events table has an unexpected layout"};
                return keepAsFound(), nullptr;
            }
        }
        if (!options.readOnly) {
            if (!QueryText(db, "PRAGMA journal_mode=WAL", failure)) return nullptr;
            // In WAL mode a committed transaction is in the log before the call returns: a kill or a crash
            // of the game keeps it. Only a power cut can cost the last moments (as with the saved progress).
            if (!Exec(db, "PRAGMA synchronous=NORMAL", failure)) return nullptr;
            if (!Exec(db, CREATE_SQL, failure)) return nullptr;
        } else if (*tables == "0") {
            return outbox;  // never set up: reads as empty
        }
        // The totals are rebuilt from the rows rather than stored. The dropped count can't be
        // derived that way, so it lives in meta, with 0 when it was never written.
        std::optional<std::string> count = QueryText(db, "SELECT count(*) FROM events", failure);
        std::optional<std::string> bytes = QueryText(db, "SELECT coalesce(sum(size), 0) FROM events", failure);
        std::optional<std::string> dropped =
            QueryText(db, "SELECT coalesce((SELECT value FROM meta WHERE key='dropped'), 0)", failure);
        if (!count || !bytes || !dropped) return keepAsFound(), nullptr;
        outbox->m_count = std::stoll(*count);
        outbox->m_bytes = std::stoll(*bytes);
        outbox->m_dropped = std::stoll(*dropped);
        if (!options.readOnly) {
            outbox->m_statements = std::make_unique<Statements>();
            Statements& s = *outbox->m_statements;
            for (const auto& [sql, stmt] : {std::pair{INSERT_SQL, &s.insert}, std::pair{REMOVE_SQL, &s.remove},
                                            std::pair{SET_META_SQL, &s.setMeta}}) {
                // The persistent flag tells SQLite that these statements will be kept and reused
                // for a long time.
                rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
                if (rc != SQLITE_OK) {
                    failure = {Damaging(rc), sqlite3_errmsg(db)};
                    return nullptr;
                }
            }
        }
        return outbox;
    };

    Failure failure;
    if ((result.outbox = attempt(failure))) return result;
    // Moving aside needs all four: proven damage, write access, the caller's consent and a file
    // that was there before this call.
    if (!failure.damaged || options.readOnly || !options.moveAsideDamaged || !existed) {
        result.error = "event outbox " + file.string() + (failure.damaged ? " is damaged: " : ": ") + failure.message;
        return result;
    }
    std::string moveError;
    // The failed attempt has already destroyed its outbox, so the database is closed before its
    // files are renamed.
    std::optional<std::filesystem::path> aside = MoveDatabaseAside(file, moveError);
    if (!aside) {
        result.error = "event outbox " + file.string() + " is damaged (" + failure.message + ") and " + moveError;
        return result;
    }
    result.recovered = true;
    result.movedAsidePath = aside->string();
    Failure fresh;
    if (!(result.outbox = attempt(fresh))) {
        result.error = "event outbox " + file.string() + " was moved aside and a fresh one cannot be made: " +
                       fresh.message;
        return result;
    }
    // After a recovery the error holds the reason for the damage even though the outbox is usable,
    // so callers must test the outbox, not the error text.
    result.error = failure.message;
    Log::Warning(TAG, "event outbox " + file.string() + " was damaged (" + failure.message + "); moved it to " +
                          result.movedAsidePath + " and started a fresh one");
    return result;
}

EventOutbox::~EventOutbox() {
    if (g_installed == this) g_installed = nullptr;
    // The statements belong to the connection and are released before it is closed.
    m_statements.reset();
    if (m_db) sqlite3_close_v2(m_db);
}

void EventOutbox::Install(EventOutbox* outbox) { g_installed = outbox; }
EventOutbox* EventOutbox::Current() { return g_installed; }
void EventOutbox::SetOnLogged(std::function<void()> onLogged) { m_onLogged = std::move(onLogged); }

// Needs a writable outbox, since m_statements is used unchecked. It joins a transaction that is
// already open, which Trim relies on; otherwise the write commits by itself.
bool EventOutbox::SetMeta(std::string_view key, int64_t value) {
    sqlite3_stmt* stmt = m_statements->setMeta;
    BindText(stmt, 1, key);
    sqlite3_bind_int64(stmt, 2, value);
    const int rc = sqlite3_step(stmt);
    // The reset makes the statement ready for new bindings and ends its hold on the database.
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

// Builds the row, inserts it and makes room if needed. False means the event was not stored and
// the totals are unchanged.
bool EventOutbox::Log(std::string_view channel, std::string_view name, const std::vector<EventParameter>& parameters) {
    if (!m_statements) {
        Log::Error(TAG, "the event outbox was opened read-only; '" + std::string(name) + "' was not kept");
        return false;
    }
    std::string params = "{}";
    if (!parameters.empty()) {
        nlohmann::json object = nlohmann::json::object();
        // Parameters that share a name collapse into one, and the last value wins.
        for (const EventParameter& p : parameters) object[p.name] = p.value;
        // Invalid UTF-8 is replaced, because the default handler would throw.
        params = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string id = RandomId();
    // With an id of 32 bytes, channel 4, name 5, params "{}" 2, session 32 and version 5, the size
    // is 80 + 16 = 96.
    const int64_t size = static_cast<int64_t>(id.size() + channel.size() + name.size() + params.size() +
                                              m_session.size() + m_options.version.size()) +
                         ROW_OVERHEAD;
    // Checked as if the new event were already in: with maxEvents 1000 and 1000 stored, 1001 >
    // 1000 calls for a trim, while 999 stored does not.
    const bool overBound = m_count + 1 > static_cast<int64_t>(m_options.maxEvents) ||
                           m_bytes + size > static_cast<int64_t>(m_options.maxBytes);
    Failure failure;
    // A plain insert commits by itself. Only insert plus trim needs a transaction, and IMMEDIATE
    // takes the write lock up front, so contention shows before anything is written.
    if (overBound && !Exec(m_db, "BEGIN IMMEDIATE", failure)) {
        Log::Error(TAG, "could not log '" + std::string(name) + "': " + failure.message);
        return false;
    }
    sqlite3_stmt* stmt = m_statements->insert;
    BindText(stmt, 1, id);
    BindText(stmt, 2, channel);
    BindText(stmt, 3, name);
    BindText(stmt, 4, params);
    sqlite3_bind_int64(stmt, 5, now);
    BindText(stmt, 6, m_session);
    BindText(stmt, 7, m_options.version);
    sqlite3_bind_int64(stmt, 8, size);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    bool kept = rc == SQLITE_DONE;
    if (kept) {
        ++m_count;
        m_bytes += size;
    }
    if (overBound) {
        // This snapshot already includes the new row, so the undo below takes it off again.
        // Starting from 10 events, the snapshot is 11 and Trim brings the count to 10; if COMMIT
        // then fails, 11 - 1 restores 10.
        const int64_t count = m_count, bytes = m_bytes, dropped = m_dropped;
        kept = kept && Trim() && Exec(m_db, "COMMIT", failure);
        if (!kept) {
            Exec(m_db, "ROLLBACK", failure);
            m_count = count - (rc == SQLITE_DONE ? 1 : 0);
            m_bytes = bytes - (rc == SQLITE_DONE ? size : 0);
            m_dropped = dropped;
        }
    }
    if (!kept) {
        Log::Error(TAG, "could not log '" + std::string(name) + "' in " + m_path.string() + ": " +
                            sqlite3_errmsg(m_db));
        return false;
    }
    // Runs after the row is committed, so the listener can already read the event through Oldest.
    if (m_onLogged) m_onLogged();
    return true;
}

// Deletes just enough of the oldest rows to get back under both limits and adds them to the
// dropped count. It must run inside Log's transaction, so that the deletion and the new dropped
// count are committed or undone together.
bool EventOutbox::Trim() {
    sqlite3_stmt* sizes = nullptr;
    if (sqlite3_prepare_v2(m_db, SIZES_SQL, -1, &sizes, nullptr) != SQLITE_OK) return false;
    int64_t count = m_count, bytes = m_bytes, last = -1, gone = 0;
    // Walks from the oldest row on, working on local copies. With maxEvents 3 and rows 5, 6, 7, 8,
    // one step takes the count from 4 to 3 and leaves last at 5, provided the bytes fit too.
    while (count > static_cast<int64_t>(m_options.maxEvents) || bytes > static_cast<int64_t>(m_options.maxBytes)) {
        if (sqlite3_step(sizes) != SQLITE_ROW) break;
        last = sqlite3_column_int64(sizes, 0);
        bytes -= sqlite3_column_int64(sizes, 1);
        --count;
        ++gone;
    }
    sqlite3_finalize(sizes);
    if (gone == 0) return true;
    sqlite3_stmt* remove = m_statements->remove;
    // Nothing older than last was passed over, so an open lower bound removes exactly the rows
    // counted.
    sqlite3_bind_int64(remove, 1, INT64_MIN);
    sqlite3_bind_int64(remove, 2, last);
    const int rc = sqlite3_step(remove);
    sqlite3_reset(remove);
    if (rc != SQLITE_DONE || !SetMeta("dropped", m_dropped + gone)) return false;
    // The fields change only once both writes have succeeded.
    m_count = count;
    m_bytes = bytes;
    m_dropped += gone;
    return true;
}

std::vector<OutboxEvent> EventOutbox::Oldest(size_t limit, std::string_view channel, bool allBut) const {
    std::vector<OutboxEvent> events;
    // The shortcut is for the writing outbox only. A read-only one loaded its count at opening,
    // and another process may have added rows since.
    if (m_count == 0 && m_statements) return events;  // nothing stored: no query at all
    sqlite3_stmt* stmt = nullptr;
    const char* sql = channel.empty() ? OLDEST_SQL : allBut ? OLDEST_BUT_SQL : OLDEST_OF_SQL;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return events;
    }
    // A negative LIMIT means no limit in SQLite, so a huge size_t is capped rather than cast to a
    // negative number.
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(std::min<size_t>(limit, INT64_MAX)));
    if (!channel.empty()) BindText(stmt, 2, channel);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        OutboxEvent& e = events.emplace_back();
        e.seq = sqlite3_column_int64(stmt, 0);
        e.id = Column(stmt, 1);
        e.channel = Column(stmt, 2);
        e.name = Column(stmt, 3);
        e.parameters = Column(stmt, 4);
        e.timeUnixNano = sqlite3_column_int64(stmt, 5);
        e.session = Column(stmt, 6);
        e.version = Column(stmt, 7);
    }
    sqlite3_finalize(stmt);
    return events;
}

// Both ends of the range are included, and the channel filter should match the one given to
// Oldest. If A holds seq 1 and 3 and B holds 2, Remove(1, 3, "A") leaves row 2 in place. These
// rows don't count as dropped.
bool EventOutbox::Remove(int64_t firstSeq, int64_t lastSeq, std::string_view channel, bool allBut) {
    if (!m_statements) return false;
    // What goes is counted over the batch's range alone (of one channel, or of all but one, when a channel
    // is named), in the same transaction as the delete.
    const std::string where = std::string(" WHERE seq BETWEEN ?1 AND ?2") +
                              (channel.empty() ? "" : allBut ? " AND channel != ?3" : " AND channel = ?3");
    // Serves the count and either delete, because the parameter numbers are the same in all of
    // them.
    const auto bind = [&](sqlite3_stmt* statement) {
        sqlite3_bind_int64(statement, 1, firstSeq);
        sqlite3_bind_int64(statement, 2, lastSeq);
        if (!channel.empty()) BindText(statement, 3, channel);
    };
    Failure failure;
    if (!Exec(m_db, "BEGIN IMMEDIATE", failure)) return false;
    int64_t count = 0, bytes = 0;
    sqlite3_stmt* range = nullptr;
    int rc = sqlite3_prepare_v2(m_db, ("SELECT count(*), coalesce(sum(size), 0) FROM events" + where).c_str(), -1,
                                &range, nullptr);
    if (rc == SQLITE_OK) {
        bind(range);
        rc = sqlite3_step(range);
        if (rc == SQLITE_ROW) {
            count = sqlite3_column_int64(range, 0);
            bytes = sqlite3_column_int64(range, 1);
        }
    }
    sqlite3_finalize(range);
    bool removed = false;
    // An aggregate query yields a row even for an empty range, so any other rc means the count
    // failed and nothing may be deleted.
    if (rc == SQLITE_ROW && channel.empty()) {
        sqlite3_stmt* remove = m_statements->remove;  // the whole range: the statement kept for it
        bind(remove);
        removed = sqlite3_step(remove) == SQLITE_DONE;
        sqlite3_reset(remove);
    } else if (rc == SQLITE_ROW) {
        sqlite3_stmt* remove = nullptr;
        if (sqlite3_prepare_v2(m_db, ("DELETE FROM events" + where).c_str(), -1, &remove, nullptr) == SQLITE_OK) {
            bind(remove);
            removed = sqlite3_step(remove) == SQLITE_DONE;
        }
        sqlite3_finalize(remove);
    }
    if (!removed || !Exec(m_db, "COMMIT", failure)) {
        Exec(m_db, "ROLLBACK", failure);
        return false;
    }
    // Adjusted only after the commit, so a failed removal leaves the totals matching the table.
    m_count -= count;
    m_bytes -= bytes;
    return true;
}

bool EventOutbox::Clear() {
    if (!m_statements) return false;
    Failure failure;
    // Emptying meta also resets the stored dropped count. Execution stops at the first failing
    // statement, which can leave the transaction open for the rollback below.
    if (!Exec(m_db, "BEGIN IMMEDIATE; DELETE FROM events; DELETE FROM meta; COMMIT", failure)) {
        Exec(m_db, "ROLLBACK", failure);
        return false;
    }
    m_count = 0;
    m_bytes = 0;
    m_dropped = 0;
    // An emptied table starts numbering again at 1, so a seq read before the clear may later name
    // a different event.
    ++m_generation;
    return true;
}

// Subtracts what was reported instead of zeroing, so drops that happened in the meantime survive:
// 7 dropped and 5 reported leaves 2. Reporting more than there are stops at 0.
bool EventOutbox::ForgetDropped(int64_t reported) {
    if (!m_statements || reported <= 0) return true;
    const int64_t left = std::max<int64_t>(0, m_dropped - reported);
    if (!SetMeta("dropped", left)) return false;
    m_dropped = left;
    return true;
}

// The totals come from memory, while the channel counts and the oldest time are queried. A failed
// query leaves its part of the result unfilled.
EventOutbox::Stats EventOutbox::GetStats() const {
    Stats stats;
    stats.count = m_count;
    stats.pendingBytes = m_bytes;
    stats.dropped = m_dropped;
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "SELECT channel, count(*) FROM events GROUP BY channel ORDER BY channel";
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            stats.channels.push_back({Column(stmt, 0), sqlite3_column_int64(stmt, 1)});
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    // Oldest means first logged, by seq, so a changed system clock doesn't alter which row is
    // picked.
    if (sqlite3_prepare_v2(m_db, "SELECT time FROM events ORDER BY seq LIMIT 1", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        stats.oldestUnixNano = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return stats;
}

}  // namespace engine
