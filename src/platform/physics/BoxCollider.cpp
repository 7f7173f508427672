/*
 * Registers the box's reflected data: the shared collider fields, its size and a Refresh
 * operation.
 */
#include "platform/physics/BoxCollider.h"

namespace eng {

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    ReflectBase(t);
    t.Field("size", &BoxCollider::size).OpFn("Refresh", ArgKind::None, [](BoxCollider& c, const OpArg&) { c.Refresh(); });
}

}  // namespace eng
