#pragma once

// Builds Bullet shapes for colliders, with their mass properties. Physics-internal.

#include <string>

#include <LinearMath/btTransform.h>

#include "platform/core/MathTypes.h"
#include "platform/physics/MassProperties.h"

class btCollisionShape;

namespace eng {

class Collider;

/// One collider's shape. The leaf frame is the collider's object frame (unscaled) moved by the
/// collider's scaled centre; the shape sits at `shapeInLeaf` in it.
struct LeafShape {
    btCollisionShape* shape = nullptr;
    btTransform shapeInLeaf = btTransform::getIdentity();
    MassProperties props;  ///< in the shape's own frame
};

class ShapeFactory {
public:
    /// Smallest world scale (per axis) and smallest half extent a shape gets.
    static constexpr float kMinScale = 1e-3f;
    static constexpr float kMinHalfExtent = 5e-4f;
    /// Rounding of box edges and the margin of hulls, at most this and at most a fifth of the
    /// thinnest half extent.
    static constexpr float kMaxMargin = 0.04f;

    /// Absolute value of a scale, clamped per axis to kMinScale.
    static Vec3 ClampScale(Vec3 scale);
    /// Builds the shape of `collider` at world scale `scale`. With `principal`, a hull is expressed in
    /// its principal frame (centre of mass at the origin), so it can serve as a body's only shape.
    /// False (with the reason) when the collider's data cannot make a shape. Hulls get faces (whole
    /// contact patches against other hulls) unless `faces` is false: a shape remade for each step of
    /// a changing scale is not worth them.
    static bool Build(const Collider& collider, Vec3 scale, bool principal, LeafShape& out, std::string& error,
                      bool faces = true);
    /// Forgets the remembered hull work (up to a few megabytes: a dissolving piece leaves an entry for
    /// every scale it passes through). Called when a scene's physics starts afresh.
    static void ForgetHulls();
    /// Hull recipes remembered now.
    static std::size_t RememberedHulls();
};

}  // namespace eng
