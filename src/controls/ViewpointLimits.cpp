/*
 * Clamps each axis on its own, so (250, -3, 10) becomes (200, 0, 10).
 */
#include "controls/ViewpointLimits.h"

#include <algorithm>

eng::Vec3 ViewpointLimits::Clamp(eng::Vec3 p) {
    p.y = std::clamp(p.y, kFloor, kCeiling);
    p.x = std::clamp(p.x, -kHalfWidth, kHalfWidth);
    p.z = std::clamp(p.z, -kHalfWidth, kHalfWidth);
    return p;
}
