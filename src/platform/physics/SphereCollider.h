#pragma once

#include "platform/physics/Collider.h"

namespace eng {

/// A sphere of `radius` (object units, scaled by the largest axis of the world scale) around `center`.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    Kind kind() const override { return Kind::Sphere; }
    static void Reflect(TypeBuilder<SphereCollider>& t);
};

}  // namespace eng
