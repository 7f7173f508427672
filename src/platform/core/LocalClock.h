#pragma once

#include <optional>

namespace eng {

class World;

/// A wall-clock date and time as the device shows it: no time zone, no fractions of a second.
struct LocalDateTime {
    int year = 1970;
    int month = 1;   ///< 1..12
    int day = 1;     ///< 1..31
    int hour = 0;    ///< 0..23
    int minute = 0;  ///< 0..59
    int second = 0;  ///< 0..59
    bool operator==(const LocalDateTime&) const = default;
};

/// The device's local date and time, as a service of the World. It reads the system clock unless a
/// fixed date-time has been set (tests and the automation console set one to move the calendar).
class LocalClock {
public:
    /// The fixed date-time when one is set, else the system's local time.
    LocalDateTime Now() const;
    /// From now on Now() returns `t` (which must be a valid date; see IsValid).
    void SetFixed(const LocalDateTime& t);
    /// Back to the system clock.
    void ClearFixed() { m_fixed.reset(); }
    /// True while a fixed date-time is set.
    bool IsFixed() const { return m_fixed.has_value(); }

    /// The system's local date and time now.
    static LocalDateTime SystemNow();
    /// True when the fields make a real calendar date and time (years 1..9999, leap days included).
    static bool IsValid(const LocalDateTime& t);
    /// Days in `month` (1..12) of `year` in the Gregorian calendar; 0 for a month out of range.
    static int DaysInMonth(int year, int month);
    /// Seconds from `from` to `to` (negative when `to` is earlier), by plain calendar arithmetic.
    static double SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);

private:
    std::optional<LocalDateTime> m_fixed;
};

/// The local date and time of `world`: its LocalClock service when one is set, else the system clock.
LocalDateTime LocalNow(const World& world);

}  // namespace eng
