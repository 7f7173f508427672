#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/core/MathTypes.h"
#include "platform/core/WorldSystem.h"
#include "platform/physics/RaycastHit.h"

namespace eng {

class PhysicsWorld;

/// Tuning of the simulation; the defaults are the measured choice for the game's structures.
struct PhysicsSettings {
    /// Longest Bullet step: a fixed step longer than this is split into equal substeps, so welded
    /// structures hold still at every game speed (0.0103 s, the default-speed step, stays one step).
    float maxSubstep = 0.0104f;
    /// Error reduction of fixed joints on all six axes (Bullet's default is 0.2).
    float jointErp = 0.8f;
    /// Share of a joint's last impulse it starts the next step with (0: none, as in Bullet).
    float jointWarmStart = 0.5f;
    int solverIterations = 10;
    /// Speeds are clamped to these after every step.
    float maxLinearSpeed = 500.0f;
    float maxAngularSpeed = 50.0f;
    /// Bodies below this height are taken out of the simulation.
    float killPlaneY = -1000.0f;
    /// Bodies further than this from the origin along x or z are taken out of the simulation too.
    float worldHalfExtent = std::numeric_limits<float>::infinity();
    /// Bodies slower than these for two seconds fall asleep with their island.
    float sleepLinearSpeed = 0.5f;
    float sleepAngularSpeed = 0.5f;
    /// A body that has held still for this long (seconds of simulated time) rests even while its
    /// island is awake: it is no longer simulated and holds like a fixed object until something moving
    /// touches it, a contact of it ends, what it lies on moves, or it is moved, pushed or woken. Welded
    /// bodies rest and wake as one group. This keeps a settled pile asleep while a few of its pieces
    /// still rock. 0 turns it off (bodies then sleep only with their whole island).
    float restDelay = 0.4f;
    /// Holding still: no point of the body has moved further than this (m) during the delay.
    float restDistance = 0.02f;
    /// A resting body wakes when a body touching it moves faster than this at the contact.
    float restWakeSpeed = 0.3f;
    /// A body slower than the wake speed for this long (seconds of simulated time) while lying on at
    /// least three contact points holds still for resting even when it creeps or rocks; a free or
    /// hanging body (a tower starting to tip) must still keep within the rest distance. 0 turns it off.
    float restCreepTime = 0.2f;
    /// Two shapes found apart keep the axis that parted them, and the next looks at the pair go along
    /// it first: two support points instead of Bullet's narrow phase while they stay apart along it.
    /// The simulation is the same either way (false is for comparing).
    bool apartAxes = true;
    /// Each step's walk over the pairs passes over those found apart whose objects have not moved since
    /// (most of a settled pile's), reading a small table of the objects' versions instead of the pairs'
    /// objects. The simulation is the same either way (false is for comparing).
    bool pairVersions = true;
    /// Threads besides the step's own that find the overlaps of many sphere triggers (explosion fields)
    /// side by side: -1 picks one less than the machine's cores (at most 7), 0 finds them one by one.
    /// The messages are the same either way.
    int triggerThreads = -1;
    /// Threads besides the step's own that share a large world's step: the moved bodies' search for
    /// neighbours, the pairs' narrow phase, the solving of separate islands and the contact sweep (the
    /// trigger queries then use them too). -1 picks one less than the machine's cores (at most 7), 0
    /// does it all on the step's thread. The simulation and its messages are the same either way.
    int stepThreads = -1;
    /// A world shares its steps from this many bodies on, and then only steps with more than a few
    /// times as many pairs to look at or contacts and welds to solve (below that, waking the threads
    /// costs more than they save).
    int stepThreadsFrom = 256;
    /// From this many bodies made or rebuilt in one go (bricks breaking into thousands of pieces), each
    /// looks for the bodies near it once, at the start of the next step, instead of as it is added and
    /// again at the step's first update of its bounds (which grow by the contact distance then). The
    /// pairs found are the same. 0: always as added.
    int pairsAtStepFrom = 256;
};

/// The physics of a World: owns the Bullet world, mirrors the scene's Rigidbody, Collider and
/// FixedJoint components into it, steps it by each fixed step and delivers the step's messages in this
/// order: joint breaks, trigger enter/exit, collision enter/exit. Changes asked for while stepping or
/// inside those messages are queued and applied after them. Add with world.AddSystem<PhysicsSystem>().
class PhysicsSystem : public WorldSystem {
public:
    /// Layer of objects that ray casts pass through.
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    explicit PhysicsSystem(PhysicsSettings settings = {});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    Vec3 gravity() const;
    void SetGravity(Vec3 g);

    /// Whether objects on layers a and b collide (all pairs do by default).
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;

    /// The nearest collider hit within `maxDistance` along `direction` from `origin`, skipping trigger
    /// colliders, layer 2 and layers outside `layerMask`. False when nothing is hit or the ray is bad.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, std::uint32_t layerMask = kAllLayers);

    /// The world box around the object holding `collider` as the broadphase keeps it (its whole shape,
    /// grown by the contact distance): what the object is paired by. False when it is not simulated or
    /// a trigger (triggers find their overlaps without the broadphase).
    bool Bounds(const Collider& collider, Vec3& lo, Vec3& hi);

    /// Rigidbodies in the simulation (dynamic and kinematic).
    int bodyCount() const;
    /// Bodies currently awake.
    int awakeBodyCount() const;
    /// Collider pairs currently touching, and trigger overlaps.
    int contactPairCount() const;
    int triggerOverlapCount() const;
    /// Joints in the simulation.
    int jointCount() const;
    /// Hull shapes whose work is remembered for reuse (forgotten when a scene starts afresh).
    static std::size_t rememberedHullCount();

    const PhysicsSettings& settings() const;
    /// Real time the last fixed step took (its messages and what they ran included), and the number of
    /// fixed steps taken.
    double lastStepMs() const { return m_lastStepMs; }
    long long stepCount() const { return m_stepCount; }

    /// Internal: the Bullet side, for the components of this module.
    PhysicsWorld& impl() { return *m_impl; }

    // WorldSystem
    void FixedStep(World& world, float dt) override;
    void EndFrame(World& world) override;
    void SceneUnloading(World& world) override;
    /// Starts every scene on a new Bullet world (see Rebuild).
    void SceneCleared(World& world) override;
    /// Replaces the Bullet side by a new one with the same settings, gravity and layer matrix, so a scene
    /// starts from the state of a fresh process however much was simulated before. Bullet's tree
    /// broadphase keeps its trees, the rotation of its update stages, its update counters and proxy ids
    /// even when empty; they decide in which order new pairs are found, so the solver's order and the
    /// results of the same play differed after an earlier scene. Only while no physics component is
    /// registered; false otherwise.
    bool Rebuild();
    /// Times the Bullet side was rebuilt.
    int rebuildCount() const { return m_rebuilds; }
    void SceneLoaded(World& world) override;

private:
    std::unique_ptr<PhysicsWorld> m_impl;
    bool m_adopted = false;
    double m_lastStepMs = 0.0;
    long long m_stepCount = 0;
    int m_rebuilds = 0;
};

}  // namespace eng
