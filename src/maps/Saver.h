#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/LocalClock.h"

/// The first-run record, kept as JSON text under "SV": the local date and time at which the game first
/// ran, as year, month, day, hour, minute and second. Written once and never rewritten (except to
/// replace a record that cannot be read).
struct Saver {
    /// Preference key of the record.
    static constexpr const char* kKey = "SV";

    /// Year, month (1..12), day (1..31), hour, minute, second; six zeros in a new record.
    std::array<int, 6> date{};

    /// The record of date-time `t`.
    static Saver Of(const eng::LocalDateTime& t);
    /// Compact JSON text, e.g. {"date":[2024,3,10,9,5,41]}.
    std::string ToJson() const;
    /// Reads a record from its JSON text. Refused, with `reason` set, when the text is not a JSON object,
    /// "date" is not an array of at least six integers, or the first six make no valid date and time.
    /// Entries after the sixth are ignored.
    static std::optional<Saver> FromJson(std::string_view text, std::string* reason = nullptr);
    /// The date-time the record holds, or nothing when its entries make no valid one.
    std::optional<eng::LocalDateTime> DateTime() const;
};
