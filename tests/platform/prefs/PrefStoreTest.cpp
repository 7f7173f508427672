/*
 * Runs the preference store against real SQLite files in temporary directories, covering typed
 * values, batches, journal modes, the fallback to memory and recovery from damage. Tests of
 * persistence write through one store, let it go out of scope and open the same path again, so
 * they see what reached the file. Two tables drive the broad checks: one pairs an action with the
 * reads expected after it, the other spoils a file before a store opens it. Where another program
 * has to interfere, a raw SQLite connection plays its part.
 */
#include "platform/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "platform/app/LogCapture.h"
#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// The three defaults differ from every value stored by the cases and from zero, so a getter that
// falls back cannot be confused with one that found something or returned a blank.
constexpr int kIntDef = -7;
constexpr float kFloatDef = -7.5f;
const std::string kStringDef = "dflt";

// One preference case: what is done to the store, then what each typed read of `key` must see.
struct PrefCase {
    const char* name;
    std::function<void(PrefStore&)> act;
    std::string key;
    PrefKind kind;  // kind the key must hold afterwards; its typed read gives `value`, the others defaults
    // A case fills in only the value of its own kind. The others keep these initial values and are
    // not compared, because ExpectCase expects the default there.
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

// Every action runs on the same store before the first check, so each case needs a key of its own;
// a shared key would let a later case overwrite an earlier one's result.
const std::vector<PrefCase>& Cases() {
    // The explicit length 6 in the "Bin" case counts a, NUL, b, space and the two bytes of the
    // UTF-8 letter; without it the string would end at the NUL. The cases that write one key twice
    // expect the last accepted write to decide the kind, so after 60 and then NaN the key still
    // holds 60.
    static const std::vector<PrefCase> cases = {
        {"int", [](PrefStore& s) { s.SetInt("Score", 42); }, "Score", PrefKind::Int, 42},
        {"int extremes low", [](PrefStore& s) { s.SetInt("Lo", INT_MIN); }, "Lo", PrefKind::Int, INT_MIN},
        {"int extremes high", [](PrefStore& s) { s.SetInt("Hi", INT_MAX); }, "Hi", PrefKind::Int, INT_MAX},
        {"float", [](PrefStore& s) { s.SetFloat("sens", 0.1f); }, "sens", PrefKind::Float, 0, 0.1f},
        {"float smallest", [](PrefStore& s) { s.SetFloat("tiny", std::numeric_limits<float>::denorm_min()); },
         "tiny", PrefKind::Float, 0, std::numeric_limits<float>::denorm_min()},
        {"string", [](PrefStore& s) { s.SetString("Name", "Kartoffel"); }, "Name", PrefKind::String, 0, 0,
         "Kartoffel"},
        {"string with NUL and UTF-8",
         [](PrefStore& s) { s.SetString("Bin", std::string("a\0b \xC3\xBC", 6)); }, "Bin", PrefKind::String, 0,
         0, std::string("a\0b \xC3\xBC", 6)},
        {"empty string is a flag", [](PrefStore& s) { s.SetString("NoSmoke", ""); }, "NoSmoke",
         PrefKind::String, 0, 0, ""},
        {"missing key", [](PrefStore&) {}, "Nothing", PrefKind::None},
        {"float over int", [](PrefStore& s) { s.SetInt("Mix", 3); s.SetFloat("Mix", 2.5f); }, "Mix",
         PrefKind::Float, 0, 2.5f},
        {"int over string", [](PrefStore& s) { s.SetString("Mix2", "x"); s.SetInt("Mix2", 9); }, "Mix2",
         PrefKind::Int, 9},
        {"string over float", [](PrefStore& s) { s.SetFloat("Mix3", 1.f); s.SetString("Mix3", ""); }, "Mix3",
         PrefKind::String, 0, 0, ""},
        {"deleted", [](PrefStore& s) { s.SetInt("Gone", 1); s.DeleteKey("Gone"); }, "Gone", PrefKind::None},
        {"flag cleared", [](PrefStore& s) { s.SetString("NoLight", ""); s.DeleteKey("NoLight"); }, "NoLight",
         PrefKind::None},
        {"delete of a missing key", [](PrefStore& s) { s.DeleteKey("Never"); }, "Never", PrefKind::None},
        {"empty key", [](PrefStore& s) { s.SetInt("", 5); }, "", PrefKind::Int, 5},
        {"quote in key", [](PrefStore& s) { s.SetInt("x'); DROP TABLE prefs;--", 8); },
         "x'); DROP TABLE prefs;--", PrefKind::Int, 8},
        {"NaN refused, old value kept",
         [](PrefStore& s) { s.SetFloat("FOV", 60.f); s.SetFloat("FOV", std::nanf("")); }, "FOV",
         PrefKind::Float, 0, 60.f},
        {"infinity refused", [](PrefStore& s) { s.SetFloat("Inf", INFINITY); }, "Inf", PrefKind::None},
    };
    return cases;
}

// Calls all three getters on every key, so a value leaking into another type is caught too. For
// the "int" case GetInt must give 42 while GetFloat gives -7.5 and GetString gives "dflt".
void ExpectCase(const PrefStore& store, const PrefCase& c, const char* when) {
    SCOPED_TRACE(std::string(c.name) + " (" + when + ")");
    EXPECT_EQ(store.KindOf(c.key), c.kind);
    EXPECT_EQ(store.HasKey(c.key), c.kind != PrefKind::None);
    EXPECT_EQ(store.GetInt(c.key, kIntDef), c.kind == PrefKind::Int ? c.intValue : kIntDef);
    // Exact comparison on purpose: a float must come back bit for bit.
    EXPECT_EQ(store.GetFloat(c.key, kFloatDef), c.kind == PrefKind::Float ? c.floatValue : kFloatDef);
    EXPECT_EQ(store.GetString(c.key, kStringDef), c.kind == PrefKind::String ? c.stringValue : kStringDef);
}

TEST(PrefStore, TypedValuesFollowTheirKindAndSurviveReopening) {
    TempDir dir;
    const std::string path = dir.File("prefs.sqlite3");
    {
        PrefStore store(path);
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.UsesWal());
        // All actions come before any check, so a case that harmed its neighbours, such as the key
        // containing DROP TABLE, would show up in their results.
        for (const auto& c : Cases()) c.act(store);
        for (const auto& c : Cases()) ExpectCase(store, c, "before reopening");
    }
    PrefStore reopened(path);
    EXPECT_TRUE(reopened.QuarantinedPath().empty());
    for (const auto& c : Cases()) ExpectCase(reopened, c, "after reopening");
}

TEST(PrefStore, DefaultsOfTheGettersAreZeroAndEmpty) {
    TempDir dir;
    PrefStore store(dir.File("p.db"));
    store.SetString("s", "text");
    // Key "s" exists but holds a string, so this covers the default for a wrong kind; the last
    // line covers it for an absent key.
    EXPECT_EQ(store.GetInt("s"), 0);
    EXPECT_EQ(store.GetFloat("s"), 0.0f);
    EXPECT_EQ(store.GetString("missing"), "");
}

TEST(PrefStore, KeysListsEveryKeySortedAndDeleteAllEmptiesTheStore) {
    TempDir dir;
    const std::string path = dir.File("p.db");
    PrefStore store(path);
    store.SetInt("b", 1);
    store.SetString("a", "");
    store.SetFloat("c", 1.f);
    // Writing "b" again must replace its row, as the list below expects it once.
    store.SetInt("b", 2);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_TRUE(store.Keys().empty());
    // A second store opened while the first is still alive reads the file, which shows that the
    // deletion was committed and not merely applied in memory.
    EXPECT_FALSE(PrefStore(path).HasKey("a"));
}

TEST(PrefStore, BatchGroupsWritesUntilCommitAndClosingCommitsIt) {
    TempDir dir;
    const std::string path = dir.File("p.db");
    {
        PrefStore store(path);
        ASSERT_TRUE(store.BeginFrameBatch());
        // The refusal must leave the first batch intact, since the write and the commit that
        // follow still depend on it.
        EXPECT_FALSE(store.BeginFrameBatch()) << "a second batch must be refused while one is open";
        store.SetInt("one", 1);
        EXPECT_EQ(store.GetInt("one"), 1) << "reads inside a batch see its writes";
        ASSERT_TRUE(store.CommitFrameBatch());
        EXPECT_FALSE(store.InBatch());
        EXPECT_FALSE(store.CommitFrameBatch()) << "nothing to commit";

        // This batch is deliberately left open when the scope ends; "two" is found after reopening
        // only if closing the store commits it.
        ASSERT_TRUE(store.BeginFrameBatch());
        store.SetInt("two", 2);
    }
    PrefStore reopened(path);
    EXPECT_EQ(reopened.GetInt("one"), 1);
    EXPECT_EQ(reopened.GetInt("two"), 2);
}

TEST(PrefStore, RollbackJournalIsUsedWhereWalIsRefused) {
    // This VFS has no shared memory, so SQLite refuses WAL for it.
    TempDir dir;
    const std::string path = dir.File("p.db");
    PrefStoreOptions options;
    // One of the VFS names built into SQLite on Unix; it does no file locking.
    options.vfs = "unix-none";
    {
        PrefStore store(path, options);
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_FALSE(store.UsesWal());
        EXPECT_TRUE(store.SetInt("k", 11));
    }
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_EQ(PrefStore(path, options).GetInt("k"), 11);
}

TEST(PrefStore, WithoutAUsableLocationTheStoreWorksInMemory) {
    TempDir dir;
    // SQLite does not create missing parent directories, so the second path cannot be opened. The
    // check after the loop makes sure that the store did not create them either.
    for (const std::string& path : {std::string(), dir.File("no/such/dir/p.db")}) {
        SCOPED_TRACE(path);
        PrefStore store(path);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(store.SetInt("k", 3));
        EXPECT_EQ(store.GetInt("k"), 3);
        EXPECT_TRUE(store.QuarantinedPath().empty());
    }
    EXPECT_FALSE(fs::exists(dir.File("no")));
}

TEST(PrefStore, MovedFromStoreAnswersWithDefaults) {
    TempDir dir;
    PrefStore a(dir.File("p.db"));
    a.SetInt("k", 1);
    PrefStore b(std::move(a));
    EXPECT_EQ(b.GetInt("k"), 1);
    // The default of 4 differs from the stored 1, so the answer shows that `a` no longer reaches
    // the database that `b` took over.
    EXPECT_EQ(a.GetInt("k", 4), 4);  // NOLINT(bugprone-use-after-move): checked on purpose
    EXPECT_FALSE(a.SetInt("k", 2));
}

// --- damaged files -----------------------------------------------------------------------------------

// Fills a store with enough rows to span many pages, then closes it (checkpointing the WAL).
void MakeLargeStore(const std::string& path) {
    PrefStore store(path);
    // One batch means one commit instead of 2000. The values alone come to 200,000 bytes, about 49
    // pages of 4096, well above the 12 pages the page-damage case asks for.
    store.BeginFrameBatch();
    for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    store.CommitFrameBatch();
}

// A failed ASSERT returns from this function only, so the calling test carries on after it. The
// message is allocated by SQLite and has to be released with sqlite3_free, which accepts null.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
}

// `damage` gets a path in a fresh, empty directory and must leave a file there, closed, before it
// returns.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStore : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideAndReplacedByAnEmptyUsableStore) {
    TempDir dir;
    const std::string path = dir.File("prefs.sqlite3");
    GetParam().damage(path);
    // Both files are read before a store touches them, because opening one moves them away and
    // puts a new database at the same path.
    const std::string damagedBytes = ReadAll(path);
    const bool hadWal = fs::exists(path + "-wal");
    const std::string walBytes = hadWal ? ReadAll(path + "-wal") : "";

    LogCapture log(LogChannel::Engine);
    {
        PrefStore store(path);
        ASSERT_TRUE(store.IsPersistent());
        const std::string aside = store.QuarantinedPath();
        ASSERT_FALSE(aside.empty());
        // rfind with position 0 can match only at the start, so it gives 0 when `aside` begins
        // with the prefix and npos otherwise.
        EXPECT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
        EXPECT_TRUE(ReadAll(aside) == damagedBytes) << "the damaged file must be kept as it was";
        if (hadWal) {
            EXPECT_TRUE(ReadAll(aside + "-wal") == walBytes) << "its WAL must be kept as it was";
        }
        EXPECT_TRUE(log.Contains(aside)) << "the move must be logged";

        EXPECT_TRUE(store.Keys().empty());
        // Two of the damage cases store "key5" before spoiling the file, so a row carried over
        // into the replacement would be noticed here.
        EXPECT_FALSE(store.HasKey("key5"));
        EXPECT_TRUE(store.SetInt("after", 77));
    }
    PrefStore reopened(path);
    EXPECT_TRUE(reopened.QuarantinedPath().empty()) << "the replacement must be healthy";
    EXPECT_EQ(reopened.GetInt("after"), 77);
    // Exactly one key shows that the replacement holds nothing but what was written after the
    // move.
    EXPECT_EQ(reopened.Keys().size(), 1u);
}

// The cases fail at different depths: some are no database at all, some open but have bad pages or
// refuse writes, and one is sound but has other columns. ZeroLength needs its own handling,
// because SQLite accepts an empty file as a new database and reports no error.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedStore,
    ::testing::Values(
        DamageCase{"Garbage",
                   [](const std::string& path) {
                       std::string junk;
                       for (int i = 0; i < 9000; ++i) junk += static_cast<char>((i * 7919) % 251);
                       WriteAll(path, junk);
                   }},
        DamageCase{"ZeroLength", [](const std::string& path) { WriteAll(path, ""); }},
        DamageCase{"GarbageWithStaleWal",
                   [](const std::string& path) {
                       WriteAll(path, std::string(5000, 'x'));
                       WriteAll(path + "-wal", std::string(3000, 'w'));
                       WriteAll(path + "-shm", std::string(32768, '\0'));
                   }},
        DamageCase{"OverwrittenPage",
                   [](const std::string& path) {
                       MakeLargeStore(path);
                       std::string bytes = ReadAll(path);
                       // Page n starts at byte (n - 1) * 4096, so the loop below overwrites bytes
                       // 20480 to 32767. The size check keeps those indexes inside the string and
                       // leaves undamaged pages behind them.
                       ASSERT_GT(bytes.size(), 12u * 4096);
                       // Pages 6 to 8 hold table rows; page 1 (the header and schema) stays intact.
                       for (size_t i = 5 * 4096; i < 8 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
                       WriteAll(path, bytes);
                   }},
        DamageCase{"HeaderAsksForANewerWriter",
                   [](const std::string& path) {
                       // Byte 18 of the header is the format version needed to write; above 2 SQLite
                       // opens and reads the file but refuses every write, also to a copy in memory.
                       { PrefStore store(path); store.SetInt("key5", 5); }
                       std::string bytes = ReadAll(path);
                       ASSERT_GT(bytes.size(), 100u);
                       // Byte 19, the version needed for reading, stays as it was, so opening and
                       // reading succeed and only an attempt to write reveals the problem.
                       bytes[18] = 53;
                       WriteAll(path, bytes);
                   }},
        DamageCase{"ForeignLayout",
                   [](const std::string& path) {
                       sqlite3* db = nullptr;
                       ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
                       // A valid database with a table of the expected name but without the `key`
                       // and `ival` columns, so an integrity check alone would pass it.
                       Exec(db, "CREATE TABLE prefs(name TEXT, value BLOB); INSERT INTO prefs VALUES('a', 1)");
                       sqlite3_close(db);
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(PrefStore, ALockHeldElsewhereIsNotMistakenForDamage) {
    TempDir dir;
    const std::string path = dir.File("p.db");
    { PrefStore(path).SetInt("kept", 5); }
    sqlite3* other = nullptr;
    // The temporary store above is already closed, which the next statement needs: SQLite leaves
    // WAL mode only when no other connection has the database open. In WAL mode a writer would not
    // block readers.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // An exclusive lock on a rollback-journal database blocks every other reader.
    Exec(other, "PRAGMA journal_mode=DELETE");
    Exec(other, "BEGIN EXCLUSIVE");
    Exec(other, "UPDATE prefs SET ival = 6 WHERE key = 'kept'");
    {
        PrefStoreOptions options;
        // The lock is held for as long as `blocked` lives, so waiting longer could not succeed and
        // would only slow the test.
        options.busyTimeoutMs = 50;
        PrefStore blocked(path, options);
        EXPECT_FALSE(blocked.IsPersistent());
        EXPECT_TRUE(blocked.QuarantinedPath().empty());
        // Neither 5 nor 6 may appear: the store could not read the file and works without its
        // contents.
        EXPECT_EQ(blocked.GetInt("kept", -1), -1);
    }
    Exec(other, "COMMIT");
    sqlite3_close(other);
    // Searches the directory itself instead of relying only on what the store reports about
    // quarantine.
    bool corruptFileMade = false;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        corruptFileMade |= entry.path().string().find(".corrupt-") != std::string::npos;
    EXPECT_FALSE(corruptFileMade);
    // The value 6 comes from the other connection's commit, so the original file is still in place
    // and in use.
    EXPECT_EQ(PrefStore(path).GetInt("kept"), 6);
}

}  // namespace
}  // namespace eng
