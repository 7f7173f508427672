#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"

namespace eng {

class Rigidbody;
class PhysicsWorld;
struct ColliderRecord;

/// Base of the collision shapes. A collider belongs to the nearest Rigidbody on its object or above it
/// (the body's shape is the compound of its colliders); with no body above, it is static. A trigger
/// collider does not collide: it reports the colliders it overlaps through OnTriggerEnter/Exit.
/// Shapes follow the object's world scale. Copying copies the settings only.
class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Convex };

    /// Overlap reports instead of collisions.
    bool isTrigger = false;
    /// Offset of the shape in the object's local (scaled) frame.
    Vec3 center{0.0f};

    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;

    virtual Kind kind() const = 0;
    /// The body this collider belongs to (its object's or the nearest ancestor's), or null.
    Rigidbody* attachedRigidbody() const;
    /// Asks for the shape to be rebuilt at the next physics update (after changing data in place,
    /// e.g. editing ConvexCollider::points element by element). Field assignments are noticed anyway.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    /// Declares the base fields on a derived class's registration.
    template <class T>
    static void ReflectBase(TypeBuilder<T>& t) {
        t.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
    }

private:
    friend class PhysicsWorld;
    ColliderRecord* m_record = nullptr;
    PhysicsWorld* m_world = nullptr;
};

}  // namespace eng
