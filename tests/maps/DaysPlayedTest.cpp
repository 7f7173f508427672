// The days-played rule on a table of first-run and current dates, and the first-run record in the store.

#include <gtest/gtest.h>

#include <string>

#include "maps/DaysPlayed.h"
#include "maps/Saver.h"
#include "platform/app/LogCapture.h"
#include "platform/core/LocalClock.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

namespace {

using eng::LocalDateTime;

// One row of the table; the text is printed when the row fails.
struct CountCase {
    const char* what;
    LocalDateTime first;
    LocalDateTime now;
    int count;
};

// Most rows count from this moment, 09:05:41 on 10 March, so a time of day before that leaves the
// last day incomplete.
constexpr LocalDateTime kFirst{2024, 3, 10, 9, 5, 41};

// In the comments and labels d is the number of full 24-hour days between the dates. In these rows
// a d of 0, 2 or 6 becomes one more when the date has moved on by more than d days within the
// month, or when the month or year has changed; another d is kept. So 28 January 12:00 to 3
// February 10:00 stays at 5, and three hours later d is 6 and the count 7. A clock set back 5 days
// and some minutes gives -5, so the fraction is cut off towards zero.
const CountCase kCountCases[] = {
    {"same calendar day, 0.62 days", kFirst, {2024, 3, 10, 23, 59, 0}, 0},
    {"same day 23 hours later", {2024, 3, 10, 0, 30, 0}, {2024, 3, 10, 23, 30, 0}, 0},
    {"next calendar day before the hour", kFirst, {2024, 3, 11, 7, 0, 0}, 1},
    {"next day after the hour (d = 1)", kFirst, {2024, 3, 11, 10, 0, 0}, 1},
    {"two days and hours, two calendar days on", kFirst, {2024, 3, 12, 20, 0, 0}, 2},
    {"third calendar day before three full days", kFirst, {2024, 3, 13, 8, 0, 0}, 3},
    {"4.04 days", kFirst, {2024, 3, 14, 10, 0, 0}, 4},
    {"six days and hours, six calendar days on", kFirst, {2024, 3, 16, 20, 0, 0}, 6},
    {"seventh calendar day before seven full days", kFirst, {2024, 3, 17, 8, 0, 0}, 7},
    {"21.63 days into the next month", kFirst, {2024, 4, 1, 0, 10, 0}, 21},
    {"month end, d = 0, month on by one", {2024, 1, 31, 22, 0, 0}, {2024, 2, 1, 6, 0, 0}, 1},
    {"month end, d = 1", {2024, 1, 31, 22, 0, 0}, {2024, 2, 1, 23, 0, 0}, 1},
    {"d = 5 across a month", {2024, 1, 28, 12, 0, 0}, {2024, 2, 3, 10, 0, 0}, 5},
    {"six full days with the month changed", {2024, 1, 28, 12, 0, 0}, {2024, 2, 3, 13, 0, 0}, 7},
    {"31 Dec to 1 Jan, d = 0", {2024, 12, 31, 23, 0, 0}, {2025, 1, 1, 1, 0, 0}, 1},
    // The year moved on, so d = 2 counts 3 although only two calendar days passed.
    {"30 Dec to 1 Jan, d = 2", {2024, 12, 30, 12, 0, 0}, {2025, 1, 1, 13, 0, 0}, 3},
    {"leap day is the next calendar day", {2024, 2, 28, 20, 0, 0}, {2024, 2, 29, 8, 0, 0}, 1},
    {"over a leap day into March, d = 2", {2024, 2, 28, 12, 0, 0}, {2024, 3, 1, 13, 0, 0}, 3},
    {"over 28 Feb of a common year, d = 1", {2023, 2, 28, 12, 0, 0}, {2023, 3, 1, 13, 0, 0}, 1},
    {"from a leap day to 28 Feb next year", {2024, 2, 29, 10, 0, 0}, {2025, 2, 28, 9, 0, 0}, 364},
    {"clock set back five days", kFirst, {2024, 3, 5, 9, 0, 0}, -5},
    {"clock set back an hour on the same day", kFirst, {2024, 3, 10, 8, 0, 0}, 0},
};

TEST(DaysPlayedTest, CountsByTheCalendarRule) {
    for (const CountCase& c : kCountCases) EXPECT_EQ(DaysPlayed::Count(c.first, c.now), c.count) << c.what;
}

// The record is a list of year, month, day, hour, minute and second. The exact text matters,
// because records already stored have to stay readable.
TEST(DaysPlayedTest, SaverTextRoundTrips) {
    const Saver s = Saver::Of(kFirst);
    EXPECT_EQ(s.ToJson(), R"({"date":[2024,3,10,9,5,41]})");
    const auto back = Saver::FromJson(s.ToJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back->DateTime(), kFirst);
    // Entries after the sixth are ignored.
    const auto longer = Saver::FromJson(R"({"date":[2024,3,10,9,5,41,7]})");
    // A longer list is still a valid record, unlike a shorter one, which is refused.
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(*longer->DateTime(), kFirst);
    EXPECT_EQ(Saver{}.date, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
}

class DaysPlayedStoreTest : public ::testing::Test {
protected:
    eng::PrefStore prefs{""};
};

// The two flags tell the cases apart: on a first run nothing is found and a record is written;
// later a record is found and left alone.
TEST_F(DaysPlayedStoreTest, FirstRunWritesTheRecordOnceThenCountsFromIt) {
    const DaysPlayed::Result first = DaysPlayed::Check(&prefs, kFirst);
    EXPECT_EQ(first.days, 0);
    EXPECT_FALSE(first.recordFound);
    EXPECT_TRUE(first.recordWritten);
    EXPECT_EQ(prefs.GetString("SV"), R"({"date":[2024,3,10,9,5,41]})");
    EXPECT_FALSE(prefs.HasKey("DaysPlay"));

    // Only 2 days and almost 23 hours have passed, but it is the third calendar day after the
    // first run, so the count is 3.
    const DaysPlayed::Result later = DaysPlayed::Check(&prefs, {2024, 3, 13, 8, 0, 0});
    EXPECT_EQ(later.days, 3);
    EXPECT_TRUE(later.recordFound);
    EXPECT_FALSE(later.recordWritten);
    EXPECT_EQ(prefs.GetString("SV"), R"({"date":[2024,3,10,9,5,41]})") << "the first run's date is kept";
    EXPECT_FALSE(prefs.HasKey("DaysPlay")) << "Check itself never publishes the count";
}

// A damaged record must not stop the count for good. It is replaced by the current date and
// counting starts again from 0.
TEST_F(DaysPlayedStoreTest, UnreadableRecordIsReplacedByNowWithOneLogLine) {
    const char* const kCorrupt[] = {
        "not json",
        R"({"date":[2024,3,10,9,5]})",      // five entries
        R"({"date":[2024,13,10,9,5,41]})",  // month 13
        R"({"date":[2024,3,0,9,5,41]})",    // day 0
        R"({"date":[2023,2,29,9,5,41]})",   // no leap day that year
        R"({"date":[2024,3,10,24,5,41]})",  // hour 24
        R"({"date":"2024-03-10"})",
        R"({"when":[2024,3,10,9,5,41]})",
        "",
    };
    const LocalDateTime now{2025, 6, 1, 12, 0, 0};
    for (const char* text : kCorrupt) {
        prefs.SetString("SV", text);
        // A new capture for each text, so that the one line expected belongs to this text alone.
        eng::LogCapture log(eng::LogChannel::Engine);
        const DaysPlayed::Result r = DaysPlayed::Check(&prefs, now);
        EXPECT_EQ(r.days, 0) << text;
        // The key was there, so it counts as found although it couldn't be read. Together with
        // recordWritten this sets a replaced record apart from a first run.
        EXPECT_TRUE(r.recordFound) << text;
        EXPECT_TRUE(r.recordWritten) << text;
        EXPECT_EQ(prefs.GetString("SV"), R"({"date":[2025,6,1,12,0,0]})") << text;
        // The second Check further down reads the record just written: 21 hours later is less than
        // a full day but the next calendar day, which counts as 1.
        EXPECT_EQ(log.Lines().size(), 1u) << text;
        EXPECT_TRUE(log.Contains("SV")) << text;
        // The replacement counts on from now.
        EXPECT_EQ(DaysPlayed::Check(&prefs, {2025, 6, 2, 9, 0, 0}).days, 1) << text;
    }
    // A value of another kind is no record either.
    prefs.SetInt("SV", 5);
    // The key now holds an integer; the write turns it back into a text record.
    EXPECT_TRUE(DaysPlayed::Check(&prefs, now).recordWritten);
    EXPECT_EQ(prefs.GetString("SV"), R"({"date":[2025,6,1,12,0,0]})");
}

// This form of Check takes both the date and the store from the world's services. The first call
// writes the record, so the order of the two dates matters.
TEST(DaysPlayedWorldTest, ReadsTheWorldsClockAndStore) {
    eng::World world;
    eng::PrefStore prefs("");
    eng::LocalClock clock;
    world.SetService<eng::PrefStore>(&prefs);
    world.SetService<eng::LocalClock>(&clock);
    clock.SetFixed(kFirst);
    EXPECT_EQ(DaysPlayed::Check(world).days, 0);
    // This is 6 full days and almost 23 hours on, the seventh calendar day, so the count is 7.
    clock.SetFixed({2024, 3, 17, 8, 0, 0});
    EXPECT_EQ(DaysPlayed::Check(world).days, 7);
    EXPECT_EQ(eng::LocalNow(world), (LocalDateTime{2024, 3, 17, 8, 0, 0}));
    // Without a store nothing is counted or written.
    world.SetService<eng::PrefStore>(nullptr);
    // The clock still stands at the date that gave 7, so the 0 comes from the missing store.
    EXPECT_EQ(DaysPlayed::Check(world).days, 0);
}

TEST(LocalClockTest, SystemClockGivesAValidDate) {
    EXPECT_TRUE(eng::LocalClock::IsValid(eng::LocalClock::SystemNow()));
    EXPECT_TRUE(eng::LocalClock::IsValid({2024, 2, 29, 23, 59, 59}));
    // A century year has a leap day only when it divides by 400, so 29 February exists in 2000 but
    // not in 2100.
    EXPECT_FALSE(eng::LocalClock::IsValid({2100, 2, 29, 0, 0, 0}));
    EXPECT_TRUE(eng::LocalClock::IsValid({2000, 2, 29, 0, 0, 0}));
    // 29 February lies between the two dates, which makes it two days and not one.
    EXPECT_DOUBLE_EQ(eng::LocalClock::SecondsBetween({2024, 2, 28, 0, 0, 0}, {2024, 3, 1, 0, 0, 0}), 2 * 86400.0);
}

}  // namespace
