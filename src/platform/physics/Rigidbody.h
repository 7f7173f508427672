#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"
#include "platform/physics/ForceMode.h"

namespace eng {

class PhysicsWorld;
struct BodyRecord;

/// A simulated body. Its shape is the compound of the colliders on its object and on descendants
/// without a body of their own; its pose is written to the transform after every physics step, and a
/// transform moved by game code teleports it. Settings are plain fields, applied at the next step.
/// Copying copies the settings only (velocities and simulation state stay behind).
class Rigidbody final : public Component {
public:
    float mass = 1.0f;          ///< kilograms (at least 1e-4)
    float drag = 0.0f;          ///< linear damping per second: v *= 1 - drag * dt
    float angularDrag = 0.05f;  ///< angular damping per second
    bool useGravity = true;
    /// Kinematic bodies are moved by their transform only and push dynamic bodies.
    bool isKinematic = false;

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    /// Linear velocity of the centre of mass, m/s.
    Vec3 velocity() const;
    /// Refused (with a debug-log line) when not finite; wakes the body.
    void SetVelocity(Vec3 v);
    /// Angular velocity, rad/s, world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);

    /// Adds a force at the centre of mass. Force and Acceleration act over the next fixed step;
    /// Impulse and VelocityChange act at once. Non-finite amounts are refused.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Adds a torque (world axes), with the same modes.
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// Pushes the body away from `position`: the push falls off linearly from `force` at the centre to
    /// nothing at `radius` (no fall-off when radius is 0), measured to the body's centre of mass; the
    /// direction is taken from a centre lowered by `upwardsModifier`, which tilts the push upward.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();
    /// Puts the body to sleep (velocities zeroed) until something touches or pushes it.
    void Sleep();

    /// World position of the centre of mass.
    Vec3 worldCenterOfMass() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    static void Reflect(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsWorld;
    void ApplyVelocityChange(Vec3 dv);
    void ApplyAngularVelocityChange(Vec3 dw);

    BodyRecord* m_record = nullptr;
    PhysicsWorld* m_world = nullptr;
    // Velocities asked for before the simulated body exists (applied when it is created).
    Vec3 m_velocity{0.0f};
    Vec3 m_angularVelocity{0.0f};
};

}  // namespace eng
