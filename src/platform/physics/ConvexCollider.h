#pragma once

#include <vector>

#include "platform/physics/Collider.h"

namespace eng {

/// The convex hull of `points` (object units, offset by `center`). Mass properties come from the
/// hull's true volume; at least four points spanning a volume are expected.
class ConvexCollider : public Collider {
public:
    std::vector<Vec3> points;

    Kind kind() const override { return Kind::Convex; }
    static void Reflect(TypeBuilder<ConvexCollider>& t);
};

}  // namespace eng
