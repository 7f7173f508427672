/*
 * Welds its object to the rigid bodies it touches while the component lives; Awake starts the
 * routine that later removes it.
 */
#include "destruction/Part.h"

#include "platform/core/World.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"

void Part::Awake() {
    StartRoutine(Dead());
}

eng::Routine Part::Dead() {
    // Real time: neither slow motion nor a pause stretches the sticky period.
    co_await eng::WaitRealSeconds{kStickySeconds};
    scene().Destroy(this);
}

void Part::OnCollisionEnter(const eng::Collision& collision) {
    if (removed() || !collision.rigidbody) return;
    auto* joint = gameObject().AddComponent<eng::FixedJoint>();
    joint->connectedBody = collision.rigidbody;
    joint->enableCollision = false;
    // Force and torque limits are drawn separately, each from 72 to 96.
    joint->breakForce = world().random.Range(0.9f, 1.2f) * 80.0f;
    joint->breakTorque = world().random.Range(0.9f, 1.2f) * 80.0f;
}
