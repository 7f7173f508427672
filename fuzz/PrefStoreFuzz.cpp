// Feeds arbitrary store files to the preference store: the first byte picks whether the rest is the
// file itself (damage detection and quarantine) or rows written into a valid store with values of any
// SQLite type under any kind number (the typed readers must decode or refuse each).
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzQuiet.h"
#include "platform/prefs/PrefStore.h"

namespace fs = std::filesystem;

namespace {

// A folder made once and removed at exit, on a memory file system where there is one.
const fs::path& Dir() {
    static const fs::path* dir = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "rubble-prefs-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return new fs::path(pattern);
    }();
    static const bool cleanup = std::atexit([] {
        std::error_code ec;
        fs::remove_all(*dir, ec);
    }) == 0;
    (void)cleanup;
    return *dir;
}

eng::PrefStoreOptions Throwaway() {
    eng::PrefStoreOptions o;
    o.durable = false;  // nothing here must survive a power loss
    o.busyTimeoutMs = 0;
    return o;
}

// Reads a little-endian field from the input, advancing; zeros past the end.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte() { return n ? (--n, *p++) : 0; }
    std::string Bytes(std::size_t len) {
        len = std::min(len, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
    std::int64_t Int() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return static_cast<std::int64_t>(v);
    }
};

// The rows mode's store, opened once: a second connection rewrites its table for every input, the
// store reads what is there through its own connection.
struct RowsRig {
    std::string path = (Dir() / "rows.sqlite3").string();
    eng::PrefStore store{path, Throwaway()};
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;
    RowsRig() {
        if (!store.IsPersistent() || sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)",
                               -1, &ins, nullptr) != SQLITE_OK)
            std::abort();
    }
};

void WriteRows(RowsRig& rig, Reader& r) {
    sqlite3_stmt* ins = rig.ins;
    if (sqlite3_exec(rig.db, "BEGIN; DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    for (int row = 0; row < 16 && r.n > 0; ++row) {
        const std::string key = r.Bytes(r.Byte() % 8);
        sqlite3_bind_text(ins, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, static_cast<std::int8_t>(r.Byte()));
        for (int col = 3; col <= 5; ++col) {
            switch (r.Byte() % 5) {
                case 0: sqlite3_bind_null(ins, col); break;
                case 1: sqlite3_bind_int64(ins, col, r.Int()); break;
                case 2: {
                    const std::int64_t bits = r.Int();
                    double d;
                    std::memcpy(&d, &bits, sizeof d);
                    sqlite3_bind_double(ins, col, d);
                    break;
                }
                case 3: {
                    const std::string t = r.Bytes(r.Byte() % 16);
                    sqlite3_bind_text(ins, col, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const std::string b = r.Bytes(r.Byte() % 16);
                    sqlite3_bind_blob(ins, col, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
                }
            }
        }
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    if (sqlite3_exec(rig.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void CheckStore(eng::PrefStore& store) {
    for (const std::string& key : store.Keys()) {
        (void)store.GetInt(key, 1);
        if (!std::isfinite(store.GetFloat(key, 1.0f))) std::abort();
        (void)store.GetString(key, "d");
        (void)store.KindOf(key);
        (void)store.HasKey(key);
    }
    // Whatever was found, the store must take a write afterwards.
    if (!store.SetInt("after", 1) || store.GetInt("after") != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogs();
    Reader r{data, size};
    if (r.Byte() & 1) {
        // A store file as found on the disk: checked, moved aside when damaged, replaced.
        const fs::path files = Dir() / "file";
        std::error_code ec;
        fs::remove_all(files, ec);
        fs::create_directories(files, ec);
        const std::string path = (files / "prefs.sqlite3").string();
        std::ofstream(path, std::ios::binary) << r.Bytes(r.n);
        eng::PrefStore store(path, Throwaway());
        CheckStore(store);
    } else {
        static RowsRig* rig = new RowsRig;  // lives for the whole run
        WriteRows(*rig, r);
        CheckStore(rig->store);
    }
    return 0;
}
