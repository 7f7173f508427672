/*
 * Ties a joint's registration to its component life: enabling hands it to the physics world, and
 * disabling or destroying it takes it out again.
 */
#include "platform/physics/FixedJoint.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

// The record, world pointer, measured loads and broken flag keep their defaults, so a copy starts
// unregistered and unbroken.
FixedJoint::FixedJoint(const FixedJoint& other)
    : Component(other),
      connectedBody(other.connectedBody),
      breakForce(other.breakForce),
      breakTorque(other.breakTorque),
      enableCollision(other.enableCollision) {}

FixedJoint::~FixedJoint() {
    if (m_world) m_world->RemoveJoint(*this);
}

void FixedJoint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->AddJoint(*this);
}

void FixedJoint::OnDisable() {
    if (m_world) m_world->RemoveJoint(*this);
}

void FixedJoint::Reflect(TypeBuilder<FixedJoint>& t) {
    t.Field("connectedBody", &FixedJoint::connectedBody)
        .Field("breakForce", &FixedJoint::breakForce)
        .Field("breakTorque", &FixedJoint::breakTorque)
        .Field("enableCollision", &FixedJoint::enableCollision);
}

}  // namespace eng
