#pragma once

// The Bullet world behind PhysicsSystem: records of the scene's physics components, their
// mirroring into Bullet at safe points, the stepping and the queries. Physics-internal.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/MathTypes.h"
#include "platform/core/WorkerPool.h"
#include "platform/physics/BatchWorld.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RaycastHit.h"

namespace eng {

class Collider;
class FixedJoint;
class Rigidbody;
class GameObject;
class Scene;
class Transform;

class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsSettings& settings);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The physics world of the component's World, or null when it has no PhysicsSystem.
    static PhysicsWorld* Of(const Component& c);

    const PhysicsSettings& settings() const { return m_settings; }
    Vec3 gravity() const { return m_gravity; }
    void SetGravity(Vec3 g);
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;

    // Components tell the world about themselves.
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BodyMoved(Rigidbody& rb);  ///< re-parented
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderMoved(Collider& c);  ///< re-parented
    void RefreshCollider(Collider& c);
    void AddJoint(FixedJoint& j);
    void RemoveJoint(FixedJoint& j);

    // Body operations (the component forwards them).
    Vec3 Velocity(const Rigidbody& rb) const;
    Vec3 AngularVelocity(const Rigidbody& rb) const;
    void SetVelocity(Rigidbody& rb, Vec3 v);
    void SetAngularVelocity(Rigidbody& rb, Vec3 w);
    void AddForce(Rigidbody& rb, Vec3 f, ForceMode mode);
    void AddTorque(Rigidbody& rb, Vec3 t, ForceMode mode);
    bool IsSleeping(const Rigidbody& rb) const;
    void WakeUp(Rigidbody& rb);
    void Sleep(Rigidbody& rb);
    Vec3 WorldCenterOfMass(const Rigidbody& rb) const;
    /// Mass of the body as simulated (the field, clamped).
    static float ClampedMass(float mass);

    /// One fixed step of `dt`: apply changes, substep, write poses back, deliver messages, apply the
    /// changes the messages asked for.
    void FixedStep(float dt);
    /// Applies queued changes when it is safe (not stepping, not delivering).
    void Flush(bool full);
    /// Drops everything about the scene being unloaded.
    void SceneUnloading();
    /// No body, collider or joint is registered (orphans already processed).
    bool Empty() const { return m_bodies.empty() && m_colliders.empty() && m_joints.empty() && !m_orphans; }
    /// Takes gravity and the layer collision matrix of `other`.
    void CopyConfiguration(const PhysicsWorld& other);

    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, std::uint32_t layerMask);
    bool Bounds(const Collider& collider, Vec3& lo, Vec3& hi);

    int bodyCount() const;
    int awakeBodyCount() const;
    int jointCount() const;
    const ContactTracker& contacts() const { return m_contacts; }
    /// Hash of every body's pose and velocities (StateHash.cpp).
    std::uint64_t StateHash() const;

    /// The collider a manifold point's side stands for.
    static ColliderRecord* ColliderOf(const btCollisionObject* object, int childIndex);
    /// The engine collision layer bits a layer collides with.
    std::uint32_t layerMask(int layer) const { return m_layerMasks[static_cast<std::size_t>(layer)]; }
    bool busy() const { return m_stepping || m_delivering; }

private:
    // Structure (PhysicsWorld.cpp)
    void QueueBody(BodyRecord& b);
    void QueueCollider(ColliderRecord& c);
    void QueueJoint(JointRecord& j);
    void ProcessOrphans();
    void ResolveTopology();
    void ResolveOwner(ColliderRecord& c);
    void AttachSolid(ColliderRecord& c, BodyRecord* body);
    void BuildBody(BodyRecord& b);
    void CreateBody(BodyRecord& b);
    void DestroyBody(BodyRecord& b);
    void BuildLoose(ColliderRecord& c);
    void RemoveLoose(ColliderRecord& c);
    void ApplySettings(BodyRecord& b, bool force);
    void SetKinematic(BodyRecord& b, bool kinematic);
    void Readd(BodyRecord& b);
    void BuildJoint(JointRecord& j);
    void UnbuildJoint(JointRecord& j, bool wake);
    void AllowPairAgain(BodyRecord* a, BodyRecord* b);
    void WakePartners(const std::vector<btCollisionObject*>& removed);
    void QueryTriggers();  ///< PhysicsWorldTriggers.cpp
    /// The worker threads, started on first use: as many as the step's setting asks, or the triggers' when
    /// the step keeps to its own thread.
    WorkerPool& Workers();
    /// The colliders a sphere trigger overlaps (unsorted, maybe twice), and the objects of shapes the
    /// sphere tests do not know, for Bullet's contact query. Reads only; safe side by side.
    void SphereTriggerOverlaps(const ColliderRecord& t, std::vector<ColliderRecord*>& found,
                               std::vector<btCollisionObject*>& general) const;
    void Teleport(BodyRecord& b);
    btTransform ObjectPose(const Transform& t) const;
    void ReaddLayer(int layer);
    static BodyRecord* OwnerOf(const GameObject& go);
    static btRigidBody* Live(const Rigidbody& rb);

    // Per step (PhysicsWorldStep.cpp)
    void DetectChanges();
    /// Applies forces, notes velocities and snapshots; true when any body is awake.
    bool BeforeSubstep(float h);
    void AfterSubstep(float h);
    void CheckJoints();
    /// Wakes resting bodies that were touched by something moving or lost a contact, and lays bodies
    /// that held still long enough to rest.
    void RestPass(float h);
    /// Moves an object in Bullet's world to another layer without taking it out, when both layers
    /// collide with the same layers; false when it must be taken out and added again.
    bool RelayerInPlace(btCollisionObject* object, int from, int to);
    /// Rests still bodies that hold one another up (welds and supports) as one stack.
    void RestStacks(std::uint32_t stamp, const std::vector<std::pair<BodyRecord*, BodyRecord*>>& supports);
    void Rest(BodyRecord& b);
    /// Back to a simulated body (awake) if it was resting.
    void Unrest(BodyRecord& b);
    void Fault(BodyRecord& b, const char* why);
    void WriteBack();
    void Snapshot(ProxyInfo& p, const btTransform& pose, bool force);
    void MarkFresh(ProxyInfo& p);
    void InstallNearCallback();
    void SortBodies();

    PhysicsSettings m_settings;
    Vec3 m_gravity{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, 32> m_layerMasks;

    std::unique_ptr<btDefaultCollisionConfiguration> m_config;
    std::unique_ptr<PairDispatcher> m_dispatcher;
    VersionCells m_cells;  ///< outlives the records, the pair cache and the broadphase
    std::unique_ptr<BatchPairCache> m_pairCache;  ///< outlives the broadphase that uses it
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;  ///< a ContactsFirstSolver
    std::unique_ptr<BatchWorld> m_world;
    std::unique_ptr<btOverlapFilterCallback> m_filter;
    std::unique_ptr<btEmptyShape> m_emptyShape;

    std::vector<BodyRecord*> m_bodies;
    std::vector<BodyRecord*> m_nested;  ///< bodies below other bodies, parents first
    std::vector<ColliderRecord*> m_colliders;
    std::vector<JointRecord*> m_joints;
    std::vector<BodyRecord*> m_dirtyBodies;
    std::vector<ColliderRecord*> m_dirtyColliders;
    std::vector<JointRecord*> m_dirtyJoints;
    std::vector<ProxyInfo*> m_freshShapes;  ///< rebuilt since the last narrow phase
    bool m_orphans = false;
    bool m_bodyOrderDirty = false;
    std::uint32_t m_relayerMask = 0;  ///< layers whose objects must be re-added to the broadphase
    std::uint32_t m_nextColliderId = 1;
    int m_triggerCount = 0;
    int m_restingCount = 0;
    std::uint32_t m_restStamp = 0;
    std::vector<ColliderRecord*> m_triggerList;  ///< triggers (and records with overlaps left) this step
    /// From this many sphere triggers on, their overlaps are found side by side on the worker threads.
    static constexpr std::size_t kParallelTriggers = 64;
    struct SphereResult {
        std::vector<ColliderRecord*> found;
        std::vector<btCollisionObject*> general;
    };
    std::vector<SphereResult> m_sphereResults;  ///< by place in m_triggerList
    std::vector<int> m_sphereSlots;             ///< places of this step's sphere triggers
    std::unique_ptr<WorkerPool> m_pool;         ///< made when first needed (Workers)
    bool m_batchJoints = false;  ///< joints taken out now leave the world together, at the end of the batch
    std::vector<btTypedConstraint*> m_deadConstraints;
    bool m_stepping = false;
    bool m_delivering = false;
    float m_stepDt = 0.0f;   ///< length of one Bullet step (a substep)
    float m_fixedDt = 0.0f;  ///< length of the fixed step
    ContactTracker m_contacts;
};

}  // namespace eng
