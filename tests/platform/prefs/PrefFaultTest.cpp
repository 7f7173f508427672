// Storage faults: a store that can be read but not written, and what a commit puts on the disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/app/LogCapture.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

using test::ReadAll;
using test::TempDir;

// Counts lines, not occurrences: a line holding `part` twice still adds one, because the
// comparison yields a bool that converts to 0 or 1.
size_t CountContaining(const LogCapture& log, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : log.Lines()) n += line.find(part) != std::string::npos;
    return n;
}

// `spoil` and `mend` both run while no store is open on `path`. `mend` has to undo `spoil`
// completely, since the test then expects a persistent store at the same path.
struct UnwritableCase {
    const char* name;
    std::function<void(const std::string& path)> spoil;
    std::function<void(const std::string& path)> mend;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failing case is printed as raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableStore : public ::testing::TestWithParam<UnwritableCase> {};

// Tests may run as root, for whom permissions do not stop a write; a directory where SQLite needs its
// shared-memory or WAL file stops it for everyone, the way a read-only folder does.
TEST_P(UnwritableStore, ItsSettingsApplyAndChangesAreSaidNotToBeKept) {
    TempDir dir;
    const std::string path = dir.File("prefs.sqlite3");
    {
        PrefStore store(path);
        // Both faults block files that only WAL mode needs, so with a rollback journal they would
        // prove nothing.
        ASSERT_TRUE(store.UsesWal());
        store.SetFloat("GameSpeed", 0.25f);
        store.SetString("Name", "kept");
    }
    // Taken after the scope above has closed the store. Closing the last connection folds the WAL
    // into the main file and frees the -wal and -shm names for the folders `spoil` creates.
    const std::string bytes = ReadAll(path);
    GetParam().spoil(path);
    {
        // Must exist before the store, because the warning is expected to be logged by the time
        // the store has been opened and read.
        LogCapture log(LogChannel::Engine);
        PrefStore store(path);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(store.QuarantinedPath().empty()) << "an unwritable store is not damaged";
        EXPECT_FLOAT_EQ(store.GetFloat("GameSpeed"), 0.25f) << "the player's settings apply";
        EXPECT_EQ(store.GetString("Name"), "kept");
        EXPECT_FALSE(store.NotKeptReason().empty());
        EXPECT_EQ(CountContaining(log, "will not be kept"), 1u) << "said once";
        // Changes apply for the session.
        EXPECT_TRUE(store.SetFloat("GameSpeed", 1.0f));
        EXPECT_FLOAT_EQ(store.GetFloat("GameSpeed"), 1.0f);
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files.
    EXPECT_TRUE(ReadAll(path) == bytes) << "the file is left as it was";
    GetParam().mend(path);
    // Reading 0.25 here, not the 1.0 set during the faulty session, shows that the session's
    // change did not reach the file later.
    PrefStore healed(path);
    EXPECT_TRUE(healed.IsPersistent());
    EXPECT_TRUE(healed.NotKeptReason().empty());
    EXPECT_FLOAT_EQ(healed.GetFloat("GameSpeed"), 0.25f);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableStore,
    ::testing::Values(
        UnwritableCase{"SharedMemoryPathIsAFolder", [](const std::string& p) { fs::create_directory(p + "-shm"); },
                       [](const std::string& p) { fs::remove(p + "-shm"); }},
        UnwritableCase{"WalPathIsAFolder", [](const std::string& p) { fs::create_directory(p + "-wal"); },
                       [](const std::string& p) { fs::remove(p + "-wal"); }}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// Rows another program (or a damaged sector that still passes the check) left in the store: each typed
// read decodes a value of its own kind that fits, and gives the default for anything else.
TEST(PrefStore, ValuesOutsideTheirTypeReadAsTheDefault) {
    TempDir dir;
    const std::string path = dir.File("p.db");
    { PrefStore(path).SetInt("seed", 1); }
    // A raw connection gets past the typed setters. The temporary store above has already created
    // the table and closed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Each row defeats one careless conversion. 4294967303 is 2^32 + 7, so cutting it to 32 bits
    // would give 7; 1e300 is far above the float maximum of about 3.4e38; SQLite itself would
    // coerce 'seven' and the blob to 0. The default of -1 tells all of these apart from a proper
    // refusal.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('hugeFloat', 2, NULL, 1e300, NULL);"
                           "INSERT INTO prefs VALUES('hugeInt', 1, 4294967303, NULL, NULL);"
                           "INSERT INTO prefs VALUES('textInt', 1, 'seven', NULL, NULL);"
                           "INSERT INTO prefs VALUES('blobFloat', 2, NULL, x'0102', NULL);"
                           "INSERT INTO prefs VALUES('oddKind', 9, 5, 5.0, 'x');"
                           "INSERT INTO prefs VALUES('fine', 2, NULL, 2.5, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    PrefStore store(path);
    ASSERT_TRUE(store.IsPersistent());
    EXPECT_FLOAT_EQ(store.GetFloat("hugeFloat", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("hugeInt", -1), -1);
    EXPECT_EQ(store.GetInt("textInt", -1), -1);
    EXPECT_FLOAT_EQ(store.GetFloat("blobFloat", -1.0f), -1.0f);
    // This row fills all three value columns, so a getter that ignored the kind would return 5 or
    // 'x'. The key still counts as present although its kind reads as None.
    EXPECT_EQ(store.GetInt("oddKind", -1), -1);
    EXPECT_EQ(store.GetString("oddKind", "d"), "d");
    EXPECT_EQ(store.KindOf("oddKind"), PrefKind::None);
    EXPECT_TRUE(store.HasKey("oddKind"));
    EXPECT_FLOAT_EQ(store.GetFloat("fine", -1.0f), 2.5f);
}

// --- what reaches the disk --------------------------------------------------------------------------

// A VFS over the default one that counts the syncs of each kind of file, to show that a commit is
// flushed to the disk before it returns (which a process kill alone cannot show).
struct SyncCounts {
    std::atomic<int> wal{0}, main{0}, journal{0};
};
// Shared by every file opened through the counting VFS and not reset between tests, so a check has
// to compare a value taken before with one taken after.
SyncCounts g_syncs;

// `base` must stay the first member: SQLite sees only a sqlite3_file*, and Cf casts that pointer
// back to the whole struct. The wrapped VFS keeps its own file object directly behind this one, in
// the same allocation.
struct CountingFile {
    sqlite3_file base;
    std::atomic<int>* counter;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// Returns the default VFS, which is why CountingVfs registers its own as non-default; otherwise
// this would find the counting VFS and CountingOpen would call itself without end.
sqlite3_vfs* RealVfs() { return sqlite3_vfs_find(nullptr); }
CountingFile* Cf(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f); }

int CfClose(sqlite3_file* f) {
    const int rc = Cf(f)->real()->pMethods ? Cf(f)->real()->pMethods->xClose(Cf(f)->real()) : SQLITE_OK;
    return rc;
}
// Like the other forwarders, this hands on real() and not `f`, because the wrapped methods cast
// the pointer to their own file type.
int CfRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Cf(f)->real()->pMethods->xRead(Cf(f)->real(), b, n, o); }
int CfWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Cf(f)->real()->pMethods->xWrite(Cf(f)->real(), b, n, o); }
int CfTruncate(sqlite3_file* f, sqlite3_int64 s) { return Cf(f)->real()->pMethods->xTruncate(Cf(f)->real(), s); }
// Counts the call before forwarding it, whatever the result. The counter is null for files that
// are not a WAL, main database or main journal, such as temporary ones.
int CfSync(sqlite3_file* f, int flags) {
    if (Cf(f)->counter) ++*Cf(f)->counter;
    return Cf(f)->real()->pMethods->xSync(Cf(f)->real(), flags);
}
int CfSize(sqlite3_file* f, sqlite3_int64* s) { return Cf(f)->real()->pMethods->xFileSize(Cf(f)->real(), s); }
int CfLock(sqlite3_file* f, int l) { return Cf(f)->real()->pMethods->xLock(Cf(f)->real(), l); }
int CfUnlock(sqlite3_file* f, int l) { return Cf(f)->real()->pMethods->xUnlock(Cf(f)->real(), l); }
int CfCheck(sqlite3_file* f, int* r) { return Cf(f)->real()->pMethods->xCheckReservedLock(Cf(f)->real(), r); }
int CfControl(sqlite3_file* f, int op, void* a) { return Cf(f)->real()->pMethods->xFileControl(Cf(f)->real(), op, a); }
int CfSector(sqlite3_file* f) { return Cf(f)->real()->pMethods->xSectorSize(Cf(f)->real()); }
int CfDevice(sqlite3_file* f) { return Cf(f)->real()->pMethods->xDeviceCharacteristics(Cf(f)->real()); }
// SQLite uses WAL on a shared file only if its methods offer shared memory, so without these four
// forwarders the UsesWal check in the test would fail.
int CfShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) { return Cf(f)->real()->pMethods->xShmMap(Cf(f)->real(), i, s, e, p); }
int CfShmLock(sqlite3_file* f, int o, int n, int fl) { return Cf(f)->real()->pMethods->xShmLock(Cf(f)->real(), o, n, fl); }
void CfShmBarrier(sqlite3_file* f) { Cf(f)->real()->pMethods->xShmBarrier(Cf(f)->real()); }
int CfShmUnmap(sqlite3_file* f, int d) { return Cf(f)->real()->pMethods->xShmUnmap(Cf(f)->real(), d); }
int CfFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Cf(f)->real()->pMethods->xFetch(Cf(f)->real(), o, n, p); }
int CfUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Cf(f)->real()->pMethods->xUnfetch(Cf(f)->real(), o, p); }

// The entries are positional. The leading 3 is the interface version: 2 adds the shared-memory
// calls and 3 adds fetch and unfetch, so the wrapped methods must offer version 3 as well.
const sqlite3_io_methods kCountingMethods = {3,       CfClose,  CfRead,    CfWrite,      CfTruncate, CfSync,
                                             CfSize,  CfLock,   CfUnlock,  CfCheck,      CfControl,  CfSector,
                                             CfDevice, CfShmMap, CfShmLock, CfShmBarrier, CfShmUnmap, CfFetch,
                                             CfUnfetch};

int CountingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    CountingFile* cf = Cf(f);
    // Leaves pMethods null until the wrapped open succeeds; SQLite calls xClose only when it is
    // set. It also leaves the counter null for kinds not matched below.
    std::memset(cf, 0, sizeof *cf);
    const int rc = RealVfs()->xOpen(RealVfs(), name, cf->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (flags & SQLITE_OPEN_WAL) cf->counter = &g_syncs.wal;
    else if (flags & SQLITE_OPEN_MAIN_DB) cf->counter = &g_syncs.main;
    else if (flags & SQLITE_OPEN_MAIN_JOURNAL) cf->counter = &g_syncs.journal;
    cf->base.pMethods = &kCountingMethods;
    return SQLITE_OK;
}

const char* CountingVfs() {
    static sqlite3_vfs vfs = [] {
        // The copy keeps the default VFS's other functions and its private data, so deleting
        // files, checking access and reading the time work unchanged.
        sqlite3_vfs v = *RealVfs();
        v.zName = "counting-syncs";
        // SQLite allocates this many bytes for each file, so it must cover the wrapper and the
        // wrapped object behind it; too small a size would let the real VFS write past the end.
        v.szOsFile = static_cast<int>(sizeof(CountingFile)) + RealVfs()->szOsFile;
        v.pNext = nullptr;
        v.xOpen = CountingOpen;
        return v;
    }();
    // SQLite keeps the pointer it is given, so `vfs` is static. The static flag makes registration
    // happen once, however often this is called.
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : "";
}

TEST(PrefStore, EveryCommitIsSyncedToTheDiskBeforeItReturns) {
    TempDir dir;
    PrefStoreOptions options;
    options.vfs = CountingVfs();
    ASSERT_FALSE(options.vfs.empty());
    PrefStore store(dir.File("p.db"), options);
    ASSERT_TRUE(store.IsPersistent());
    ASSERT_TRUE(store.UsesWal());
    for (int i = 0; i < 5; ++i) {
        // Read anew for each write, because creating the store and the earlier writes have already
        // added syncs.
        const int before = g_syncs.wal;
        EXPECT_TRUE(store.SetInt("k" + std::to_string(i), i));
        // In WAL mode SQLite syncs at each commit only with synchronous set to FULL or stricter;
        // with NORMAL the count would stay where it was.
        EXPECT_GT(g_syncs.wal, before) << "write " << i << " returned before its WAL frame was synced";
    }
    const int before = g_syncs.wal;
    store.BeginFrameBatch();
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    EXPECT_EQ(g_syncs.wal, before) << "a batch syncs once, at its commit";
    store.CommitFrameBatch();
    EXPECT_GT(g_syncs.wal, before);
}

}  // namespace
}  // namespace eng
