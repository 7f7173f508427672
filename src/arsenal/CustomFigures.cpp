/*
 * Reads typed numbers, writes numbers as short text and computes suggested figures and day locks.
 * The functions share no state. OneDecimal hands values its integer arithmetic cannot hold to
 * General.
 */
#include "arsenal/CustomFigures.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/ui/TextCatalog.h"

namespace CustomFigures {

std::optional<float> ReadPositive(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    if (b == e) return std::nullopt;
    float value = 0.0f;
    const char* first = s.data() + b;
    const char* last = s.data() + e;
    // from_chars reads no sign "+", no hex and no spaces, and reports overflow instead of giving inf.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars stops without an error at the first unusable character, so 12abc gives 12 and
    // only the end check refuses it.
    if (ec != std::errc() || end != last) return std::nullopt;
    // The general format also accepts inf and nan.
    if (!std::isfinite(value) || !(value > 0.0f)) return std::nullopt;
    return value;
}

std::string General(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

std::string OneDecimal(double value) {
    // Past 2^53 the tenths are gone anyway; there and for inf/nan the integer arithmetic would overflow.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15) return General(value);
    const long long whole = static_cast<long long>(value);                       // toward zero
    const long long tenth = static_cast<long long>(value * 10.0) % 10;            // first decimal
    char buf[64];
    // For -0.5 whole is 0 and would lose the sign, so the minus is written separately and tenth,
    // -5, shown as 5.
    std::snprintf(buf, sizeof buf, "%s%lld.%lld", (value < 0 && whole == 0) ? "-" : "", whole,
                  tenth < 0 ? -tenth : tenth);
    return buf;
}

Suggestion Suggest(double p, double r, double d, bool afterPower) {
    Suggestion s;
    s.s0 = 10.0 * r * r / d;
    const double base = afterPower ? p : s.s0;
    // With p 100, r 1.5 and d 0.2, s0 is 112.5; s1 is then about 2.37, or 2.24 when the base is p.
    s.s1 = std::sqrt(base / 20.0);
    s.s2 = std::sqrt(std::sqrt(base * s.s1) / 150.0);
    return s;
}

int DayThreshold(int slot) { return slot <= 1 ? 1 : (slot <= 3 ? 3 : 7); }

std::string LockText(int daysPlay, int threshold) {
    return eng::TextCatalog::Tr("{0}/{1} days", {std::to_string(daysPlay), std::to_string(threshold)});
}

}  // namespace CustomFigures
