/*
 * Runs one HTTP request as a blocking libcurl transfer and reports failure through an error text.
 * Send checks the address and method before libcurl is touched, then wires in two callbacks: one
 * gathers the body up to the size limit, the other lets the caller's cancel flag stop the
 * transfer. Apart from the one-time library start-up, the state is local to the call, so worker
 * threads can send at the same time.
 */
#include "platform/online/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/online/OnlineEndpoint.h"

namespace eng {

namespace {

struct Sink {
    std::string* body;
    size_t maxBytes;
    bool tooLarge = false;
};

// The size is tested before appending, so the body never grows past the limit: with maxBytes
// 1048576 and 1048000 bytes held, a piece of 576 bytes still fits and one of 577 ends the
// transfer.
size_t Write(char* data, size_t size, size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    sink->body->append(data, n);
    return n;
}

// A non-zero result makes libcurl abort. It calls this even while no data moves, so a stalled
// transfer notices the flag too.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

// Concurrent first calls wait here until one of them has finished the global set-up, which must be
// complete before a handle is created.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResponse HttpClient::Send(const HttpRequest& request) {
    HttpResponse out;
    std::string why;
    if (!OnlineEndpoint::Check(request.url, &why)) {
        out.error = "address refused: " + why;
        return out;
    }
    if (request.method != "GET" && request.method != "POST") {
        out.error = "unsupported method";
        return out;
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "libcurl could not start";
        return out;
    }
    Sink sink{&out.body, request.maxBytes};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect target would not have passed OnlineEndpoint::Check, so a 302 is not followed and
    // ends below as the error "HTTP status 302".
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which would be unsound in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    // A loopback address is never sent through a proxy named in the environment.
    if (OnlineEndpoint::IsLoopbackHost(OnlineEndpoint::Host(request.url))) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "rubble");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (request.cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, request.cancel);
    }
    if (request.method == "POST") {
        headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the bytes, so the request must stay alive
        // until the transfer returns. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Tested before rc, because a refusal by Write also shows up there, as a write error that says
    // nothing about the limit.
    if (sink.tooLarge) {
        out.error = "response larger than " + std::to_string(request.maxBytes) + " bytes";
    } else if (rc != CURLE_OK) {
        out.error = curl_easy_strerror(rc);
    } else if (out.status < 200 || out.status > 299) {
        out.error = "HTTP status " + std::to_string(out.status);
    } else {
        out.ok = true;
    }
    return out;
}

}  // namespace eng
