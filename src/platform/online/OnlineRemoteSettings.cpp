/*
 * Keeps a set of remote values that starts from the cached document and is replaced whole when a
 * newer one parses. Poll drives the cycle on the main thread: it joins a finished worker, applies
 * its result and starts the next fetch when due. The worker only fills m_result and then raises
 * m_done, so the values and the cache stay with the main thread and need no lock.
 */
#include "platform/online/OnlineRemoteSettings.h"

#include <chrono>
#include <ctime>

#include <spdlog/spdlog.h>

#include "platform/online/OnlineEndpoint.h"
#include "platform/online/RemoteDocument.h"
#include "platform/prefs/PrefStore.h"

namespace eng {

namespace {

// A steady clock keeps the refresh schedule unaffected by changes to the system time.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

OnlineRemoteSettings::OnlineRemoteSettings(PrefStore* cache, std::string url)
    : m_cache(cache), m_url(std::move(url)), m_clock(&SteadySeconds) {
    std::string why;
    // Clearing a refused address is what disables fetching, since both FetchNow and Poll test for
    // an empty one.
    if (!m_url.empty() && !OnlineEndpoint::Check(m_url, &why)) {
        spdlog::warn("remote settings: address refused ({}), no remote values will be fetched", why);
        m_url.clear();
    }
    if (!m_cache || !m_cache->HasKey(kCacheKey)) return;
    MemoryRemoteSettings::Values values;
    // The cached text goes through the same parser as a fetched one, so a damaged cache leaves the
    // values empty.
    if (RemoteDocument::Parse(m_cache->GetString(kCacheKey), values, why)) {
        m_values.ReplaceAll(std::move(values));
        spdlog::info("remote settings: {} values from the cache of {}", m_values.Keys().size(),
                     m_cache->GetString(kCacheTimeKey, "an unknown time"));
    } else {
        spdlog::warn("remote settings: cached document ignored ({})", why);
    }
}

// The flag must be raised before the join, or the join could last until the request times out.
// Joining is required because the worker uses members of this object.
OnlineRemoteSettings::~OnlineRemoteSettings() {
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
}

void OnlineRemoteSettings::FetchNow() {
    // A worker that has finished but was not yet collected by Poll is still joinable, so m_result
    // is not overwritten before it is applied.
    if (m_url.empty() || m_worker.joinable()) return;
    m_done = false;
    HttpRequest request;
    request.url = m_url;
    request.timeoutMs = m_timeoutMs;
    request.maxBytes = RemoteDocument::kMaxBytes;
    request.cancel = &m_cancel;
    m_worker = std::thread([this, request] {
        m_result = HttpClient::Send(request);
        m_done = true;
    });
}

void OnlineRemoteSettings::Poll() {
    if (m_worker.joinable() && m_done) {
        m_worker.join();
        Apply(m_result);
        // Counted from when the result is collected, for failures too: collected at 100 s, the
        // next fetch is due at 1000 s.
        m_nextFetch = m_clock() + kRefreshSeconds;
    }
    if (!m_url.empty() && !m_worker.joinable() && m_clock() >= m_nextFetch) FetchNow();
}

void OnlineRemoteSettings::Apply(const HttpResponse& response) {
    m_reachable = response.ok;
    if (!response.ok) {
        spdlog::info("remote settings: fetch failed ({}), keeping the values in force", response.error);
        return;
    }
    MemoryRemoteSettings::Values values;
    std::string why;
    if (!RemoteDocument::Parse(response.body, values, why)) {
        spdlog::warn("remote settings: document refused ({}), keeping the values in force", why);
        return;
    }
    const size_t count = values.size();
    m_values.ReplaceAll(std::move(values));
    ++m_applied;
    if (m_cache) {
        // Stored only after parsing succeeded, so a refused document cannot displace the last good
        // one.
        m_cache->SetString(kCacheKey, response.body);
        m_cache->SetString(kCacheTimeKey, std::to_string(static_cast<long long>(std::time(nullptr))));
    }
    spdlog::info("remote settings: {} values applied", count);
}

}  // namespace eng
