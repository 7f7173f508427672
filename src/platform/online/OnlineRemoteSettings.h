#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/app/MemoryRemoteSettings.h"
#include "platform/online/HttpClient.h"

namespace eng {

class PrefStore;

/// Remote settings fetched from a configured address: the last good document is cached in the preference
/// store and used at once at the next start; a worker thread refreshes it and the main thread applies the
/// result between frames, all or nothing. Without an address there are no remote values and no reachability.
class OnlineRemoteSettings : public RemoteSettings {
public:
    /// Preference key of the cached document (its JSON text).
    static constexpr const char* kCacheKey = "RemoteCache";
    /// Preference key of the cache's time (seconds since 1970, as text).
    static constexpr const char* kCacheTimeKey = "RemoteCacheTime";
    /// Seconds of real time between background refreshes.
    static constexpr double kRefreshSeconds = 15 * 60;

    /// Reads the cached document from `cache` (may be null) and remembers `url` (may be empty).
    OnlineRemoteSettings(PrefStore* cache, std::string url);
    /// Abandons a fetch in flight and waits for its thread.
    ~OnlineRemoteSettings() override;
    OnlineRemoteSettings(const OnlineRemoteSettings&) = delete;
    OnlineRemoteSettings& operator=(const OnlineRemoteSettings&) = delete;

    int GetInt(const std::string& key, int def = 0) const override { return m_values.GetInt(key, def); }
    float GetFloat(const std::string& key, float def = 0.0f) const override { return m_values.GetFloat(key, def); }
    std::string GetString(const std::string& key, const std::string& def = "") const override {
        return m_values.GetString(key, def);
    }
    bool HasKey(const std::string& key) const override { return m_values.HasKey(key); }
    std::vector<std::string> Keys() const override { return m_values.Keys(); }

    /// Main thread, between frames: applies a finished fetch and starts the next one when it is due.
    /// Never waits for the network.
    void Poll();
    /// Starts a fetch now unless one is running or no address is set.
    void FetchNow();
    /// True when the last request to the address succeeded (since this run started).
    bool Reachable() const { return m_reachable; }
    /// True while a fetch is running.
    bool Fetching() const { return m_worker.joinable(); }
    /// Number of documents applied since start (cache excluded).
    int Applied() const { return m_applied; }
    /// Time-out of one fetch in milliseconds.
    void SetTimeoutMs(long ms) { m_timeoutMs = ms; }
    /// Replaces the real-time clock (seconds) used to schedule refreshes; tests drive it.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    /// The configured address.
    const std::string& Url() const { return m_url; }

private:
    void Apply(const HttpResponse& response);

    PrefStore* m_cache;
    std::string m_url;
    MemoryRemoteSettings m_values;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    HttpResponse m_result;  // written by the worker before m_done, read by the main thread after
    std::function<double()> m_clock;
    double m_nextFetch = 0;
    long m_timeoutMs = 5000;
    int m_applied = 0;
    bool m_reachable = false;
};

}  // namespace eng
