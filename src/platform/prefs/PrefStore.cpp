#include "platform/prefs/PrefStore.h"

#include <sqlite3.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

namespace {

// Outcome of one attempt to open the file.
enum class OpenResult { Ok, Damaged, Unusable };

// Result codes that mean the file itself is not a usable database (as opposed to a lock held by
// someone else or a passing I/O problem, which must never cost the player their settings).
bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

const char* kUpsertSql =
    "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, "
    "fval = excluded.fval, sval = excluded.sval";

}  // namespace

struct PrefStore::Impl {
    std::string path;
    PrefStoreOptions options;
    sqlite3* db = nullptr;
    bool persistent = false;
    bool wal = false;
    bool inBatch = false;
    std::string quarantined;
    std::string notKept;  // why writes end with the process; empty while persistent
    int lastRc = SQLITE_OK;  // result code behind the last failed open step
    bool unwritableContents = false;  // the read-only copy could not be written either

    // Cached statements, prepared once per connection.
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    sqlite3_stmt* keys = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    // Resets a cached statement when the call that used it returns, whatever the path.
    struct Use {
        sqlite3_stmt* stmt;
        explicit Use(sqlite3_stmt* s) : stmt(s) {}
        ~Use() {
            if (stmt) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
    };

    ~Impl() {
        if (inBatch) Commit();
        Close();
    }

    void Close() {
        for (sqlite3_stmt** s : {&get, &upsert, &del, &delAll, &keys, &begin, &commit, &rollback}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    // Runs a pragma (or any statement) and collects the first column of every row.
    int Query(const char* sql, std::vector<std::string>& rows) {
        rows.clear();
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    OpenResult Classify(int rc, const std::string& what, std::string& reason) {
        lastRc = rc;
        reason = what + ": " + Error();
        return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    }

    bool PrepareAll(std::string& reason) {
        struct {
            sqlite3_stmt** stmt;
            const char* sql;
        } const statements[] = {
            {&get, "SELECT kind, ival, fval, sval FROM prefs WHERE key = ?1"},
            {&upsert, kUpsertSql},
            {&del, "DELETE FROM prefs WHERE key = ?1"},
            {&delAll, "DELETE FROM prefs"},
            {&keys, "SELECT key FROM prefs ORDER BY key"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
        };
        for (const auto& st : statements) {
            if (sqlite3_prepare_v3(db, st.sql, -1, SQLITE_PREPARE_PERSISTENT, st.stmt, nullptr) != SQLITE_OK) {
                reason = std::string("unexpected layout: ") + Error();
                return false;
            }
        }
        return true;
    }

    // Writes a row with the store's own statement and undoes it: whether this connection can write
    // the table at all. SQLITE_OK when it can.
    int ProbeWrite() {
        static const std::string kProbeKey = "\x01write probe";
        std::vector<std::string> rows;
        int rc = Query("SAVEPOINT probe", rows);
        if (rc != SQLITE_OK) return rc;
        {
            Use use(upsert);
            BindKey(upsert, kProbeKey);
            sqlite3_bind_int(upsert, 2, static_cast<int>(PrefKind::Int));
            sqlite3_bind_int64(upsert, 3, 0);
            rc = sqlite3_step(upsert);
            rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
        }
        Query("ROLLBACK TO probe", rows);
        Query("RELEASE probe", rows);
        return rc;
    }

    OpenResult TryOpen(const std::string& file, bool inMemory, std::string& reason) {
        std::error_code ec;
        const bool existed = !inMemory && fs::exists(file, ec);
        // SQLite takes an empty file for an empty database; here it means a store whose contents were
        // lost (a truncation, or a crash before the first write reached the disk), so it is reported.
        if (existed && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 && !ec) {
            reason = "the file is empty (zero bytes)";
            return OpenResult::Damaged;
        }
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        const char* vfs = options.vfs.empty() || inMemory ? nullptr : options.vfs.c_str();
        int rc = sqlite3_open_v2(file.c_str(), &db, flags, vfs);
        if (rc != SQLITE_OK) {
            lastRc = rc;
            reason = "open failed: " + Error();
            Close();
            // A file that exists but cannot be opened as a database is treated as damaged.
            return existed && (IsDamageCode(rc) || (rc & 0xff) == SQLITE_CANTOPEN) ? OpenResult::Damaged
                                                                                     : OpenResult::Unusable;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, options.busyTimeoutMs);
        // Until the file has passed the checks nothing may write to it, so that a damaged file is moved
        // aside exactly as it was: closing must not checkpoint a WAL into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        std::vector<std::string> rows;
        // The full check: quick_check leaves out whether each index matches its table, and a damaged
        // key index passes it while every listing and write of the store fails.
        rc = Query("PRAGMA integrity_check", rows);
        if (rc != SQLITE_OK) return Classify(rc, "integrity_check failed", reason);
        if (rows.size() != 1 || rows[0] != "ok") {
            reason = "integrity_check reported: " + (rows.empty() ? std::string("nothing") : rows[0]);
            return OpenResult::Damaged;
        }
        rc = Query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", rows);
        if (rc != SQLITE_OK) return Classify(rc, "reading the schema failed", reason);
        const bool hasTable = !rows.empty();
        // Preparing against an existing table checks its layout without writing anything.
        if (hasTable && !PrepareAll(reason)) return OpenResult::Damaged;

        rc = Query("PRAGMA journal_mode=WAL", rows);
        if (rc != SQLITE_OK) return Classify(rc, "journal_mode failed", reason);
        wal = !rows.empty() && rows[0] == "wal";
        if (!wal && !inMemory) {
            // WAL needs shared memory; without it a rollback journal synced on every commit keeps
            // each write durable.
            spdlog::info("prefs: WAL refused for {} (journal mode {}), using a rollback journal", file,
                         rows.empty() ? "?" : rows[0]);
            if (!rows.empty() && (rows[0] == "off" || rows[0] == "memory")) {
                rc = Query("PRAGMA journal_mode=DELETE", rows);
                if (rc != SQLITE_OK) return Classify(rc, "journal_mode failed", reason);
            }
        }
        // FULL in both modes: a commit is on the disk when it returns, also across a power loss (WAL
        // with NORMAL would only survive a process kill).
        rc = Query(options.durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", rows);
        if (rc != SQLITE_OK) return Classify(rc, "synchronous failed", reason);

        if (!hasTable) {
            rc = Query(
                "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                "ival INTEGER, fval REAL, sval TEXT)",
                rows);
            if (rc != SQLITE_OK) return Classify(rc, "creating the table failed", reason);
            if (!PrepareAll(reason)) return OpenResult::Unusable;
        }
        if (!inMemory && hasTable) {
            // A WAL store whose shared-memory file cannot be made is opened read-only by SQLite without
            // saying so; taking the write lock finds out. A lock held elsewhere is waited for and, if it
            // stays, does not count against the store.
            rc = Query("BEGIN IMMEDIATE", rows);
            if (rc == SQLITE_OK) {
                // The lock alone does not show everything: a header that asks for a newer writer makes
                // SQLite refuse writes only when one is tried, so one is tried and undone.
                const int probe = ProbeWrite();
                Query("ROLLBACK", rows);
                if (probe != SQLITE_OK) {
                    lastRc = probe;
                    reason = "the store cannot be written: " + std::string(sqlite3_errstr(probe));
                    const int primary = probe & 0xff;
                    return IsDamageCode(probe) || primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH
                               ? OpenResult::Damaged
                               : OpenResult::Unusable;
                }
            } else if ((rc & 0xff) == SQLITE_READONLY) {
                lastRc = rc;
                reason = "the store cannot be written: " + Error();
                return OpenResult::Unusable;
            }
        }
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (!inMemory && sqlite3_db_readonly(db, "main") == 1) {
            lastRc = SQLITE_READONLY;
            reason = "the file is read-only";
            return OpenResult::Unusable;
        }
        return OpenResult::Ok;
    }

    // Escapes a path for a file: URI.
    static std::string UriPath(const std::string& p) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : p) {
            if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }

    // Reads a store that cannot be opened for writing (read-only directory or file, an unusable -wal or
    // -shm path) into a memory database, so the player's settings apply this session although changes
    // end with it. Tries a plain read-only open first (it sees a WAL's newest commits), then an
    // immutable one, which needs no shared memory but reads the main file only.
    bool OpenReadOnlyCopy(std::string& reason) {
        const char* vfs = options.vfs.empty() ? nullptr : options.vfs.c_str();
        std::error_code ec;
        std::vector<std::string> queries = {"?mode=ro"};
        // Immutable reading ignores journals; with a hot rollback journal the file may be half-written.
        if (!fs::exists(path + "-journal", ec)) queries.push_back("?immutable=1");
        sqlite3* src = nullptr;
        for (const std::string& q : queries) {
            const std::string uri = "file:" + UriPath(path) + q;
            if (sqlite3_open_v2(uri.c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs) == SQLITE_OK) {
                sqlite3_stmt* check = nullptr;
                bool ok = sqlite3_prepare_v2(src, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
                          sqlite3_step(check) == SQLITE_ROW &&
                          std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
                sqlite3_finalize(check);
                if (ok) break;
                reason = std::string("read-only open failed: ") + sqlite3_errmsg(src);
            }
            sqlite3_close_v2(src);
            src = nullptr;
        }
        if (!src) return false;
        int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup* copy = sqlite3_backup_init(db, "main", src, "main");
            rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(db);
            if (copy) sqlite3_backup_finish(copy);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        sqlite3_close_v2(src);
        if (rc != SQLITE_OK) {
            reason = "copying the read-only store failed: " + Error();
            Close();
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        std::vector<std::string> rows;
        if (Query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", rows) != SQLITE_OK ||
            rows.empty() || !PrepareAll(reason)) {
            if (reason.empty()) reason = "the read-only store holds no preferences";
            Close();
            return false;
        }
        // Its contents themselves may refuse writes (a header asking for a newer writer travels with
        // the copy): then not the place but the file is at fault.
        if (const int probe = ProbeWrite(); probe != SQLITE_OK) {
            reason = std::string("its contents cannot be written: ") + sqlite3_errstr(probe);
            unwritableContents = true;
            Close();
            return false;
        }
        return true;
    }

    // Moves a damaged file and its journals aside so that a fresh store can take its place; a stale
    // -wal left next to a new file would be replayed into it.
    bool Quarantine(const std::string& reason) {
        std::error_code ec;
        const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
        std::string aside = base;
        for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
            aside = base + "-" + std::to_string(n);
        fs::rename(path, aside, ec);
        if (ec) {
            spdlog::error("prefs: {} is damaged ({}) and could not be moved aside: {}", path, reason,
                          ec.message());
            return false;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const std::string side = path + suffix;
            if (!fs::exists(side, ec)) continue;
            fs::rename(side, aside + suffix, ec);
            if (ec) fs::remove(side, ec);
            if (ec) {
                spdlog::error("prefs: could not move or remove {}: {}", side, ec.message());
                return false;
            }
        }
        quarantined = aside;
        spdlog::warn("prefs: {} was damaged ({}); moved aside to {}, starting with an empty store", path,
                     reason, aside);
        return true;
    }

    void Open() {
        std::string reason;
        if (path.empty()) {
            notKept = "no place to store them";
            spdlog::warn("prefs: no store path given; preferences will not be kept");
        } else {
            OpenResult r = TryOpen(path, false, reason);
            if (r == OpenResult::Damaged) {
                Close();
                if (Quarantine(reason)) r = TryOpen(path, false, reason);
            }
            if (r == OpenResult::Ok) {
                persistent = true;
                return;
            }
            Close();
            // A lock held by another process is waited out, never read around.
            const int primary = lastRc & 0xff;
            std::error_code ec;
            if (r == OpenResult::Unusable && primary != SQLITE_BUSY && primary != SQLITE_LOCKED &&
                fs::is_regular_file(path, ec)) {
                std::string roReason;
                if (OpenReadOnlyCopy(roReason)) {
                    notKept = path + " cannot be written (" + reason + ")";
                    spdlog::warn("prefs: {} cannot be written ({}); the stored settings apply but changes will "
                                 "not be kept",
                                 path, reason);
                    return;
                }
                reason += "; " + roReason;
                // Unwritable wherever it is copied: damaged like any other file this store cannot use.
                if (unwritableContents && Quarantine(reason)) {
                    if (TryOpen(path, false, reason) == OpenResult::Ok) {
                        persistent = true;
                        return;
                    }
                    Close();
                }
            }
            notKept = path + " cannot be used (" + reason + ")";
            spdlog::error("prefs: cannot use {} ({}); preferences will not be kept", path, reason);
        }
        if (TryOpen(":memory:", true, reason) != OpenResult::Ok) {
            spdlog::error("prefs: in-memory store failed: {}", reason);
            Close();
        }
    }

    void BindKey(sqlite3_stmt* s, const std::string& key) {
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }

    // Steps a statement that returns no rows; logs and returns false on failure.
    bool Run(sqlite3_stmt* s, const char* what, const std::string& key) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return true;
        spdlog::error("prefs: {} '{}' failed: {}", what, key, Error());
        return false;
    }

    bool KeyFits(const std::string& key, const char* what) const {
        if (key.size() <= static_cast<size_t>(std::numeric_limits<int>::max())) return true;
        spdlog::error("prefs: {} refused: key too long", what);
        return false;
    }

    // Looks a key up; calls `read` with the statement positioned on the row when one exists.
    template <typename F>
    void Lookup(const std::string& key, F&& read) {
        if (!get || !KeyFits(key, "read")) return;
        Use use(get);
        BindKey(get, key);
        const int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW)
            read(get);
        else if (rc != SQLITE_DONE)
            spdlog::error("prefs: reading '{}' failed: {}", key, Error());
    }

    bool Store(const std::string& key, PrefKind kind, sqlite3_int64 i, double f, const std::string* s) {
        if (!upsert || !KeyFits(key, "write")) return false;
        if (s && s->size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
            spdlog::error("prefs: writing '{}' refused: value too long", key);
            return false;
        }
        Use use(upsert);
        BindKey(upsert, key);
        sqlite3_bind_int(upsert, 2, static_cast<int>(kind));
        if (kind == PrefKind::Int) sqlite3_bind_int64(upsert, 3, i);
        if (kind == PrefKind::Float) sqlite3_bind_double(upsert, 4, f);
        if (kind == PrefKind::String)
            sqlite3_bind_text(upsert, 5, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        return Run(upsert, "writing", key);
    }

    bool Commit() {
        if (!inBatch) return false;
        {
            Use use(commit);
            if (sqlite3_step(commit) == SQLITE_DONE) {
                inBatch = false;
                return true;
            }
        }
        spdlog::error("prefs: committing the batch failed: {}; its writes are lost", Error());
        Use use(rollback);
        sqlite3_step(rollback);
        inBatch = false;
        return false;
    }
};

PrefStore::PrefStore(const std::string& path, const PrefStoreOptions& options) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = path;
    m_impl->options = options;
    m_impl->Open();
}

PrefStore::~PrefStore() = default;
PrefStore::PrefStore(PrefStore&&) noexcept = default;
PrefStore& PrefStore::operator=(PrefStore&&) noexcept = default;

int PrefStore::GetInt(const std::string& key, int def) const {
    int result = def;
    if (m_impl)
        m_impl->Lookup(key, [&](sqlite3_stmt* s) {
            if (sqlite3_column_int(s, 0) != static_cast<int>(PrefKind::Int) ||
                sqlite3_column_type(s, 1) != SQLITE_INTEGER)
                return;
            const sqlite3_int64 v = sqlite3_column_int64(s, 1);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                result = static_cast<int>(v);
        });
    return result;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
    float result = def;
    if (m_impl)
        m_impl->Lookup(key, [&](sqlite3_stmt* s) {
            if (sqlite3_column_int(s, 0) != static_cast<int>(PrefKind::Float)) return;
            const int type = sqlite3_column_type(s, 2);
            if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return;
            // Only this build's writer is trusted to keep values finite and within float.
            const double d = sqlite3_column_double(s, 2);
            if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))
                result = static_cast<float>(d);
        });
    return result;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
    std::string result = def;
    if (m_impl)
        m_impl->Lookup(key, [&](sqlite3_stmt* s) {
            if (sqlite3_column_int(s, 0) != static_cast<int>(PrefKind::String) ||
                sqlite3_column_type(s, 3) == SQLITE_NULL)
                return;
            const void* text = sqlite3_column_blob(s, 3);
            const int size = sqlite3_column_bytes(s, 3);
            result.assign(static_cast<const char*>(text), static_cast<size_t>(size));
        });
    return result;
}

bool PrefStore::SetInt(const std::string& key, int value) {
    return m_impl && m_impl->Store(key, PrefKind::Int, value, 0.0, nullptr);
}

bool PrefStore::SetFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        spdlog::warn("prefs: writing '{}' refused: {} is not a finite number", key, value);
        return false;
    }
    return m_impl && m_impl->Store(key, PrefKind::Float, 0, static_cast<double>(value), nullptr);
}

bool PrefStore::SetString(const std::string& key, const std::string& value) {
    return m_impl && m_impl->Store(key, PrefKind::String, 0, 0.0, &value);
}

bool PrefStore::HasKey(const std::string& key) const {
    // Any row counts, including one of a kind this build does not know.
    bool found = false;
    if (m_impl) m_impl->Lookup(key, [&](sqlite3_stmt*) { found = true; });
    return found;
}

PrefKind PrefStore::KindOf(const std::string& key) const {
    PrefKind kind = PrefKind::None;
    if (m_impl)
        m_impl->Lookup(key, [&](sqlite3_stmt* s) {
            const int k = sqlite3_column_int(s, 0);
            if (k >= 1 && k <= 3) kind = static_cast<PrefKind>(k);
        });
    return kind;
}

bool PrefStore::DeleteKey(const std::string& key) {
    if (!m_impl || !m_impl->del || !m_impl->KeyFits(key, "delete")) return false;
    Impl::Use use(m_impl->del);
    m_impl->BindKey(m_impl->del, key);
    return m_impl->Run(m_impl->del, "deleting", key);
}

bool PrefStore::DeleteAll() {
    if (!m_impl || !m_impl->delAll) return false;
    Impl::Use use(m_impl->delAll);
    return m_impl->Run(m_impl->delAll, "deleting all", "*");
}

std::vector<std::string> PrefStore::Keys() const {
    std::vector<std::string> result;
    if (!m_impl || !m_impl->keys) return result;
    Impl::Use use(m_impl->keys);
    int rc;
    while ((rc = sqlite3_step(m_impl->keys)) == SQLITE_ROW) {
        const void* text = sqlite3_column_blob(m_impl->keys, 0);
        result.emplace_back(static_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(m_impl->keys, 0)));
    }
    if (rc != SQLITE_DONE) spdlog::error("prefs: listing keys failed: {}", m_impl->Error());
    return result;
}

bool PrefStore::BeginFrameBatch() {
    if (!m_impl || !m_impl->begin) return false;
    if (m_impl->inBatch) {
        spdlog::warn("prefs: a batch is already open");
        return false;
    }
    Impl::Use use(m_impl->begin);
    if (!m_impl->Run(m_impl->begin, "opening", "batch")) return false;
    m_impl->inBatch = true;
    return true;
}

bool PrefStore::CommitFrameBatch() { return m_impl && m_impl->Commit(); }

bool PrefStore::InBatch() const { return m_impl && m_impl->inBatch; }

bool PrefStore::IsPersistent() const { return m_impl && m_impl->persistent; }

bool PrefStore::UsesWal() const { return m_impl && m_impl->wal; }

std::string PrefStore::NotKeptReason() const {
    if (!m_impl) return "the store was moved away";
    return m_impl->persistent ? std::string() : m_impl->notKept;
}

const std::string& PrefStore::QuarantinedPath() const {
    static const std::string empty;
    return m_impl ? m_impl->quarantined : empty;
}

const std::string& PrefStore::Path() const {
    static const std::string empty;
    return m_impl ? m_impl->path : empty;
}

}  // namespace eng
