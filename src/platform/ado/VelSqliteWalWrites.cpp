#include "platform/ado/VelSqliteWalWrites.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <vector>

namespace VelSqliteWalWritesImpl {

// The head of a frame of the log: page number, then the database's size in
// pages after the commit (nonzero for a commit's last frame only), salts and
// checksums. The log's own head (32 bytes at offset 0) is no frame.
constexpr int kFrameHead = 24;
constexpr sqlite3_int64 kLogHead = 32;
// At most this many bytes are gathered: the underlying layer writes no more
// than this at once (it takes the length modulo 128 KiB), and a large
// transaction's frames go out a run at a time.
constexpr size_t kMaxGathered = 0x1ffff;

// What a log file gathers.
struct TGathered {
  std::vector<char> Bytes;
  sqlite3_int64 At = 0;
  bool CommitNext = false;  // the last write was the head of a commit's last frame
  // A gathered write that failed. The engine took those bytes as written,
  // so the transaction they belong to must not commit: every operation of
  // the log answers the error until the connection leaves its write
  // transaction (the engine then drops the frames it wrote past the last
  // commit). A failure when it leaves is answered once, by the log's next
  // operation, as is one nothing answered before it left.
  int Error = SQLITE_OK;
  bool ErrorUntilWriteEnds = false;
  bool ErrorAnswered = false;
};

// A file of this layer: the engine's view of it, the underlying file right
// after it in the same allocation. Plain data, so the engine's pointer to
// Base is a pointer to the whole.
struct TFile {
  sqlite3_file Base;
  sqlite3_file* Real;
  const char* Name;      // a main database: the name the engine opened it by
  TFile* Log;            // a main database: its open log
  TFile* Db;             // a log: the main database it belongs to
  TGathered* Gathered;   // a log that gathers its writes; nullptr otherwise
};

constexpr size_t RealOffset() { return (sizeof(TFile) + 7) & ~size_t(7); }

TFile* Of(sqlite3_file* f) { return reinterpret_cast<TFile*>(f); }
const sqlite3_io_methods* RealMethods(TFile* f) { return f->Real->pMethods; }

sqlite3_vfs* Below() {
  static sqlite3_vfs* const below = sqlite3_vfs_find(nullptr);
  return below;
}

// The main databases open through this layer, by the name pointer the engine
// gave: the engine names a database's log from the same text, and
// sqlite3_filename_database gives that pointer back for the log's name.
std::mutex& OpenLock() {
  static std::mutex lock;
  return lock;
}
std::vector<TFile*>& OpenDatabases() {
  static std::vector<TFile*> open;
  return open;
}

// Writes what the log gathered (nothing when nothing is waiting). A
// failure stays with the log (see TGathered::Error); Answered: the caller
// answers it to the engine.
int WriteGathered(TFile* log, bool answered = true) {
  TGathered* g = log ? log->Gathered : nullptr;
  if (!g) return SQLITE_OK;
  g->CommitNext = false;
  if (g->Bytes.empty()) return SQLITE_OK;
  const int rc = RealMethods(log)->xWrite(log->Real, g->Bytes.data(), int(g->Bytes.size()), g->At);
  g->Bytes.clear();
  if (rc != SQLITE_OK && g->Error == SQLITE_OK) {
    g->Error = rc;
    g->ErrorUntilWriteEnds = true;
    g->ErrorAnswered = answered;
  }
  return rc;
}

// Before an operation of the log: an earlier failure is answered, else
// what was gathered is written.
int BeforeLogOperation(TFile* f) {
  TGathered* g = f->Gathered;
  if (!g) return SQLITE_OK;
  if (const int kept = g->Error; kept != SQLITE_OK) {
    g->Bytes.clear();
    g->CommitNext = false;
    if (!g->ErrorUntilWriteEnds) g->Error = SQLITE_OK;
    g->ErrorAnswered = true;
    return kept;
  }
  return WriteGathered(f);
}

int Close(sqlite3_file* file) {
  TFile* f = Of(file);
  int rc = BeforeLogOperation(f);
  {
    std::lock_guard<std::mutex> locked(OpenLock());
    if (f->Db && f->Db->Log == f) f->Db->Log = nullptr;
    if (f->Log && f->Log->Db == f) f->Log->Db = nullptr;
    auto& open = OpenDatabases();
    for (auto it = open.begin(); it != open.end(); ++it)
      if (*it == f) {
        open.erase(it);
        break;
      }
  }
  const int closed = RealMethods(f) ? RealMethods(f)->xClose(f->Real) : SQLITE_OK;
  delete f->Gathered;
  f->Gathered = nullptr;
  return rc != SQLITE_OK ? rc : closed;
}

// An operation of a file: on a log, what it gathered is written first (and
// an earlier failure answered), then the underlying file's method runs.
template <auto Method, typename... TArgs>
int AfterGathered(sqlite3_file* file, TArgs... args) {
  TFile* f = Of(file);
  if (const int rc = BeforeLogOperation(f); rc != SQLITE_OK) return rc;
  return (RealMethods(f)->*Method)(f->Real, args...);
}
constexpr auto Read = AfterGathered<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
constexpr auto Truncate = AfterGathered<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
constexpr auto Sync = AfterGathered<&sqlite3_io_methods::xSync, int>;
constexpr auto FileSize = AfterGathered<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
constexpr auto Lock = AfterGathered<&sqlite3_io_methods::xLock, int>;
constexpr auto CheckReservedLock = AfterGathered<&sqlite3_io_methods::xCheckReservedLock, int*>;
constexpr auto FileControl = AfterGathered<&sqlite3_io_methods::xFileControl, int, void*>;
constexpr auto Fetch = AfterGathered<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>;

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  TFile* f = Of(file);
  TGathered* g = f->Gathered;
  if (!g) return RealMethods(f)->xWrite(f->Real, data, amount, offset);
  if (g->Error != SQLITE_OK) return BeforeLogOperation(f);
  // Only a write that goes on where the last one ended joins it.
  if (!g->Bytes.empty() && offset != g->At + sqlite3_int64(g->Bytes.size()))
    if (const int rc = WriteGathered(f); rc != SQLITE_OK) return rc;
  const char* bytes = static_cast<const char*>(data);
  const bool endsCommit = g->CommitNext;
  // The head of a commit's last frame: the page that follows ends the commit.
  const bool commitHead =
      amount == kFrameHead && offset >= kLogHead && (bytes[4] != 0 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0);
  // A run that would grow too long is written first; a write longer than a
  // run may be goes out as it is.
  if (!g->Bytes.empty() && g->Bytes.size() + size_t(amount) > kMaxGathered)
    if (const int rc = WriteGathered(f); rc != SQLITE_OK) return rc;
  if (size_t(amount) > kMaxGathered) {
    g->CommitNext = false;
    return RealMethods(f)->xWrite(f->Real, data, amount, offset);
  }
  if (commitHead && g->Bytes.empty()) {
    // No frame of its commit before it here: a commit of one page, or a head
    // written again with its checksum after the commit's frames, which
    // nothing follows. Written at once, as is the page after it.
    const int rc = RealMethods(f)->xWrite(f->Real, data, amount, offset);
    g->CommitNext = rc == SQLITE_OK;
    return rc;
  }
  const bool first = g->Bytes.empty();
  try {
    g->Bytes.insert(g->Bytes.end(), bytes, bytes + amount);
  } catch (const std::bad_alloc&) {
    // No memory to gather: what was gathered and this write go out now.
    if (const int rc = WriteGathered(f); rc != SQLITE_OK) return rc;
    return RealMethods(f)->xWrite(f->Real, data, amount, offset);
  }
  if (first) g->At = offset;
  g->CommitNext = commitHead;
  if (endsCommit) return WriteGathered(f);
  return SQLITE_OK;
}

int Unlock(sqlite3_file* file, int level) {
  TFile* f = Of(file);
  const int rc = BeforeLogOperation(f);
  const int unlocked = RealMethods(f)->xUnlock(f->Real, level);
  return rc != SQLITE_OK ? rc : unlocked;
}

int SectorSize(sqlite3_file* file) {
  TFile* f = Of(file);
  return RealMethods(f)->xSectorSize(f->Real);
}

int DeviceCharacteristics(sqlite3_file* file) {
  TFile* f = Of(file);
  return RealMethods(f)->xDeviceCharacteristics(f->Real);
}

// The shared index belongs to the main database: every use of it first
// writes what the database's log gathered. The engine passes the barrier
// before it publishes a commit, and takes or leaves the write lock through
// ShmLock, so no reader or other writer meets the log without those writes.
// These methods cannot answer a failed write (the engine ignores what the
// barrier and an unlock return): the log's later operations answer it.
// Nothing is gathered at the barrier in the engine's own course: a commit's
// frames are written with its last frame, before the barrier that
// publishes it.
template <auto Method, typename... TArgs>
auto ShmAfterGathered(sqlite3_file* file, TArgs... args) {
  TFile* f = Of(file);
  if (f->Log) WriteGathered(f->Log, false);
  return (RealMethods(f)->*Method)(f->Real, args...);
}
constexpr auto ShmMap = ShmAfterGathered<&sqlite3_io_methods::xShmMap, int, int, int, void volatile**>;
constexpr auto ShmBarrier = ShmAfterGathered<&sqlite3_io_methods::xShmBarrier>;
constexpr auto ShmUnmap = ShmAfterGathered<&sqlite3_io_methods::xShmUnmap, int>;

// The engine's write lock of the log is the first lock of the shared index.
constexpr int kWriteLock = 0;

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  TFile* f = Of(file);
  TGathered* g = f->Log ? f->Log->Gathered : nullptr;
  // A write failing here is kept for the log.
  const int written = g ? WriteGathered(f->Log, false) : SQLITE_OK;
  const int rc = RealMethods(f)->xShmLock(f->Real, offset, n, flags);
  // Leaving the write transaction: it committed (its frames were written
  // with its last frame) or its frames are dropped. A failure already
  // answered is done with; one that was not (this write's, say) is answered
  // once, by the log's next operation.
  if (g && g->ErrorUntilWriteEnds && (flags & SQLITE_SHM_UNLOCK) && (flags & SQLITE_SHM_EXCLUSIVE) &&
      offset <= kWriteLock && kWriteLock < offset + n) {
    g->ErrorUntilWriteEnds = false;
    if (g->ErrorAnswered && written == SQLITE_OK) g->Error = SQLITE_OK;
  }
  return rc;
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
  TFile* f = Of(file);
  return RealMethods(f)->xUnfetch(f->Real, offset, p);
}

// The methods for a file whose underlying methods are of this version (the
// shared index from 2 on, fetching from 3 on).
const sqlite3_io_methods* MethodsOfVersion(int version) {
  static const sqlite3_io_methods v1 = {1,        Close,     Read, Write,      Truncate,   Sync,      FileSize,
                                        Lock,     Unlock,    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
                                        nullptr,  nullptr,   nullptr, nullptr, nullptr,    nullptr};
  static const sqlite3_io_methods v2 = {2,        Close,     Read, Write,      Truncate,   Sync,      FileSize,
                                        Lock,     Unlock,    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
                                        ShmMap,   ShmLock,   ShmBarrier, ShmUnmap, nullptr, nullptr};
  static const sqlite3_io_methods v3 = {3,        Close,     Read, Write,      Truncate,   Sync,      FileSize,
                                        Lock,     Unlock,    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
                                        ShmMap,   ShmLock,   ShmBarrier, ShmUnmap, Fetch,   Unfetch};
  return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  TFile* f = Of(file);
  f->Base.pMethods = nullptr;
  f->Real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + RealOffset());
  f->Name = nullptr;
  f->Log = nullptr;
  f->Db = nullptr;
  f->Gathered = nullptr;
  const int rc = Below()->xOpen(Below(), name, f->Real, flags, outFlags);
  if (rc != SQLITE_OK || !f->Real->pMethods) {
    // The engine closes nothing after a failed open; an underlying file
    // that opened anyway is closed here.
    if (f->Real->pMethods) f->Real->pMethods->xClose(f->Real);
    return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
  }
  const int version = f->Real->pMethods->iVersion;
  std::lock_guard<std::mutex> locked(OpenLock());
  if ((flags & SQLITE_OPEN_MAIN_DB) && name) {
    f->Name = name;
    OpenDatabases().push_back(f);
  } else if ((flags & SQLITE_OPEN_WAL) && name) {
    // A log gathers only when its database is known here: the database's
    // shared index is where its writes must be out before anyone reads them.
    const char* dbName = sqlite3_filename_database(name);
    for (TFile* db : OpenDatabases())
      if (db->Name == dbName && !db->Log) {
        db->Log = f;
        f->Db = db;
        f->Gathered = new (std::nothrow) TGathered;
        break;
      }
  }
  f->Base.pMethods = MethodsOfVersion(version);
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Below()->xDelete(Below(), name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Below()->xAccess(Below(), name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return Below()->xFullPathname(Below(), name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return Below()->xDlOpen(Below(), name); }
void DlError(sqlite3_vfs*, int size, char* out) { Below()->xDlError(Below(), size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return Below()->xDlSym(Below(), handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { Below()->xDlClose(Below(), handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return Below()->xRandomness(Below(), size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return Below()->xSleep(Below(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return Below()->xCurrentTime(Below(), now); }
int GetLastError(sqlite3_vfs*, int size, char* out) {
  return Below()->xGetLastError ? Below()->xGetLastError(Below(), size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return Below()->xCurrentTimeInt64(Below(), now); }
int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
  return Below()->xSetSystemCall(Below(), name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name) { return Below()->xGetSystemCall(Below(), name); }
const char* NextSystemCall(sqlite3_vfs*, const char* name) { return Below()->xNextSystemCall(Below(), name); }

const char* Register() {
  sqlite3_vfs* below = Below();
  // The layer needs a file system of the version it passes on whole.
  if (!below || below->iVersion < 3) return nullptr;
  static sqlite3_vfs vfs{};
  vfs.iVersion = 3;
  vfs.szOsFile = int(RealOffset()) + below->szOsFile;
  vfs.mxPathname = below->mxPathname;
  vfs.zName = "velmor-gathering";
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  vfs.xSetSystemCall = SetSystemCall;
  vfs.xGetSystemCall = GetSystemCall;
  vfs.xNextSystemCall = NextSystemCall;
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
}

}  // namespace VelSqliteWalWritesImpl

const char* VelSqliteGatheringVfs() {
  static const char* const name = VelSqliteWalWritesImpl::Register();
  return name;
}
