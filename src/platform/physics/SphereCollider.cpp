/*
 * Adds the radius and a Refresh operation to what ReflectBase registers for the type.
 */
#include "platform/physics/SphereCollider.h"

namespace eng {

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    ReflectBase(t);
    t.Field("radius", &SphereCollider::radius)
        .OpFn("Refresh", ArgKind::None, [](SphereCollider& c, const OpArg&) { c.Refresh(); });
}

}  // namespace eng
