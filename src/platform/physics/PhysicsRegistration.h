#pragma once

namespace eng {

/// Registers Rigidbody, BoxCollider, SphereCollider, ConvexCollider and FixedJoint with their fields
/// and operations, so content and templates can declare them. Safe to call more than once.
void RegisterPhysicsComponents();

}  // namespace eng
