/*
 * Wraps SQLite's default file layer in a second one that forwards its calls and refuses some of
 * them on demand. Register must come before any open through it, since it finds the real layer
 * that the forwarding functions use. Open then places a real file behind each wrapper file, and
 * later calls on that file arrive through METHODS and are unwrapped by Real. The switches belong
 * to the whole process, so a change reaches files already open, except for the read-only mode,
 * which is consulted only while opening.
 */
#include "support/FaultyVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace testsupport {
namespace {

// Atomic, so a test may change a switch while another thread is inside a SQLite call.
std::atomic<FaultyVfs::Mode> g_mode{FaultyVfs::Mode::None};
// Negative means no limit, zero means refuse, and a positive number is how many writes may still
// pass.
std::atomic<int64_t> g_writesLeft{-1};
std::atomic<int64_t> g_writes{0};
sqlite3_vfs* g_real = nullptr;
// SQLite keeps a pointer to this after registration, so it has to outlive every connection.
sqlite3_vfs g_vfs{};

// A file of ours: SQLite's own file follows it in the same block (szOsFile is ours plus theirs).
struct FaultyFile {
    // Must stay the first member: SQLite holds a pointer to this part, and Real casts it back to
    // the whole struct.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file)->real; }

// Whether the next write must fail; counts the ones let through.
bool WriteFails() {
    // A full disk refuses before the allowance is looked at, so such a write is neither counted
    // nor taken from it.
    if (g_mode.load() == FaultyVfs::Mode::DiskFull) return true;
    int64_t left = g_writesLeft.load();
    if (left == 0) return true;
    // After FailWritesAfter(2) two writes take the allowance from 2 to 0 and the third is refused,
    // with Writes() at 2. A negative value is left as it is, so it never runs down to zero.
    if (left > 0) g_writesLeft.fetch_sub(1);
    ++g_writes;
    return false;
}

int Close(sqlite3_file* file) {
    sqlite3_file* real = Real(file);
    // The real file has no methods when its open failed, and then there is nothing to close.
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    return rc;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (WriteFails()) return SQLITE_FULL;
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    // Only the mode counts here; a used-up write allowance does not stop a truncation.
    if (g_mode.load() == FaultyVfs::Mode::DiskFull) return SQLITE_IOERR_TRUNCATE;
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
// With extend at zero the caller wants only what already exists, so that passes even on a full
// disk.
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    // A full disk cannot give the shared index its first pages.
    if (extend && g_mode.load() == FaultyVfs::Mode::DiskFull) return SQLITE_IOERR_SHMSIZE;
    return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

// The order is that of SQLite's struct. Version 2 ends with the shared memory calls, so the two
// null entries, which belong to version 3, are not called.
const sqlite3_io_methods METHODS = {
    2,         Close,     Read,     Write,         Truncate, Sync,     FileSize,
    Lock,      Unlock,    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
    ShmMap,    ShmLock,   ShmBarrier, ShmUnmap,    nullptr,  nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<FaultyFile*>(file);
    // The real file begins right after our struct, in the room that szOsFile reserved for it.
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    // SQLite closes a file whose methods are set even if its open failed, so this stays null until
    // the real layer has set its own.
    ours->base.pMethods = nullptr;
    if (g_mode.load() == FaultyVfs::Mode::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB)) {
        // Journals and other files keep their flags. Create goes together with read-write because
        // it is not valid with read-only: flags 0x106 become 0x101, and a missing database is not
        // made.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = g_real->xOpen(g_real, name, ours->real, flags, outFlags);
    // Follows the real file's methods and not rc, so a failed open that still needs closing gets
    // its close.
    if (ours->real->pMethods) ours->base.pMethods = &METHODS;
    return rc;
}
// This and the calls below pass g_real in place of the layer they were given, because the real one
// may look up its own data through that pointer.
int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return g_real->xDlSym(g_real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); }
int Sleep(sqlite3_vfs*, int micro) { return g_real->xSleep(g_real, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

}  // namespace

void FaultyVfs::Register() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A null name asks for the default layer.
        g_real = sqlite3_vfs_find(nullptr);
        g_vfs.iVersion = 2;
        // SQLite allocates this many bytes per file: with 16 for ours and, say, 120 for the real
        // one, 136.
        g_vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = NAME;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        // The 0 keeps the system's layer as the default, so only connections that ask for NAME
        // come through here.
        sqlite3_vfs_register(&g_vfs, 0);
    });
}

void FaultyVfs::SetMode(Mode mode) { g_mode = mode; }
// Replaces what was left of an earlier allowance and counts from this call on.
void FaultyVfs::FailWritesAfter(int64_t count) { g_writesLeft = count; }
int64_t FaultyVfs::Writes() { return g_writes.load(); }

// A database opened read-only stays so until it is opened again.
void FaultyVfs::Reset() {
    g_mode = Mode::None;
    g_writesLeft = -1;
    g_writes = 0;
}

}  // namespace testsupport
