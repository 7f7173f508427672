#pragma once

#include "platform/core/MathTypes.h"

/// The box of the world the player's viewpoint stays inside.
class ViewpointLimits {
public:
    static constexpr float kHalfWidth = 200.0f;  ///< x and z within -200..200
    static constexpr float kFloor = 0.0f;        ///< y within 0..200
    static constexpr float kCeiling = 200.0f;

    /// `p` with each coordinate brought inside the box.
    static eng::Vec3 Clamp(eng::Vec3 p);
};
