#pragma once
// A file layer for SQLite that passes everything to the system's own and can be told to fail like a real
// disk does: full, read-only, or failing every write after a number of them. Tests open a store through
// it with PreferenceStore::OpenOptions::vfs = FaultyVfs::NAME.

#include <cstdint>

namespace testsupport {

class FaultyVfs {
public:
    static constexpr const char* NAME = "snubble-faulty";

    enum class Mode {
        None,          // a healthy disk
        DiskFull,      // every write and every growth of a file or of the shared index fails as a full disk does
        ReadOnlyFile,  // the database file opens for reading only, as a file without write permission does
    };

    static void Register();  // once per process; later calls do nothing
    static void SetMode(Mode mode);
    // Lets `count` more writes reach the disk, then fails every write as a full disk would; -1 never.
    static void FailWritesAfter(int64_t count);
    static int64_t Writes();  // writes that reached the disk since the last Reset
    static void Reset();      // a healthy disk again, counters cleared
};

// Puts the disk back in order when a test ends, whatever it asserted.
struct FaultyVfsScope {
    FaultyVfsScope() { FaultyVfs::Register(); FaultyVfs::Reset(); }
    ~FaultyVfsScope() { FaultyVfs::Reset(); }
};

}  // namespace testsupport
