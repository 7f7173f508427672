#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace eng {

/// One HTTP request made by the online services.
struct HttpRequest {
    std::string url;
    /// "GET" or "POST".
    std::string method = "GET";
    /// Body of a POST.
    std::string body;
    /// Content type of a POST body.
    std::string contentType = "application/json";
    /// Whole-transfer limit in milliseconds (connecting included).
    long timeoutMs = 5000;
    /// Largest response body accepted; a longer one fails the request.
    size_t maxBytes = 1 << 20;
    /// When set and true, the transfer is abandoned as soon as possible (used at shutdown).
    const std::atomic<bool>* cancel = nullptr;
};

/// What came back.
struct HttpResponse {
    /// True when a response with status 200..299 arrived whole.
    bool ok = false;
    /// HTTP status (0 when none arrived).
    long status = 0;
    std::string body;
    /// Why the request failed (empty when ok).
    std::string error;
};

/// Blocking HTTP client on libcurl: certificate verification on, no redirects, addresses checked by
/// OnlineEndpoint first. Safe to call from a worker thread.
class HttpClient {
public:
    /// Sends `request` and waits for the answer (at most its time-out).
    static HttpResponse Send(const HttpRequest& request);
};

}  // namespace eng
