#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/Analytics.h"
#include "platform/online/HttpClient.h"
#include "platform/prefs/EventQueue.h"

namespace eng {

/// Analytics events queued durably in the preference database and sent in batches as JSON to a configured
/// address by a worker thread; failures are retried with growing pauses. Switched off, nothing is queued or
/// sent and what was queued is dropped. Events carry their name, parameters and time, nothing about the
/// device or the player.
class QueuedAnalytics : public Analytics {
public:
    /// Most events kept waiting; past it the oldest are dropped.
    static constexpr size_t kCapacity = 1000;
    /// Most events in one upload.
    static constexpr size_t kBatchSize = 50;
    /// First pause after a failed upload, seconds; it doubles up to kMaxBackoff.
    static constexpr double kFirstBackoff = 2.0;
    static constexpr double kMaxBackoff = 300.0;
    /// Longest text parameter kept, in bytes (a rating comment).
    static constexpr size_t kMaxText = 2000;

    /// Queues in the database file `queuePath` (empty: memory) and uploads to `url` (empty: queue only).
    QueuedAnalytics(const std::string& queuePath, std::string url);
    ~QueuedAnalytics() override;
    QueuedAnalytics(const QueuedAnalytics&) = delete;
    QueuedAnalytics& operator=(const QueuedAnalytics&) = delete;

    bool CustomEvent(const std::string& name, const AnalyticsParams& params) override;

    /// Main thread, between frames: finishes an upload that came back and starts the next one when due.
    void Poll();
    /// Turns the service on or off; off drops the queue.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    /// Events waiting.
    size_t Queued() const { return m_queue.Size(); }
    /// Events dropped because the queue was full.
    size_t Dropped() const { return m_queue.Dropped(); }
    /// Batches the server accepted since start.
    int BatchesSent() const { return m_sent; }
    /// True while an upload is running.
    bool Sending() const { return m_worker.joinable(); }
    /// Seconds to wait after the last failure (0 after a success).
    double Backoff() const { return m_backoff; }
    void SetTimeoutMs(long ms) { m_timeoutMs = ms; }
    /// Replaces the real-time clock (seconds) that schedules retries; tests drive it.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    /// Unix time stamped on events; tests fix it.
    void SetTimeSource(std::function<long long()> now) { m_now = std::move(now); }

private:
    void StartUpload();
    void Finish();

    EventQueue m_queue;
    std::string m_url;
    bool m_enabled = true;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    HttpResponse m_result;
    std::vector<int64_t> m_inFlight;
    std::function<double()> m_clock;
    std::function<long long()> m_now;
    double m_nextAttempt = 0;
    double m_backoff = 0;
    long m_timeoutMs = 5000;
    int m_sent = 0;
};

}  // namespace eng
