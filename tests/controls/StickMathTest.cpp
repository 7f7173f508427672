// The stick arithmetic on its own: buttons-mode snap, dead zone and length limit, component snap,
// and the look stick's offset by screen shape.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/StickMath.h"

namespace {

using eng::Vec2;

Vec2 AtDegrees(float deg, float length = 1.0f) {
    const float r = glm::radians(deg);
    return Vec2(std::cos(r), std::sin(r)) * length;
}

struct SnapCase {
    float degrees;
    Vec2 expected;
};

TEST(StickMath, ButtonsSnapPicksOneOfFourDirections) {
    const SnapCase cases[] = {
        {30.0f, {1, 0}},   {60.0f, {0, 1}},    {150.0f, {-1, 0}}, {240.0f, {0, -1}},
        {44.0f, {1, 0}},   {46.0f, {0, 1}},    {134.0f, {0, 1}},  {136.0f, {-1, 0}},
        {300.0f, {0, -1}}, {330.0f, {1, 0}},   {90.0f, {0, 1}},   {180.0f, {-1, 0}},
    };
    for (const SnapCase& c : cases)
        for (float len : {0.05f, 1.0f, 3.0f}) {
            const Vec2 got = StickMath::ButtonsSnap(AtDegrees(c.degrees, len));
            EXPECT_EQ(got, c.expected) << c.degrees << " degrees, length " << len;
        }
    // A zero input has no direction and falls to the last branch: straight down.
    EXPECT_EQ(StickMath::ButtonsSnap(Vec2(0.0f)), Vec2(0, -1));
}

TEST(StickMath, DeadZoneAndLengthLimit) {
    auto limit = [](Vec2 in, float dead, bool buttons = false) {
        return StickMath::LimitInput(in, glm::length(in), StickMath::Normalized(in), dead, buttons);
    };
    // Twice the radius comes back as length 1 in the same direction.
    const Vec2 far = limit(Vec2(1.2f, -1.6f), 0.0f);
    EXPECT_NEAR(glm::length(far), 1.0f, 1e-6f);
    EXPECT_NEAR(far.x, 0.6f, 1e-6f);
    EXPECT_NEAR(far.y, -0.8f, 1e-6f);
    // Inside the stick it is kept as it is.
    EXPECT_EQ(limit(Vec2(0.3f, 0.4f), 0.0f), Vec2(0.3f, 0.4f));
    // Up to and including the dead zone nothing comes through.
    EXPECT_EQ(limit(Vec2(0.12f, 0.16f), 0.25f), Vec2(0.0f));
    EXPECT_EQ(limit(Vec2(0.15f, 0.2f), 0.25f), Vec2(0.0f)) << "a magnitude equal to the dead zone gives nothing";
    EXPECT_EQ(limit(Vec2(0.0f), 0.0f), Vec2(0.0f)) << "zero is not above a zero dead zone";
    EXPECT_EQ(limit(Vec2(0.18f, 0.24f), 0.25f), Vec2(0.18f, 0.24f));
    // Buttons mode snaps after the limit; inside the dead zone it stays zero rather than snapping down.
    EXPECT_EQ(limit(AtDegrees(60.0f, 0.5f), 0.1f, true), Vec2(0, 1));
    EXPECT_EQ(limit(AtDegrees(60.0f, 0.05f), 0.1f, true), Vec2(0.0f));
}

TEST(StickMath, FormatInputZeroesTheDeadAxis) {
    EXPECT_EQ(StickMath::FormatInput(Vec2(0.5f, -0.7f), AxisOptions::Both), Vec2(0.5f, -0.7f));
    EXPECT_EQ(StickMath::FormatInput(Vec2(0.5f, -0.7f), AxisOptions::Horizontal), Vec2(0.5f, 0.0f));
    EXPECT_EQ(StickMath::FormatInput(Vec2(0.5f, -0.7f), AxisOptions::Vertical), Vec2(0.0f, -0.7f));
}

TEST(StickMath, SnapFloatBySector) {
    struct Case {
        float degrees;  // direction of the input, from the x axis
        float x, y;     // expected snapped components
    };
    // The angle from "up" decides: x is dropped within 22.5 degrees of the vertical, y within
    // 22.5 degrees of the horizontal; in between both keep their sign (a diagonal).
    const Case cases[] = {
        {90.0f, 0, 1},  {80.0f, 0, 1},     {60.0f, 1, 1},   {30.0f, 1, 1},  {10.0f, 1, 0},
        {-10.0f, 1, 0}, {-60.0f, 1, -1},   {-80.0f, 0, -1}, {100.0f, 0, 1}, {120.0f, -1, 1},
        {170.0f, -1, 0}, {200.0f, -1, 0},  {240.0f, -1, -1},
    };
    for (const Case& c : cases) {
        const Vec2 in = AtDegrees(c.degrees, 0.8f);
        EXPECT_EQ(StickMath::SnapFloat(in.x, true, AxisOptions::Both, in), c.x) << c.degrees;
        EXPECT_EQ(StickMath::SnapFloat(in.y, false, AxisOptions::Both, in), c.y) << c.degrees;
    }
    // A single live axis only keeps the sign; zero stays zero.
    EXPECT_EQ(StickMath::SnapFloat(0.01f, true, AxisOptions::Horizontal, Vec2(0.01f, 0.0f)), 1.0f);
    EXPECT_EQ(StickMath::SnapFloat(-0.2f, false, AxisOptions::Vertical, Vec2(0.0f, -0.2f)), -1.0f);
    EXPECT_EQ(StickMath::SnapFloat(0.0f, true, AxisOptions::Both, Vec2(0.0f, 1.0f)), 0.0f);
    EXPECT_EQ(StickMath::SnapFloat(0.0f, false, AxisOptions::Vertical, Vec2(0.0f)), 0.0f);
}

TEST(StickMath, LookOffsetFollowsTheScreenShape) {
    struct Case {
        int w, h;
        float expected;
    };
    const Case cases[] = {
        {1280, 720, 0.0f},  // landscape: no offset at all
        {720, 720, 0.25f},  // square
        {720, 1280, 0.25f}, // portrait, less than twice as tall
        {720, 1440, 0.5f},  // exactly twice as tall
        {500, 1499, 0.5f},  // just under three times
        {500, 1500, 0.75f},
        {0, 720, 0.0f},     // no screen yet
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StickMath::ScaleOffsetByScreen(0.25f, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

}  // namespace
