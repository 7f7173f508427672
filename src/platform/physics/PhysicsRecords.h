#pragma once

// The Bullet side of each physics component, owned by PhysicsWorld. A record outlives its component
// until the next safe point, so nothing in the middle of a step or of message delivery dangles.
// Physics-internal.

#include <cstdint>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <LinearMath/btTransform.h>

#include "platform/core/MathTypes.h"
#include "platform/core/Object.h"
#include "platform/physics/BatchWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactsFirstSolver.h"
#include "platform/physics/MassProperties.h"

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btFixedConstraint;
class btRigidBody;

namespace eng {

class FixedJoint;
class Rigidbody;
struct BodyRecord;
struct JointRecord;

/// What a Bullet collision object stands for (its user pointer), with the data of the separation
/// cache: a pose snapshot that is renewed, with a new number, whenever the object moved noticeably.
struct ProxyInfo {
    enum class Kind : std::uint8_t { Body, Static, Trigger };
    ProxyInfo(Kind k, VersionCells& c) : kind(k), cells(&c), cell(c.Take(snapVersion)) {}
    ~ProxyInfo() { cells->Give(cell); }
    ProxyInfo(const ProxyInfo&) = delete;
    ProxyInfo& operator=(const ProxyInfo&) = delete;
    Kind kind;
    std::uint32_t snapVersion = 1;  ///< changes whenever it moves noticeably (Bump), kept in its cell too
    VersionCells* cells;
    std::uint32_t cell;
    btTransform snapPose = btTransform::getIdentity();
    float snapTolerance = 0.0005f;  ///< movement (m) that counts as moved
    float snapRadius = 1.0f;        ///< bounding radius, turns rotation into movement
    /// The shape changed in place: contact points kept from before describe the old shape.
    bool freshShape = false;

    void Bump() {
        if (++snapVersion == 0) snapVersion = 1;
        cells->versions[cell] = snapVersion;
    }
};

struct ColliderRecord : ProxyInfo {
    explicit ColliderRecord(VersionCells& c) : ProxyInfo(Kind::Static, c) {}
    Collider* comp = nullptr;  ///< null once the component is gone
    std::uint32_t id = 0;
    std::size_t slot = 0;  ///< position in PhysicsWorld's collider list
    /// Solid collider: the body whose shape holds it. Trigger: the body it follows (may be null).
    BodyRecord* body = nullptr;
    bool trigger = false;
    btCollisionShape* shape = nullptr;    ///< leaf shape, owned
    btCollisionObject* object = nullptr;  ///< own object of a static or trigger collider, owned
    int childIndex = -1;                  ///< index in the body's compound, -1 when the body uses the leaf directly
    /// Pose of the shape relative to its body's frame (triggers and compound children).
    btTransform inBody = btTransform::getIdentity();
    bool inWorld = false;
    bool orphan = false;
    bool topologyDirty = true;  ///< owner must be looked up again
    bool shapeDirty = true;     ///< shape must be rebuilt
    bool queued = false;        ///< in the dirty list
    bool failed = false;        ///< the data could not make a shape (logged once per change)
    // Inputs the shape was built from.
    Collider::Kind shapeKind = Collider::Kind::Box;
    Vec3 size{0.0f};
    Vec3 center{0.0f};
    float radius = 0.0f;
    const void* pointsData = nullptr;
    std::size_t pointsCount = 0;
    Vec3 scale{1.0f};
    bool isTrigger = false;
    std::uint32_t chain = 0;  ///< sum of transform versions from the object up to the root
    int layer = 0;
    /// Trigger: the colliders it overlapped at the last step, by id.
    std::vector<ColliderRecord*> inside;
};

struct BodyRecord : ProxyInfo {
    explicit BodyRecord(VersionCells& c) : ProxyInfo(Kind::Body, c) {}
    Rigidbody* comp = nullptr;
    std::size_t slot = 0;
    btRigidBody* body = nullptr;
    btCollisionShape* root = nullptr;    ///< compound (owned) or a collider's leaf or the shared empty shape
    btCompoundShape* compound = nullptr;
    std::vector<ColliderRecord*> solids;    ///< compound child order
    std::vector<ColliderRecord*> triggers;  ///< trigger colliders following this body
    std::vector<JointRecord*> joints;       ///< joints made with this body on either side
    btTransform offset = btTransform::getIdentity();  ///< body frame (centre of mass) in the object frame
    std::uint32_t signature = 0;  ///< shape structure; a change needs the broadphase pairs cleaned
    bool inWorld = false;
    bool orphan = false;
    bool faulted = false;       ///< taken out of the simulation (non-finite state or below the kill plane)
    bool shapeDirty = true;
    bool topologyDirty = true;  ///< colliders below must look for their owner again
    bool queued = false;
    bool nested = false;        ///< another body sits above this one
    bool unsearched = false;    ///< added without looking for the bodies near it (see pairsAtStepFrom)
    int depth = 0;
    // Settings in force.
    float mass = -1.0f;
    float drag = -1.0f;
    float angularDrag = -1.0f;
    float dampingStep = -1.0f;
    bool useGravity = true;
    bool kinematic = false;
    int layer = 0;
    std::uint32_t chain = 0;
    MassProperties shapeMass;  ///< volume etc. of the current shape
    Vec3 inertia{1.0f};        ///< principal moments per unit mass
    /// Resting on its own inside an awake island: simulated as a fixed object (mass zero) and asleep.
    bool resting = false;
    float stillTime = 0.0f;  ///< simulated time it has held still on its own
    float slowTime = 0.0f;   ///< simulated time it has been slower than the wake speed
    btTransform restAnchor = btTransform::getIdentity();  ///< where it has held still since
    std::uint32_t awakeSupport = 0;  ///< rest pass in which it lay on a simulated body
    std::uint32_t movingSupport = 0;  ///< rest pass in which it lay on a simulated body getting anywhere
    std::uint32_t leftStamp = 0;      ///< rest pass in which it last left where it had held still
    std::uint32_t pointsStamp = 0;   ///< rest pass that counted its contact points
    int contactPoints = 0;
    std::uint32_t groupStamp = 0;  ///< rest pass that looked at its welded group
    std::uint32_t deepStamp = 0;   ///< rest pass in which a contact of it was deep
    float overlap = 0.0f;          ///< its deepest contact's distance in that pass (negative)
    float overlapHeld = 0.0f;      ///< the distance its deep overlap has kept to since `wedgedTime` began
    float wedgedTime = 0.0f;       ///< simulated time its deep overlap has kept its depth and place
    btVector3 wedgedAt{0, 0, 0};   ///< where it was when `wedgedTime` began
    /// Where it was a few rest passes ago (`pastAnchor`, from pass `pastStamp`) and at the pass the
    /// newer window began: how far it got lately, as opposed to the speed the solver last gave it.
    btTransform pastAnchor = btTransform::getIdentity();
    btTransform nowAnchor = btTransform::getIdentity();
    std::uint32_t pastStamp = 0;
    std::uint32_t nowStamp = 0;
    // Per step.
    Vec3 preVelocity{0.0f};  ///< linear velocity before the last step's solver
    Vec3 preSpin{0.0f};      ///< angular velocity before it
    Vec3 force{0.0f};
    Vec3 torque{0.0f};
    bool hasForce = false;
    btTransform lastKinematic = btTransform::getIdentity();
};

struct JointRecord {
    FixedJoint* comp = nullptr;
    std::size_t slot = 0;
    BodyRecord* a = nullptr;  ///< the joint's own body
    BodyRecord* b = nullptr;  ///< the connected body, null for the world
    btFixedConstraint* constraint = nullptr;
    btJointFeedback feedback;
    Handle connected;          ///< the connectedBody the joint was made for
    bool wantsConnected = false;
    bool collisionDisabled = true;
    bool measured = false;  ///< a limit is finite: feedback is on and checked
    bool inWorld = false;
    bool orphan = false;
    bool broken = false;
    bool queued = false;
    Vec3 weldInA{0.0f};  ///< weld point relative to A's centre of mass, in A's body frame
    JointWarmth warmth;  ///< impulses of the last solved step, to start the next one from
};

}  // namespace eng
