#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Axes of an object's local frame: x right, y up, z forward. Positive turns about y go from forward
// towards right, positive turns about x pitch forward downwards.
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

/// Rotation from Euler angles in degrees, applied about z, then x, then y.
Quat EulerToQuat(Vec3 degrees);
/// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of EulerToQuat.
Vec3 QuatToEuler(Quat q);
/// Identity quaternion.
inline Quat QuatIdentity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }
/// Rotation that turns the forward axis to `forward` with the up axis as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
/// True when every component is finite.
bool IsFinite(Vec3 v);
bool IsFinite(Quat q);

}  // namespace eng
