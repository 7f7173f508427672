/*
 * Passes a component's velocity, force and sleep calls on to the PhysicsWorld it is linked to.
 * Enabling adds the body to a world; disabling or destroying removes it while the link is set.
 * Setters and pushes need both the world and a record; otherwise velocities go into the
 * component's own fields, which the getters return while no world is linked.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

namespace {

// One NaN or infinite component rejects the whole vector, so callers return before the world or
// the stored fields change.
bool Refused(const Rigidbody& rb, const char* what, Vec3 v) {
    if (IsFinite(v)) return false;
    spdlog::debug("physics: {} ({}, {}, {}) on '{}' refused: not finite", what, v.x, v.y, v.z, rb.gameObject().name);
    return true;
}

}  // namespace

// Only the settings are carried over. The world link, record and stored velocities are left out,
// so a copy never claims its source's body.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic) {}

Rigidbody::~Rigidbody() {
    if (m_world) m_world->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (m_world) m_world->RemoveBody(*this);
}

void Rigidbody::OnTransformParentChanged() {
    if (m_world) m_world->BodyMoved(*this);
}

Vec3 Rigidbody::velocity() const { return m_world ? m_world->Velocity(*this) : m_velocity; }

void Rigidbody::SetVelocity(Vec3 v) {
    if (Refused(*this, "velocity", v)) return;
    if (m_world && m_record)
        m_world->SetVelocity(*this, v);
    else
        m_velocity = v;
}

Vec3 Rigidbody::angularVelocity() const { return m_world ? m_world->AngularVelocity(*this) : m_angularVelocity; }

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (Refused(*this, "angular velocity", w)) return;
    if (m_world && m_record)
        m_world->SetAngularVelocity(*this, w);
    else
        m_angularVelocity = w;
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (Refused(*this, "force", force)) return;
    if (m_world && m_record) {
        m_world->AddForce(*this, force, mode);
    } else if (mode == ForceMode::VelocityChange) {
        // Without a body only changes that need no time step can be kept; the remaining modes fall
        // through and do nothing.
        m_velocity += force;
    } else if (mode == ForceMode::Impulse) {
        // An impulse of 10 on a clamped mass of 2 adds 5 to the stored velocity.
        m_velocity += force / PhysicsWorld::ClampedMass(mass);
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (Refused(*this, "torque", torque)) return;
    // Unlike AddForce, an Impulse is dropped when there is no body.
    if (m_world && m_record)
        m_world->AddTorque(*this, torque, mode);
    else if (mode == ForceMode::VelocityChange)
        m_angularVelocity += torque;
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) || !IsFinite(position)) {
        spdlog::debug("physics: explosion force on '{}' refused: not finite", gameObject().name);
        return;
    }
    const Vec3 com = worldCenterOfMass();
    const float distance = glm::length(com - position);
    if (radius > 0.0f && distance > radius) return;
    // Force 100 at distance 4 with radius 10 gives 0.6, so a push of 60. A radius of zero or less
    // means no limit and full force.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    // The direction comes from a centre moved down by the upward modifier, which tilts pushes upward.
    Vec3 dir = com - (position - Vec3(0.0f, upwardsModifier, 0.0f));
    const float len = glm::length(dir);
    // A centre of mass on the shifted centre has no direction, so it is pushed straight up instead
    // of dividing by zero.
    dir = len > 1e-6f ? dir / len : kUp;
    AddForce(dir * (force * falloff), mode);
}

bool Rigidbody::IsSleeping() const { return m_world && m_world->IsSleeping(*this); }

void Rigidbody::WakeUp() {
    if (m_world) m_world->WakeUp(*this);
}

void Rigidbody::Sleep() {
    if (m_world) m_world->Sleep(*this);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    return m_world ? m_world->WorldCenterOfMass(*this) : transform().position();
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Op("WakeUp", &Rigidbody::WakeUp)
        .Op("Sleep", &Rigidbody::Sleep);
}

}  // namespace eng
