#pragma once

// Bullet's dynamics world and pair cache with batched removal: taking an object out of Bullet walks
// the whole pair cache twice and the body and constraint lists once, so removing many objects one by
// one costs objects × pairs. Here a batch of objects leaves in one pass over the pair cache and one
// over each list. The world also calls back right after its collision detection, where the trigger
// overlaps are found. Physics-internal.

#include <functional>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

namespace eng {

/// A hashed pair cache whose per-proxy walks can be switched off while a batch whose pairs were already
/// removed in one pass takes its proxies out.
class BatchPairCache : public btHashedOverlappingPairCache {
public:
    bool batch = false;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (!batch) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    }
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (!batch) btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
    }
    /// The broadphase reports every overlap it finds again each step a proxy moves, nearly all of them
    /// pairs already kept: those are returned at once, without asking the filter (which would only
    /// decide whether to add a pair that is already there) and without Bullet's lookup, which reads
    /// both proxies of every pair it compares.
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    /// Bullet's walk over every pair, each step, with what a pair leads to fetched ahead of its turn.
    void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher) override;
    using btHashedOverlappingPairCache::processAllOverlappingPairs;
};

/// Bullet's dispatcher with what the step's near callback is to do.
class PairDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    /// Pairs found apart keep the axis that parted them and are looked at along it first.
    bool apartAxes = true;
};

/// Islands joined by touching: two bodies share an island when a contact manifold between them holds
/// points (or a weld joins them), not, as in Bullet's own manager, whenever their bounding boxes overlap.
/// A settled pile beside a body that still rocks is then an island of its own and falls asleep.
class ContactIslandManager : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
};

class BatchWorld : public btDiscreteDynamicsWorld {
public:
    BatchWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
               btCollisionConfiguration* config, BatchPairCache* cache)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), m_cache(cache) {
        // The base class made its own manager and frees whichever one it holds, as Bullet allocates.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = new (btAlignedAlloc(sizeof(ContactIslandManager), 16)) ContactIslandManager();
    }

    /// Runs after every step's collision detection (poses of before the step, fresh bounds).
    std::function<void()> afterCollisionDetection;

    void performDiscreteCollisionDetection() override {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        if (afterCollisionDetection) afterCollisionDetection();
    }

    /// Solves each island with its own welds, as Bullet's world does, but finds an island's welds in the
    /// sorted list by a search: Bullet's own island callback scans the whole list from the start for
    /// every island, islands × welds a step (thousands of lone debris pieces beside thousands of welds).
    void solveConstraints(btContactSolverInfo& info) override;

    /// Takes these collision objects and bodies (all in this world, none twice) out of it. With `wake`,
    /// objects that had a pair with one of them are activated, so nothing hangs in the air.
    void RemoveObjects(const std::vector<btCollisionObject*>& objects, bool wake);
    /// Takes these constraints out of the world in one pass over the constraint list; their bodies
    /// forget them at once (so collisions between them are allowed again straight away).
    void RemoveConstraints(const std::vector<btTypedConstraint*>& constraints);

private:
    BatchPairCache* m_cache;
};

}  // namespace eng
