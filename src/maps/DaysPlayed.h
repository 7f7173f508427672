#pragma once

#include "platform/core/LocalClock.h"

namespace eng {
class PrefStore;
class World;
}  // namespace eng

/// The days-played rule shared by the map browser and the weapon browser: whole days since the first
/// run, with each unlock threshold (1, 3 and 7 days) falling due on the calendar day it is reached.
class DaysPlayed {
public:
    /// Preference key where the map browser publishes the count.
    static constexpr const char* kDaysKey = "DaysPlay";

    /// The count for a first run at `firstRun` seen at `now` (both local wall-clock times). Full 24-hour
    /// periods d, truncated toward zero (negative when the clock was set back); at d = 0, 2 and 6 the count
    /// is d + 1 when the year or month has moved on, or the day of month has moved on by at least d + 1.
    static int Count(const eng::LocalDateTime& firstRun, const eng::LocalDateTime& now);

    /// What Check found.
    struct Result {
        /// Days played.
        int days = 0;
        /// True when a first-run record was present (readable or not); the map browser then writes
        /// the count to "DaysPlay".
        bool recordFound = false;
        /// True when "SV" was written: absent (the first run) or unreadable and replaced.
        bool recordWritten = false;
    };

    /// Reads the first-run record "SV" from `prefs` and counts the days to `now`. When the record is absent
    /// it is written with `now` and the count is 0. A record that does not parse, has fewer than six entries
    /// or makes no valid date is replaced by a record of `now` (count 0) with one log line, since it would
    /// otherwise keep the daily content locked for good. Writes nothing else; no store gives 0.
    static Result Check(eng::PrefStore* prefs, const eng::LocalDateTime& now);
    /// Check on the world's preference store at the world's local time (eng::LocalNow).
    static Result Check(eng::World& world);
};
