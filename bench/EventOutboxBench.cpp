// The cost of one event logged into the outbox against a bare SQLite insert of the same row into the same
// table, both in WAL mode with synchronous=NORMAL. The outbox also draws the random id, reads the clock and
// writes the parameters as JSON; the goal is at most 1.5 times the bare insert. Also the cost once the
// outbox is full and every event drops the oldest.

#include "engine/storage/EventOutbox.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "snubble-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The social network's level event: the longest the game logs.
const std::vector<engine::EventParameter> PARAMETERS = {{"fb_level", "12"}, {"fb_success", "1"}};
constexpr const char* PARAMETERS_JSON = R"({"fb_level":"12","fb_success":"1"})";

void LogEvents(benchmark::State& state, size_t maxEvents) {
    BenchFolder folder;
    engine::EventOutbox::Options options;
    options.version = "1.0.0";
    options.maxEvents = maxEvents;
    engine::EventOutbox::OpenResult opened = engine::EventOutbox::Open(folder.Path() / "events.db", options);
    if (!opened.outbox) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    if (maxEvents < 1000000) {
        for (size_t i = 0; i < maxEvents; ++i) opened.outbox->Log("social", "fb_mobile_level_achieved", PARAMETERS);
    }
    for (auto _ : state) {
        if (!opened.outbox->Log("social", "fb_mobile_level_achieved", PARAMETERS)) {
            state.SkipWithError("Log failed");
            return;
        }
    }
}

void BM_OutboxLog(benchmark::State& state) { LogEvents(state, 100000000); }
BENCHMARK(BM_OutboxLog);

// Full at the game's bound: each event also drops the oldest and counts it.
void BM_OutboxLogWhenFull(benchmark::State& state) { LogEvents(state, 10000); }
BENCHMARK(BM_OutboxLogWhenFull);

void BM_BareSqliteEventInsert(benchmark::State& state) {
    BenchFolder folder;
    const fs::path file = folder.Path() / "bare.db";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                     "CREATE TABLE events(seq INTEGER PRIMARY KEY, id TEXT NOT NULL, channel TEXT NOT NULL, "
                     "name TEXT NOT NULL, params TEXT NOT NULL, time INTEGER NOT NULL, session TEXT NOT NULL, "
                     "version TEXT NOT NULL, size INTEGER NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO events(id, channel, name, params, time, session, version, size) "
                       "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
                       -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string session = "fedcba9876543210fedcba9876543210";
    int64_t time = 1700000000000000000;
    auto text = [&](int index, const std::string& value) {
        sqlite3_bind_text(insert, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    };
    const std::string channel = "social", name = "fb_mobile_level_achieved", params = PARAMETERS_JSON, version = "1.0.0";
    for (auto _ : state) {
        text(1, id);
        text(2, channel);
        text(3, name);
        text(4, params);
        sqlite3_bind_int64(insert, 5, ++time);
        text(6, session);
        text(7, version);
        sqlite3_bind_int64(insert, 8, 150);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteEventInsert);

}  // namespace
