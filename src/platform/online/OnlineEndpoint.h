#pragma once

#include <string>
#include <string_view>

namespace eng {

/// Decides which addresses the online services may talk to: https with a host, or plain http to a loopback
/// host (127.0.0.0/8, localhost, [::1]) so that tests and local tools can serve documents.
class OnlineEndpoint {
public:
    /// True when `url` may be requested; otherwise sets `reason` (when given) to why not.
    static bool Check(std::string_view url, std::string* reason = nullptr);
    /// The host part of an http(s) address ("" when there is none); IPv6 hosts keep their brackets.
    static std::string Host(std::string_view url);
    /// True for 127.x.y.z, "localhost" and "[::1]".
    static bool IsLoopbackHost(std::string_view host);
};

}  // namespace eng
