/*
 * Stores the queue as rows of one SQLite table, whose rising ids give the order of arrival. Push
 * inserts and trims in one transaction; a consumer reads the oldest rows with Peek, which leaves
 * them in place, and passes their ids to Remove once it is done with them. Impl owns the
 * connection, and its null handle is the shared sign that no database could be opened, which the
 * public operations turn into false, zero or an empty result.
 */
#include "platform/prefs/EventQueue.h"

#include <sqlite3.h>

#include <spdlog/spdlog.h>

namespace eng {

struct EventQueue::Impl {
    sqlite3* db = nullptr;
    bool persistent = false;

    ~Impl() {
        if (db) sqlite3_close_v2(db);
    }

    bool Exec(const char* sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // SQLite may fail without supplying a message, so the text for the result code stands
            // in.
            spdlog::warn("event queue: {} ({})", err ? err : sqlite3_errstr(rc), sql);
            sqlite3_free(err);
            return false;
        }
        return true;
    }

    // Leaves db null on failure, which lets the constructor call it a second time for the
    // in-memory database.
    bool Open(const std::string& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            spdlog::warn("event queue: cannot open {}: {}", file, db ? sqlite3_errmsg(db) : "out of memory");
            // A failed open usually still hands back a handle, which carries the error message and
            // has to be closed.
            if (db) sqlite3_close_v2(db);
            db = nullptr;
            return false;
        }
        // Waits up to two seconds for a lock held by another connection before a statement fails
        // as busy.
        sqlite3_busy_timeout(db, 2000);
        // Normally the preference store has already put the file in WAL mode; a file of its own gets it here.
        // Where WAL is refused the rollback journal stays, which is slower but just as safe.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // The preference store chose the journal mode of the file. In WAL mode NORMAL keeps every commit
        // through a killed process without an fsync per event; queued analytics need no more than that.
        if (!Exec("PRAGMA synchronous=NORMAL") ||
            !Exec("CREATE TABLE IF NOT EXISTS event_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)")) {
            sqlite3_close_v2(db);
            db = nullptr;
            return false;
        }
        return true;
    }
};

EventQueue::EventQueue(const std::string& path, size_t capacity) : m_impl(std::make_unique<Impl>()), m_capacity(capacity) {
    // With a capacity of zero each push would delete the record it had just inserted.
    if (m_capacity == 0) m_capacity = 1;
    if (!path.empty() && m_impl->Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX)) {
        m_impl->persistent = true;
        return;
    }
    if (!path.empty()) spdlog::warn("event queue: kept in memory, queued events will not survive a restart");
    // The persistent flag stays false on this path, even though the queue works normally until it
    // is destroyed.
    m_impl->Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX);
}

EventQueue::~EventQueue() = default;

bool EventQueue::Push(const std::string& body) {
    if (!m_impl->db) return false;
    sqlite3* db = m_impl->db;
    // Takes the write lock up front, so waiting for another writer happens here and not between
    // the insert and the trim.
    if (!m_impl->Exec("BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "INSERT INTO event_queue (body) VALUES (?1)", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(st, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    // Past the capacity the oldest records go, so a long time offline cannot grow the file without bound.
    int64_t dropped = 0;
    if (ok) {
        st = nullptr;
        // Skips the newest m_capacity rows and deletes the rest: with capacity 3 and ids 1 to 4,
        // the order is 4, 3, 2, 1 and only id 1 goes. SQLite accepts OFFSET only after a LIMIT,
        // and -1 means no limit.
        ok = sqlite3_prepare_v2(db,
                                "DELETE FROM event_queue WHERE id IN (SELECT id FROM event_queue ORDER BY id DESC "
                                "LIMIT -1 OFFSET ?1)",
                                -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(m_capacity)) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_DONE;
        dropped = sqlite3_changes(db);
        sqlite3_finalize(st);
    }
    if (!ok) {
        spdlog::warn("event queue: push failed: {}", sqlite3_errmsg(db));
        m_impl->Exec("ROLLBACK");
        return false;
    }
    if (!m_impl->Exec("COMMIT")) {
        // A failed commit can leave the transaction open, and the next BEGIN would then be
        // refused.
        m_impl->Exec("ROLLBACK");
        return false;
    }
    // Counted only after the commit, since a rollback brings the trimmed rows back.
    m_dropped += static_cast<size_t>(dropped);
    return true;
}

std::vector<EventQueue::Entry> EventQueue::Peek(size_t count) const {
    std::vector<Entry> out;
    if (!m_impl->db || count == 0) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_impl->db, "SELECT id, body FROM event_queue ORDER BY id LIMIT ?1", -1, &st, nullptr) !=
        SQLITE_OK)
        return out;
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(count));
    while (sqlite3_step(st) == SQLITE_ROW) {
        Entry e;
        e.id = sqlite3_column_int64(st, 0);
        const unsigned char* text = sqlite3_column_text(st, 1);
        // The byte count is asked for after the text has been fetched, so it is the length of that
        // same UTF-8 text.
        e.body.assign(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)));
        out.push_back(std::move(e));
    }
    sqlite3_finalize(st);
    return out;
}

// All or nothing: if one delete fails, the rollback restores those already made. An id without a
// row still steps to SQLITE_DONE and counts as success.
bool EventQueue::Remove(const std::vector<int64_t>& ids) {
    if (!m_impl->db) return false;
    if (ids.empty()) return true;
    if (!m_impl->Exec("BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(m_impl->db, "DELETE FROM event_queue WHERE id = ?1", -1, &st, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        ok = sqlite3_bind_int64(st, 1, ids[i]) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
        // The statement must be reset before the next id can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (!ok) {
        m_impl->Exec("ROLLBACK");
        return false;
    }
    return m_impl->Exec("COMMIT");
}

// Ids go on rising afterwards because the table uses AUTOINCREMENT, and the dropped count is left
// as it is.
bool EventQueue::Clear() { return m_impl->db && m_impl->Exec("DELETE FROM event_queue"); }

// Zero can also mean that the count could not be read.
size_t EventQueue::Size() const {
    if (!m_impl->db) return 0;
    sqlite3_stmt* st = nullptr;
    size_t n = 0;
    if (sqlite3_prepare_v2(m_impl->db, "SELECT COUNT(*) FROM event_queue", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = static_cast<size_t>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return n;
}

bool EventQueue::IsPersistent() const { return m_impl->persistent; }

}  // namespace eng
