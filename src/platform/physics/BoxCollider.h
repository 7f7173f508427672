#pragma once

#include "platform/physics/Collider.h"

namespace eng {

/// A box of full extents `size` (object units) around `center`. Two boxes in line with each other that
/// touch only along an edge or at a corner (diagonal neighbours in a structure) make no contact.
class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};

    Kind kind() const override { return Kind::Box; }
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

}  // namespace eng
