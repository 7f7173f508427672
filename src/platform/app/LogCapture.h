#pragma once

#include <spdlog/common.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace eng {

/// Which log a LogCapture listens to.
enum class LogChannel {
    Debug,   ///< the game's debug log (DebugLog)
    Engine,  ///< spdlog's default logger, used by the engine's diagnostics
};

/// One captured log line.
struct LogEntry {
    spdlog::level::level_enum level;
    /// The message text, without time stamp or level.
    std::string text;
};

/// Records the lines written to a log while it lives (the newest `capacity` of them), so that tests can
/// check exact messages. Lines still reach the log's other sinks.
class LogCapture {
public:
    /// Starts capturing `channel`.
    explicit LogCapture(LogChannel channel = LogChannel::Debug, size_t capacity = 1024);
    /// Stops capturing.
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Captured lines, oldest first.
    std::vector<LogEntry> Entries() const;
    /// Captured message texts, oldest first.
    std::vector<std::string> Lines() const;
    /// Number of captured lines equal to `text`.
    size_t Count(std::string_view text) const;
    /// True when some captured line contains `part`.
    bool Contains(std::string_view part) const;
    /// Forgets the captured lines.
    void Clear();

private:
    class Sink;
    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<spdlog::logger> m_logger;
};

}  // namespace eng
