#pragma once

#include "platform/core/MathTypes.h"

/// Which axes of the movement stick are live.
enum class AxisOptions { Both = 0, Horizontal = 1, Vertical = 2 };

/// Where the movement stick's frame sits: at home, under the finger, or following the finger.
enum class JoystickType { Fixed = 0, Floating = 1, Dynamic = 2 };

/// The arithmetic of the on-screen sticks, apart from the interface so that it can be checked alone.
class StickMath {
public:
    /// Cosine of 45 degrees: beyond it the x component wins the buttons-mode snap.
    static constexpr float kDiagonal = 0.70710677f;

    /// Buttons-mode snap: the input normalised, then turned into one of the four directions
    /// (1,0), (-1,0), (0,1), (0,-1); a zero input snaps to (0,-1).
    static eng::Vec2 ButtonsSnap(eng::Vec2 input);

    /// Zeroes the component of a dead axis.
    static eng::Vec2 FormatInput(eng::Vec2 input, AxisOptions options);

    /// The movement stick's input step after the frame moved: zero inside the dead zone, length limited
    /// to 1, then snapped when buttons mode is on. `magnitude` and `normalised` describe `input`.
    static eng::Vec2 LimitInput(eng::Vec2 input, float magnitude, eng::Vec2 normalised, float deadZone,
                                bool buttons);

    /// Snap of one component read from the stick: 0, 1 or -1 depending on the direction of `input`
    /// (both axes live) or the sign of `value` (one live axis). `xComponent` picks the component.
    static float SnapFloat(float value, bool xComponent, AxisOptions options, eng::Vec2 input);

    /// Angle in degrees (0..180) between two directions; 0 when either is zero.
    static float Angle(eng::Vec2 a, eng::Vec2 b);

    /// The look stick's offset scaled by the screen's shape: `offset` × (height ÷ width, whole-number
    /// division). Non-positive sizes give 0.
    static float ScaleOffsetByScreen(float offset, int widthPixels, int heightPixels);

    /// `v` normalised, or zero when it is (nearly) zero.
    static eng::Vec2 Normalized(eng::Vec2 v);
};
