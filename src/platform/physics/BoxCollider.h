#pragma once

#include "platform/physics/Collider.h"

namespace eng {

/// A box of full extents `size` (object units) around `center`. Edges are slightly rounded (a few
/// centimetres at most) so that blocks touching a neighbour only along an edge make no contact.
class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};

    Kind kind() const override { return Kind::Box; }
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

}  // namespace eng
