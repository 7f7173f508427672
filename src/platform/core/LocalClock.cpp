/*
 * Supplies local calendar time, either a fixed value or the system clock, and measures the gap
 * between two such times. Differences are taken by turning each date into a day count and then
 * into seconds, with no time zone involved, so daylight-saving shifts are not counted.
 */
#include "platform/core/LocalClock.h"

#include <cassert>
#include <cstdint>
#include <ctime>

#include "platform/core/World.h"

namespace eng {

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // January and February count as the end of the previous year, which puts the leap day last.
    // 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and the result is 0.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t SecondsOf(const LocalDateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + std::int64_t{t.hour} * 3600 +
           std::int64_t{t.minute} * 60 + t.second;
}

}  // namespace

LocalDateTime LocalClock::Now() const { return m_fixed ? *m_fixed : SystemNow(); }

void LocalClock::SetFixed(const LocalDateTime& t) {
    assert(IsValid(t) && "LocalClock::SetFixed: not a calendar date");
    m_fixed = t;
}

LocalDateTime LocalClock::SystemNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // A leap second shows as :60; the calendar here has none.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec};
}

int LocalClock::DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which month 0 or 13 would overrun.
    if (month < 1 || month > 12) return 0;
    // So 2000 has a 29 February and 1900 does not.
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
    return kDays[month - 1];
}

bool LocalClock::IsValid(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

double LocalClock::SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
    // From 23:59:59 to the next midnight gives 1.
    return static_cast<double>(SecondsOf(to) - SecondsOf(from));
}

LocalDateTime LocalNow(const World& world) {
    if (const LocalClock* clock = world.Service<LocalClock>()) return clock->Now();
    return LocalClock::SystemNow();
}

}  // namespace eng
