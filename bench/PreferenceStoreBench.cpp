// The cost of one preference write against the cost of the bare SQLite upsert it is built on.
// Both write one row of the same table, in WAL mode with synchronous=NORMAL; the ratio should be near 1.
// Also a won level booked as one batch against the same steps committed key by key.

#include "data/UserData.h"
#include "engine/storage/PreferenceStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh folder for one benchmark, removed afterwards.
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

void BM_PrefsSetInt(benchmark::State& state) {
    BenchFolder folder;
    engine::PreferenceStore::OpenResult opened = engine::PreferenceStore::Open(folder.Path() / "prefs.db");
    if (!opened.store) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    int value = 0;
    for (auto _ : state) opened.store->SetInt("bench.key", ++value);
}
BENCHMARK(BM_PrefsSetInt);

void BM_BareSqliteUpsert(benchmark::State& state) {
    BenchFolder folder;
    const fs::path file = folder.Path() / "bare.db";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                     "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                     "ivalue INTEGER, svalue TEXT) WITHOUT ROWID",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO prefs(key, kind, ivalue, svalue) VALUES(?1, 0, ?2, NULL) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
                       "svalue = excluded.svalue",
                       -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    const std::string key = "bench.key";
    int value = 0;
    for (auto _ : state) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 2, ++value);
        if (sqlite3_step(upsert) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteUpsert);

}  // namespace

// A fresh store installed for the game's preference calls while it lives; an error when none opens.
class InstalledStore {
public:
    InstalledStore() : m_opened(engine::PreferenceStore::Open(m_folder.Path() / "prefs.db")) {
        engine::Prefs::Install(m_opened.store.get());
    }
    ~InstalledStore() { engine::Prefs::Install(nullptr); }
    const std::string* Error() const { return m_opened.store ? nullptr : &m_opened.error; }

private:
    BenchFolder m_folder;
    engine::PreferenceStore::OpenResult m_opened;
};

// A won level's bookkeeping on a map of a few levels, as the level controller books it: one batch.
void BM_BookWinAsOneBatch(benchmark::State& state) {
    InstalledStore store;
    if (const std::string* error = store.Error()) return state.SkipWithError(error->c_str());
    for (auto _ : state) benchmark::DoNotOptimize(UserData::BookWin(3));
}
BENCHMARK(BM_BookWinAsOneBatch);

// The same steps with every key committed on its own, as they were before batches.
void BM_BookWinKeyByKey(benchmark::State& state) {
    InstalledStore store;
    if (const std::string* error = store.Error()) return state.SkipWithError(error->c_str());
    for (auto _ : state) {
        UserData::IncreaseUnlockSkinCount();
        UserData::IncreaseMapLevelIndex();
        benchmark::DoNotOptimize(UserData::GetFlurryLevelID());
        if (UserData::NextLevelIndex() >= 3) UserData::NextMapID();
    }
}
BENCHMARK(BM_BookWinKeyByKey);
