/*
 * Adds the five physics component types to the shared type registry. The strings are the names
 * content declares them by, so changing one breaks content that uses it.
 */
#include "platform/physics/PhysicsRegistration.h"

#include "platform/core/Reflect.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace eng {

void RegisterPhysicsComponents() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Add<Rigidbody>("Rigidbody");
    r.Add<BoxCollider>("BoxCollider");
    r.Add<SphereCollider>("SphereCollider");
    r.Add<ConvexCollider>("ConvexCollider");
    r.Add<FixedJoint>("FixedJoint");
}

}  // namespace eng
