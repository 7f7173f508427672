#pragma once

#include <string>
#include <string_view>

namespace eng {

/// Decides which addresses may be handed to the browser: http or https with a host, printable ASCII
/// only (no whitespace or control characters), no leading "-".
class UrlPolicy {
public:
    /// Longest address accepted, in bytes.
    static constexpr size_t kMaxLength = 8192;

    /// True when `url` may be opened; otherwise sets `reason` (when given) to why not.
    static bool Check(std::string_view url, std::string* reason = nullptr);

    /// `url` made safe for a log line: non-printable bytes escaped, cut to `limit` bytes.
    static std::string ForLog(std::string_view url, size_t limit = 200);
};

}  // namespace eng
