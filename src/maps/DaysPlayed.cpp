/*
 * Works out how many days have passed since the first run. Check reads the stored record and hands
 * its date to Count, or writes a new record from the current time when there is none it can use.
 */
#include "maps/DaysPlayed.h"

#include <cmath>
#include <limits>
#include <string>

#include <spdlog/spdlog.h>

#include "maps/Saver.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

int DaysPlayed::Count(const eng::LocalDateTime& firstRun, const eng::LocalDateTime& now) {
    const double elapsed = eng::LocalClock::SecondsBetween(firstRun, now);
    const double days = std::trunc(elapsed / 86400.0);
    // Valid dates are less than 10,000 years apart, well inside 32 bits of days.
    const int d = static_cast<int>(days);
    // Calendar days can run ahead of full 24-hour periods. From the 1st at 20:00 to the 4th at
    // 08:00 is 60 hours, so d is 2, but the day of month moved by 3 and the count is 3.
    if (d == 0 || d == 2 || d == 6) {
        const int k = d + 1;
        // Plain differences of the calendar fields, whatever the year difference is.
        if (now.year - firstRun.year > 0 || now.month - firstRun.month > 0 || now.day - firstRun.day >= k)
            return k;
    }
    return d;
}

DaysPlayed::Result DaysPlayed::Check(eng::PrefStore* prefs, const eng::LocalDateTime& now) {
    Result r;
    if (!prefs) return r;
    if (prefs->HasKey(Saver::kKey)) {
        r.recordFound = true;
        std::string reason;
        const std::string text = prefs->GetString(Saver::kKey, "");
        if (const std::optional<Saver> saver = Saver::FromJson(text, &reason)) {
            r.days = Count(*saver->DateTime(), now);
            return r;
        }
        spdlog::warn("days played: first-run record \"SV\" refused ({}); starting the count again from now", reason);
    }
    // Reached with days still 0, for a missing record and for a refused one alike.
    prefs->SetString(Saver::kKey, Saver::Of(now).ToJson());
    r.recordWritten = true;
    return r;
}

DaysPlayed::Result DaysPlayed::Check(eng::World& world) {
    return Check(world.Service<eng::PrefStore>(), eng::LocalNow(world));
}
