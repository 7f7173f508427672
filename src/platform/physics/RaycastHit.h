#pragma once

#include "platform/core/MathTypes.h"

namespace eng {

class Collider;
class GameObject;
class Rigidbody;

/// The nearest thing a ray cast met.
struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  ///< surface normal at the hit, facing the ray's origin side
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;     ///< the body the collider belongs to, null for a static collider
    GameObject* gameObject = nullptr;  ///< the collider's object
};

}  // namespace eng
