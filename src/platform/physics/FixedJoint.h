#pragma once

#include <limits>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

namespace eng {

class PhysicsWorld;
class Rigidbody;
struct JointRecord;

/// Welds the body on this object to `connectedBody` (or to its place in the world when that is empty),
/// holding the relative placement they have when the joint is made. After every physics step the force
/// and the torque at the weld are compared with the limits; a joint over either limit breaks: it is
/// removed and its object's components get OnJointBreak with the measured amount. A joint whose
/// connected body is removed is removed with it, silently. Copying copies the settings only.
class FixedJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    float breakForce = std::numeric_limits<float>::infinity();   ///< newtons
    float breakTorque = std::numeric_limits<float>::infinity();  ///< newton-metres, about the weld point
    /// Collisions between the two joined bodies; off by default, so welded neighbours cost nothing.
    bool enableCollision = false;

    FixedJoint() = default;
    FixedJoint(const FixedJoint& other);
    ~FixedJoint() override;

    /// Force and torque the weld carried in the last step (zero before it is made or when not measured:
    /// both limits infinite).
    Vec3 currentForce() const { return m_force; }
    Vec3 currentTorque() const { return m_torque; }
    /// True once the joint broke (it is removed at the end of that frame).
    bool broken() const { return m_broken; }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<FixedJoint>& t);

private:
    friend class PhysicsWorld;
    JointRecord* m_record = nullptr;
    PhysicsWorld* m_world = nullptr;
    Vec3 m_force{0.0f};
    Vec3 m_torque{0.0f};
    bool m_broken = false;
};

}  // namespace eng
