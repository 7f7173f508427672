#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

/// Kind of value a preference key holds.
enum class PrefKind { None = 0, Int = 1, Float = 2, String = 3 };

/// How a PrefStore opens its file.
struct PrefStoreOptions {
    /// SQLite VFS name; empty for the platform default (tests pick one without shared memory to
    /// exercise the rollback-journal path).
    std::string vfs;
    /// How long a write waits for another connection's lock, in milliseconds.
    int busyTimeoutMs = 2000;
    /// Every commit on the disk before it returns (synchronous=FULL). Only throwaway stores turn it
    /// off (synchronous=OFF): the fuzzer opens thousands of them a second.
    bool durable = true;
};

/// Persistent typed key-value store in one SQLite file; every write is on the disk when the call returns
/// (or at CommitFrameBatch while a batch is open), across a process kill or a power loss
/// (synchronous=FULL). Main thread only.
class PrefStore {
public:
    /// File name of the store inside the data directory.
    static constexpr const char* kDefaultFileName = "prefs.sqlite3";

    /// Opens (or creates) the store at `path`. A damaged (or zero-length) file is moved aside to
    /// `<path>.corrupt-<unix time>` and replaced by an empty store. A store that can be read but not
    /// written (read-only file or folder, unusable -wal/-shm path) is copied into memory: its values apply,
    /// changes are not kept. An empty path or an unusable location gives an empty non-persistent store.
    explicit PrefStore(const std::string& path, const PrefStoreOptions& options = {});
    ~PrefStore();
    PrefStore(PrefStore&&) noexcept;
    PrefStore& operator=(PrefStore&&) noexcept;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    /// Integer under `key`, or `def` when absent or of another kind.
    int GetInt(const std::string& key, int def = 0) const;
    /// Float under `key`, or `def` when absent or of another kind.
    float GetFloat(const std::string& key, float def = 0.0f) const;
    /// String under `key`, or `def` when absent or of another kind.
    std::string GetString(const std::string& key, const std::string& def = "") const;

    /// Stores an integer, replacing any value of any kind; false (and logged) when it could not be stored.
    bool SetInt(const std::string& key, int value);
    /// Stores a finite float; NaN and infinities are refused.
    bool SetFloat(const std::string& key, float value);
    /// Stores a string (an empty string is a flag).
    bool SetString(const std::string& key, const std::string& value);

    /// True when `key` holds a value of any kind.
    bool HasKey(const std::string& key) const;
    /// Kind of the value under `key` (None when absent).
    PrefKind KindOf(const std::string& key) const;
    /// Removes `key` if present.
    bool DeleteKey(const std::string& key);
    /// Removes every key.
    bool DeleteAll();
    /// Every key, sorted bytewise.
    std::vector<std::string> Keys() const;

    /// Groups the following writes into one transaction until CommitFrameBatch (at most one open batch).
    bool BeginFrameBatch();
    /// Commits the open batch; its writes are durable when this returns.
    bool CommitFrameBatch();
    /// True while a batch is open.
    bool InBatch() const;

    /// False when the store lives in memory only (no path, or the file could not be used or written).
    bool IsPersistent() const;
    /// Why changes are not kept (for the player and the log); empty while the store is persistent.
    std::string NotKeptReason() const;
    /// True when the database runs in WAL mode (else a rollback journal with synchronous=FULL).
    bool UsesWal() const;
    /// Where a damaged file was moved at open; empty when none was.
    const std::string& QuarantinedPath() const;
    /// Path given at construction.
    const std::string& Path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
