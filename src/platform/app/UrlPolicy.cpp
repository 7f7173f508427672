/*
 * Decides whether an address may be opened, and renders any text for a log line. Check runs two
 * stages: a pass over the bytes, then a split into scheme, authority, host and port. The split
 * relies on the first stage, because by then the text is printable ASCII with complete
 * percent-escapes. The host and port helpers return false and put the cause in `why`, which Check
 * passes on as the caller's `reason`. ForLog does not depend on Check and accepts any bytes.
 */
#include "platform/app/UrlPolicy.h"

#include <cstdio>
#include <cstring>

namespace eng {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters RFC 3986 allows in an address (unreserved, reserved and '%').
bool IsUrlChar(char c) {
    // strchr also matches the terminating NUL of its string, so without the '\0' test a NUL byte
    // would count as allowed.
    return IsAlpha(c) || IsDigit(c) || (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string Hex(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

// The result is false in every case, so a caller can set the cause and refuse in one return
// statement.
bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

bool CheckPort(std::string_view port, std::string& why) {
    if (port.empty()) return true;  // "host:" is a valid, default port
    // Five digits give at most 99999, so `value` cannot overflow before the range test below.
    if (port.size() > 5) return Fail(why, "port out of range");
    unsigned value = 0;
    for (char c : port) {
        if (!IsDigit(c)) return Fail(why, "port is not a number");
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return Fail(why, "port out of range");
    return true;
}

bool CheckHost(std::string_view hostport, std::string& why) {
    if (!hostport.empty() && hostport.front() == '[') {
        // An IPv6 address contains colons itself, so the port is looked for only after the
        // bracket: "[::1]:80" gives ip "::1" and rest ":80".
        const size_t close = hostport.find(']');
        if (close == std::string_view::npos) return Fail(why, "unclosed IPv6 host");
        const std::string_view ip = hostport.substr(1, close - 1);
        if (ip.empty()) return Fail(why, "no host");
        for (char c : ip)
            if (!IsHex(c) && c != ':' && c != '.') return Fail(why, "bad IPv6 host");
        const std::string_view rest = hostport.substr(close + 1);
        if (rest.empty()) return true;
        if (rest.front() != ':') return Fail(why, "junk after IPv6 host");
        return CheckPort(rest.substr(1), why);
    }
    // Without a colon, npos makes substr take the whole text as host. A second colon ends up in
    // the port part and fails there, as in "a:1:2", whose port would be "1:2".
    const size_t colon = hostport.find(':');
    const std::string_view host = hostport.substr(0, colon);
    if (host.empty()) return Fail(why, "no host");
    for (char c : host)
        if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '%')
            return Fail(why, std::string("host contains '") + c + "'");
    return colon == std::string_view::npos || CheckPort(hostport.substr(colon + 1), why);
}

}  // namespace

bool UrlPolicy::Check(std::string_view url, std::string* reason) {
    std::string why;
    auto refuse = [&](std::string text) {
        if (reason) *reason = std::move(text);
        return false;
    };
    if (url.empty()) return refuse("empty address");
    if (url.size() > kMaxLength) return refuse("address longer than " + std::to_string(kMaxLength) + " bytes");
    if (url.front() == '-') return refuse("address starts with '-'");
    for (size_t i = 0; i < url.size(); ++i) {
        // Plain char may be signed; a byte from 0x80 up would then be negative and be reported as
        // a control character.
        const auto c = static_cast<unsigned char>(url[i]);
        // Tab, newline and the like are also below 0x20, so this test comes first to report them
        // as whitespace.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            return refuse("whitespace " + Hex(c) + " at " + std::to_string(i));
        if (c < 0x20 || c == 0x7F) return refuse("control character " + Hex(c) + " at " + std::to_string(i));
        if (c >= 0x80) return refuse("non-ASCII byte at " + std::to_string(i) + " (must be percent-encoded)");
        if (!IsUrlChar(url[i])) return refuse(std::string("character '") + url[i] + "' not allowed");
        // Both digits must lie inside the text: "%41" passes, while "%4" stops at the size test
        // before url[i + 2] is read.
        if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
            return refuse("broken percent-escape at " + std::to_string(i));
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return refuse("no scheme");
    const std::string_view scheme = url.substr(0, colon);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return refuse("scheme '" + std::string(scheme) + "' not allowed");
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return refuse("no host");
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information is dropped before the host check, since its colon would be taken for the
    // port separator: "u:p@host:80" leaves "host:80".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!CheckHost(authority, why)) return refuse(why);
    // Clears what an earlier refusal may have left in the caller's string.
    if (reason) reason->clear();
    return true;
}

std::string UrlPolicy::ForLog(std::string_view url, size_t limit) {
    std::string out;
    for (char ch : url) {
        // The length compared is that of the escaped output, not of the input, and the test falls
        // between input bytes, so an escape is never cut in half.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped as well, so an escape in the log cannot be confused with the
        // same text in the address: a literal "\x0A" is written as "\x5Cx0A".
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace eng
