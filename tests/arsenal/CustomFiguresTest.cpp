// The browser's arithmetic: typed values, suggested figures, the number forms and the day locks.
#include <gtest/gtest.h>

#include <cmath>

#include "arsenal/CustomFigures.h"

namespace {

using namespace CustomFigures;

// Checks the custom charge's arithmetic as plain function calls, with no world, scene or stored
// preferences. Text goes in and an optional float comes out; numbers go in and display strings
// come out, in a general form or one cut to a single decimal. The suggestion cases compare some
// raw doubles directly and pass others through the one-decimal form, so they rely on its cutting
// too. The tests share no state and can run in any order.
TEST(CustomFiguresTest, TypedValuesAreReadWholeFinitePositiveAndFittingAFloat) {
    const struct {
        const char* text;
        bool accepted;
        float value;
    } cases[] = {
        {"2,5", true, 2.5f},   {"2.5", true, 2.5f},  {"100", true, 100.0f}, {" 7 ", true, 7.0f},
        {"1e3", true, 1000.0f}, {".5", true, 0.5f},
        {"0", false, 0},       {"0.0", false, 0},    {"-3", false, 0},      {"abc", false, 0},
        {"", false, 0},        {"  ", false, 0},     {"nan", false, 0},     {"NaN", false, 0},
        {"inf", false, 0},     {"-inf", false, 0},   {"1e39", false, 0},    {"12abc", false, 0},
        {"1,2,3", false, 0},   {"+5", false, 0},     {"0x10", false, 0},    {"5 5", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = ReadPositive(c.text);
        // Fatal on a mismatch, because the dereference below needs a value; the remaining cases
        // are then not run.
        ASSERT_EQ(v.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_FLOAT_EQ(*v, c.value);
        }
    }
}

TEST(CustomFiguresTest, NumberForms) {
    EXPECT_EQ(General(112.5), "112.5");
    EXPECT_EQ(General(0.2f), "0.2");  // a float's 0.2 reads as 0.2, not 0.200000003
    EXPECT_EQ(General(1.5), "1.5");
    EXPECT_EQ(General(100), "100");
    // The general form rounds at seven significant digits, so the .8 carries the last 7 up to 8.
    EXPECT_EQ(General(1234567.8), "1234568");

    const struct {
        double v;
        const char* shown;
    } cut[] = {{2.68, "2.6"}, {0.05, "0.0"}, {2.3717, "2.3"}, {2.236, "2.2"}, {0.33, "0.3"}, {12.0, "12.0"},
               {9.99, "9.9"}};
    // Further decimals are dropped, not rounded: 2.68 shows 2.6 where rounding would give 2.7.
    for (const auto& c : cut) EXPECT_EQ(OneDecimal(c.v), c.shown) << c.v;
    // Out of the integer range the general form stands in rather than overflowing.
    EXPECT_EQ(OneDecimal(1e300), "1e+300");
    EXPECT_EQ(OneDecimal(HUGE_VAL), "inf");
}

TEST(CustomFiguresTest, SuggestionsFollowTheRadiusAndDurationOrThePower) {
    // Defaults: 10 * 1.5^2 / 0.2 = 112.5; sqrt(112.5 / 20) = 2.37; sqrt(sqrt(112.5 * 2.37) / 150) = 0.33.
    Suggestion s = Suggest(100, 1.5, 0.2, false);
    EXPECT_DOUBLE_EQ(s.s0, 112.5);
    EXPECT_EQ(OneDecimal(s.s1), "2.3");
    EXPECT_EQ(OneDecimal(s.s2), "0.3");
    // After a power change the second and third follow the power: sqrt(100 / 20) = 2.236.
    s = Suggest(100, 1.5, 0.2, true);
    EXPECT_DOUBLE_EQ(s.s0, 112.5);
    EXPECT_EQ(OneDecimal(s.s1), "2.2");
    EXPECT_EQ(OneDecimal(s.s2), "0.3");
    s = Suggest(500, 4, 0.5, false);  // 10 * 16 / 0.5 = 320; sqrt(16) = 4
    EXPECT_DOUBLE_EQ(s.s0, 320.0);
    EXPECT_DOUBLE_EQ(s.s1, 4.0);
}

TEST(CustomFiguresTest, DayLocks) {
    const int thresholds[] = {1, 1, 3, 3, 7, 7, 7};
    for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(DayThreshold(slot), thresholds[slot]) << slot;
    EXPECT_EQ(LockText(2, 3), "2/3 days");
    // A negative day count is printed as it is, not clamped to 0.
    EXPECT_EQ(LockText(-4, 1), "-4/1 days");
}

}  // namespace
