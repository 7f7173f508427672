/*
 * Decides whether an address may be contacted by taking it apart as text, without resolving names.
 * Check applies the general UrlPolicy first, then refuses user information, and finally accepts
 * https, or http when Host yields a name that IsLoopbackHost recognises.
 */
#include "platform/online/OnlineEndpoint.h"

#include <cctype>

#include "platform/app/UrlPolicy.h"

namespace eng {

namespace {

// The prefix must be given in lower case, since only `s` is folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool Fail(std::string* reason, const char* why) {
    if (reason) *reason = why;
    return false;
}

}  // namespace

std::string OnlineEndpoint::Host(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest = rest.substr(at + 1);
    // An IPv6 host contains colons itself, so it is cut at the bracket before the port search
    // below.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string() : std::string(rest.substr(0, close + 1));
    }
    std::string host(rest.substr(0, rest.find(':')));
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

bool OnlineEndpoint::IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // Dotted IPv4 in 127.0.0.0/8: four decimal parts, each 0..255.
    if (host.substr(0, 4) != "127.") return false;
    int parts = 0;
    size_t i = 0;
    while (i <= host.size()) {
        size_t j = host.find('.', i);
        if (j == std::string_view::npos) j = host.size();
        const std::string_view part = host.substr(i, j - i);
        if (part.empty() || part.size() > 3) return false;
        int v = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v > 255) return false;
        ++parts;
        i = j + 1;
    }
    return parts == 4;
}

bool OnlineEndpoint::Check(std::string_view url, std::string* reason) {
    std::string why;
    if (!UrlPolicy::Check(url, &why)) {
        if (reason) *reason = why;
        return false;
    }
    if (url.find('@') != std::string_view::npos && url.find('@') < url.find_first_of("/?#", url.find("://") + 3))
        return Fail(reason, "addresses with user information are not used");
    if (StartsWithNoCase(url, "https://")) return true;
    if (StartsWithNoCase(url, "http://")) {
        if (IsLoopbackHost(Host(url))) return true;
        return Fail(reason, "plain http is only used for loopback addresses");
    }
    return Fail(reason, "only https addresses are used");
}

}  // namespace eng
