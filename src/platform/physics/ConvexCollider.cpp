/*
 * Reflects the hull's points and an argument-free Refresh operation, on top of the shared base
 * reflection.
 */
#include "platform/physics/ConvexCollider.h"

namespace eng {

void ConvexCollider::Reflect(TypeBuilder<ConvexCollider>& t) {
    ReflectBase(t);
    t.Field("points", &ConvexCollider::points)
        .OpFn("Refresh", ArgKind::None, [](ConvexCollider& c, const OpArg&) { c.Refresh(); });
}

}  // namespace eng
