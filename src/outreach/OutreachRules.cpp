/*
 * Splits remote texts, parses their numbers and judges the rating rule; bad numbers and short
 * rules are reported through the return value.
 */
#include "outreach/OutreachRules.h"

#include <cctype>
#include <charconv>

std::vector<std::string> OutreachRules::Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        // Each separator closes a field, so "a//b" gives three fields with an empty middle one and
        // "a/" gives two with an empty last one.
        const size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<int> OutreachRules::ParseInt(std::string_view text) {
    // The cast matters because isspace is undefined for negative char values other than EOF.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but no plus, so the plus is removed here; without the second-sign
    // test "+-5" would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // ec reports overflow or a missing number, while the end pointer catches trailing text such as
    // "12x".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool OutreachRules::RatingDue(const std::vector<int>& fields, int sessions, int days) {
    if (fields.empty() || fields[0] == -1 || fields.size() < 3) return false;
    const int minSessions = fields[1], minDays = fields[2];
    switch (fields[0]) {
        case 0: return sessions >= minSessions && days >= minDays;
        case 1: return sessions >= minSessions;
        case 2: return days >= minDays;
        default: return true;
    }
}
