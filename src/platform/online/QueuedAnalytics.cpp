/*
 * Stores events as JSON rows in a queue and uploads them in batches from a worker thread.
 * CustomEvent pushes a row; Poll, called on the main thread, collects a finished upload and starts
 * another when the retry pause is over. Rows stay queued while they travel and are removed only
 * after the server accepted them, so a failed upload loses nothing by itself. The worker touches
 * just m_result, m_done and the cancel flag, which leaves the queue to the main thread.
 */
#include "platform/online/QueuedAnalytics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/online/OnlineEndpoint.h"

namespace eng {

namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string Clip(const std::string& s, size_t limit) {
    // At a limit of 2000, a two-byte character at offsets 1999 and 2000 makes s[2000] a
    // continuation byte, so the cut moves back to 1999 and drops the whole character.
    if (s.size() <= limit) return s;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace

QueuedAnalytics::QueuedAnalytics(const std::string& queuePath, std::string url)
    : m_queue(queuePath, kCapacity), m_url(std::move(url)), m_clock(&SteadySeconds),
      m_now([] { return static_cast<long long>(std::time(nullptr)); }) {
    std::string why;
    // With the address cleared, Poll never starts an upload, but events are still accepted into
    // the queue.
    if (!m_url.empty() && !OnlineEndpoint::Check(m_url, &why)) {
        spdlog::warn("analytics: address refused ({}), events stay queued", why);
        m_url.clear();
    }
}

QueuedAnalytics::~QueuedAnalytics() {
    // Cancelling first shortens the join. The result of an upload stopped here is not processed,
    // so its rows are not removed from the queue.
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
}

bool QueuedAnalytics::CustomEvent(const std::string& name, const AnalyticsParams& params) {
    if (!m_enabled) return false;
    if (!ValidName(name)) {
        spdlog::warn("analytics: event name refused");
        return false;
    }
    nlohmann::json p = nlohmann::json::object();
    for (const auto& [key, value] : params) {
        // An unusable key costs just that parameter; the event is still queued with the others.
        if (key.empty() || key.size() > 64) continue;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The type is picked at compile time for each alternative. Text is clipped, and a
                // NaN or infinite double becomes null because JSON has no form for it.
                if constexpr (std::is_same_v<T, std::string>)
                    p[key] = Clip(v, kMaxText);
                else if constexpr (std::is_same_v<T, double>)
                    p[key] = std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
                else
                    p[key] = v;
            },
            value);
    }
    nlohmann::json event = {{"name", name}, {"params", std::move(p)}, {"time", m_now()}};
    // Invalid UTF-8 in a typed comment is replaced rather than refusing the event.
    return m_queue.Push(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void QueuedAnalytics::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!enabled) {
        m_queue.Clear();
        spdlog::info("analytics: switched off, queued events dropped");
    }
}

void QueuedAnalytics::Poll() {
    // Comes before the enabled test so that a worker is joined even after the service was switched
    // off. After a success m_nextAttempt is 0, so the same call can go on to send the next batch.
    if (m_worker.joinable() && m_done) Finish();
    if (!m_enabled || m_url.empty() || m_worker.joinable() || m_clock() < m_nextAttempt) return;
    StartUpload();
}

void QueuedAnalytics::StartUpload() {
    // Peek leaves the rows in place, and their ids are kept in m_inFlight for Finish to remove.
    // Rows with ids 101 to 150 produce the batch id "101-150".
    const std::vector<EventQueue::Entry> entries = m_queue.Peek(kBatchSize);
    if (entries.empty()) return;
    nlohmann::json events = nlohmann::json::array();
    m_inFlight.clear();
    for (const EventQueue::Entry& e : entries) {
        m_inFlight.push_back(e.id);
        nlohmann::json parsed = nlohmann::json::parse(e.body, nullptr, /*allow_exceptions=*/false);
        if (!parsed.is_discarded()) events.push_back(std::move(parsed));  // an unreadable row is dropped with the batch
    }
    // The batch id lets a receiver drop a batch it already has when an acknowledgement was lost.
    nlohmann::json body = {{"version", 1},
                           {"batch", std::to_string(entries.front().id) + "-" + std::to_string(entries.back().id)},
                           {"events", std::move(events)}};
    HttpRequest request;
    request.url = m_url;
    request.method = "POST";
    request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.timeoutMs = m_timeoutMs;
    request.maxBytes = 64 * 1024;
    request.cancel = &m_cancel;
    // Must be reset before the thread starts; a flag left over from the previous upload would make
    // Poll join a running worker and block.
    m_done = false;
    // The request is captured by copy because the local one is gone when this function returns.
    m_worker = std::thread([this, request] {
        m_result = HttpClient::Send(request);
        m_done = true;
    });
}

void QueuedAnalytics::Finish() {
    // Returns promptly, since Poll calls this only once m_done is set. After the join m_result can
    // be read without a race.
    m_worker.join();
    if (m_result.ok) {
        // Events may have been dropped meanwhile (switched off, queue full): removing gone ids is harmless.
        m_queue.Remove(m_inFlight);
        ++m_sent;
        m_backoff = 0;
        m_nextAttempt = 0;
    } else {
        // Successive failures give pauses of 2, 4, 8 and so on up to 256 seconds, then 300, where
        // it stays until a success resets it.
        m_backoff = m_backoff <= 0 ? kFirstBackoff : std::min(m_backoff * 2, kMaxBackoff);
        m_nextAttempt = m_clock() + m_backoff;
        spdlog::info("analytics: upload failed ({}), next try in {:.0f} s", m_result.error, m_backoff);
    }
    m_inFlight.clear();
}

}  // namespace eng
