/*
 * Stateless vector helpers for the sticks: inputs are passed by value and results returned, so
 * calls can come in any order. Normalized underlies the buttons snap, and Angle underlies the
 * per-component snap.
 */
#include "controls/StickMath.h"

#include <algorithm>
#include <cmath>

using eng::Vec2;

namespace {
// Below this length a vector counts as zero (normalising it would blow up rounding noise).
constexpr float kTiny = 1e-5f;
}  // namespace

Vec2 StickMath::Normalized(Vec2 v) {
    const float m = glm::length(v);
    return m > kTiny ? v / m : Vec2(0.0f);
}

Vec2 StickMath::ButtonsSnap(Vec2 input) {
    const Vec2 v = Normalized(input);
    // An input of (3, 1) normalises to about (0.95, 0.32) and snaps right; (1, 3) has x at 0.32
    // and falls through to the vertical choice.
    if (std::fabs(v.x) > kDiagonal) return v.x > 0.0f ? Vec2(1.0f, 0.0f) : Vec2(-1.0f, 0.0f);
    return v.y > 0.0f ? Vec2(0.0f, 1.0f) : Vec2(0.0f, -1.0f);
}

Vec2 StickMath::FormatInput(Vec2 input, AxisOptions options) {
    if (options == AxisOptions::Horizontal) input.y = 0.0f;
    else if (options == AxisOptions::Vertical) input.x = 0.0f;
    return input;
}

Vec2 StickMath::LimitInput(Vec2 input, float magnitude, Vec2 normalised, float deadZone, bool buttons) {
    // Written as a negated comparison so that a NaN magnitude also gives zero.
    if (!(magnitude > deadZone)) return Vec2(0.0f);
    if (magnitude > 1.0f) input = normalised;
    if (buttons) input = ButtonsSnap(input);
    return input;
}

float StickMath::Angle(Vec2 a, Vec2 b) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < kTiny || lb < kTiny) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

float StickMath::SnapFloat(float value, bool xComponent, AxisOptions options, Vec2 input) {
    if (value == 0.0f) return 0.0f;
    const float sign = value > 0.0f ? 1.0f : -1.0f;
    if (options != AxisOptions::Both) return sign;
    const float angle = Angle(input, Vec2(0.0f, 1.0f));
    // Both components share eight sectors of 45 degrees. At 30 degrees from up x and y both
    // survive, giving a diagonal; at 10 degrees x drops to 0 and only y remains.
    if (xComponent) return (angle < 22.5f || angle > 157.5f) ? 0.0f : sign;
    return (angle > 67.5f && angle < 112.5f) ? 0.0f : sign;
}

float StickMath::ScaleOffsetByScreen(float offset, int widthPixels, int heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) return 0.0f;
    return offset * static_cast<float>(heightPixels / widthPixels);
}
