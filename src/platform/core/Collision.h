#pragma once

#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"

namespace eng {

class Collider;
class Rigidbody;
class GameObject;

/// One point of a contact between two colliders.
struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  ///< points from the other collider towards this one
    float separation = 0.0f;
};

/// What a component learns about a contact that began or ended. "Other" is the far side of the pair as
/// seen from the object receiving the message.
struct Collision {
    GameObject* gameObject = nullptr;  ///< the other body's object (the collider's object when static)
    Collider* collider = nullptr;      ///< the other collider
    Rigidbody* rigidbody = nullptr;    ///< the other body, null for a static collider
    Collider* thisCollider = nullptr;  ///< the receiving side's collider
    /// Velocity of the other side relative to this one (other minus this), taken before the step's solver
    /// ran: a block struck by a shell sees the shell's direction of travel.
    Vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;
};

}  // namespace eng
