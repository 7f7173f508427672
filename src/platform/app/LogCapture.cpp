/*
 * Keeps a bounded list of recent log lines by attaching an extra sink to an existing logger for
 * the lifetime of the object. The logger pushes messages into the sink, and the query methods each
 * work on a copy taken under the sink's mutex, so logging may go on while a result is examined.
 */
#include "platform/app/LogCapture.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/app/DebugLog.h"

namespace eng {

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // A capacity of zero is raised to one, as sink_it_ would otherwise pop from an empty deque.
    explicit Sink(size_t capacity) : m_capacity(std::max<size_t>(capacity, 1)) {}

    std::vector<LogEntry> Snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {m_entries.begin(), m_entries.end()};
    }

    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        m_entries.clear();
    }

protected:
    // The base class already holds mutex_ here, so locking it again would deadlock. The text is
    // copied because the payload is a view that need not outlive the call.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (m_entries.size() == m_capacity) m_entries.pop_front();
        m_entries.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    size_t m_capacity;
    std::deque<LogEntry> m_entries;
};

LogCapture::LogCapture(LogChannel channel, size_t capacity)
    : m_sink(std::make_shared<Sink>(capacity)),
      m_logger(channel == LogChannel::Debug ? DebugLogger() : spdlog::default_logger()) {
    m_sink->set_level(spdlog::level::trace);
    // Loggers are configured on the main thread only, so their sink lists are changed without a lock.
    m_logger->sinks().push_back(m_sink);
}

// Removes this object's own sink by pointer, leaving the others in order.
LogCapture::~LogCapture() {
    auto& sinks = m_logger->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
}

std::vector<LogEntry> LogCapture::Entries() const { return m_sink->Snapshot(); }

std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    for (auto& e : m_sink->Snapshot()) lines.push_back(std::move(e.text));
    return lines;
}

size_t LogCapture::Count(std::string_view text) const {
    size_t n = 0;
    for (const auto& e : m_sink->Snapshot()) n += e.text == text;
    return n;
}

// An empty part matches any captured line, but gives false when nothing was captured.
bool LogCapture::Contains(std::string_view part) const {
    for (const auto& e : m_sink->Snapshot())
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() { m_sink->Reset(); }

}  // namespace eng
