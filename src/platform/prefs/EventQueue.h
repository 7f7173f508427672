#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

/// A bounded first-in first-out queue of text records kept in a table of the preference database, so queued
/// analytics events survive a restart. Falls back to memory when the file cannot be used. Main thread only.
class EventQueue {
public:
    /// One queued record with its position in the queue.
    struct Entry {
        int64_t id = 0;
        std::string body;
    };

    /// Opens the queue in the database at `path` (the preference store's file); an empty path keeps it in
    /// memory. At most `capacity` records are kept: pushing past it drops the oldest.
    explicit EventQueue(const std::string& path, size_t capacity = 1000);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    /// Appends a record (dropping the oldest past the capacity); false when it could not be stored.
    bool Push(const std::string& body);
    /// The oldest `count` records, oldest first.
    std::vector<Entry> Peek(size_t count) const;
    /// Removes the records with these ids (those already gone are ignored).
    bool Remove(const std::vector<int64_t>& ids);
    /// Removes every record.
    bool Clear();
    /// Number of records queued.
    size_t Size() const;
    /// Records dropped because the queue was full, since it was opened.
    size_t Dropped() const { return m_dropped; }
    /// False when the queue lives in memory only.
    bool IsPersistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    size_t m_capacity;
    size_t m_dropped = 0;
};

}  // namespace eng
