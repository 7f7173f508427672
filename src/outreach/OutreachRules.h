#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The text rules of the outreach panels' remote values, as pure functions so they can be checked by tables.
class OutreachRules {
public:
    /// Splits `text` at every `sep` (an empty text gives one empty field).
    static std::vector<std::string> Split(std::string_view text, char sep);
    /// A decimal integer with an optional sign and white space around it, within 32 bits; nothing otherwise.
    static std::optional<int> ParseInt(std::string_view text);
    /// Whether the rating prompt is due for the parsed "RateGame" fields: mode −1 never; fewer than three
    /// fields never; mode 0 needs both minimums, 1 the sessions, 2 the days, any other mode always.
    static bool RatingDue(const std::vector<int>& fields, int sessions, int days);
};
