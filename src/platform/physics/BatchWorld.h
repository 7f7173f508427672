#pragma once

// Bullet's dynamics world and pair cache with batched removal: taking an object out of Bullet walks
// the whole pair cache twice and the body and constraint lists once, so removing many objects one by
// one costs objects × pairs. Here a batch of objects leaves in one pass over the pair cache and one
// over each list. The world also calls back right after its collision detection, where the trigger
// overlaps are found. Physics-internal.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

namespace eng {

class WorkerPool;

/// A version of each of a world's objects that changes whenever the object moves noticeably, side by
/// side in one small array: each object's record keeps its own in the cell it was given. The walk over
/// the pairs reads two for every pair, and the records themselves lie all over memory.
struct VersionCells {
    static constexpr std::uint32_t kNone = 0xffffffffu;
    std::vector<std::uint32_t> versions;
    std::vector<std::uint32_t> spare;
    /// Changes whenever a cell is given back or a broadphase proxy destroyed: what the pairs' sides say
    /// (below) is read afresh then, since a cell or a proxy's address may be reused.
    std::uint32_t generation = 0;

    std::uint32_t Take(std::uint32_t version) {
        if (spare.empty()) {
            versions.push_back(version);
            return static_cast<std::uint32_t>(versions.size() - 1);
        }
        const std::uint32_t cell = spare.back();
        spare.pop_back();
        versions[cell] = version;
        return cell;
    }
    void Give(std::uint32_t cell) {
        spare.push_back(cell);
        ++generation;
    }
};

/// What a pair's narrow-phase result was made from: the two objects' versions (never 0 or 1, which
/// stand for none).
inline int PairKey(std::uint32_t a, std::uint32_t b) {
    std::uint32_t k = a * 2654435761u + b * 2246822519u;
    if (k < 2) k += 2;
    return static_cast<int>(k);
}

/// Bullet's tree broadphase, telling the version cells whenever a proxy goes.
class BatchBroadphase : public btDbvtBroadphase {
public:
    BatchBroadphase(btOverlappingPairCache* cache, VersionCells& cells) : btDbvtBroadphase(cache), m_cells(cells) {}
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        ++m_cells.generation;
        btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    }

private:
    VersionCells& m_cells;
};

/// A hashed pair cache whose per-proxy walks can be switched off while a batch whose pairs were already
/// removed in one pass takes its proxies out.
class BatchPairCache : public btHashedOverlappingPairCache {
public:
    bool batch = false;
    /// With both set, the step's walk passes over pairs found apart whose objects have not moved since
    /// (in a settled pile, most of them) without reaching for their proxies, objects and records: a
    /// pair's near callback keeps the key of its objects' versions then (`PairKey`, in the pair's
    /// m_internalTmpValue), and does nothing while it is the same and the pair has no algorithm.
    /// `cellOf` gives an object's version cell through its proxy, or kNone for one whose pairs are
    /// always to be looked at.
    VersionCells* cells = nullptr;
    std::uint32_t (*cellOf)(const btBroadphaseProxy*) = nullptr;
    /// Before a walk: one side per pair of the array.
    void PrepareSides();
    /// Whether pair `i` of the array is apart with nothing moved since it was found so (false the first
    /// time a pair is met in its place, when its cells are read).
    bool Unchanged(const btBroadphasePair& pair, int i) {
        Side& s = m_sides[static_cast<std::size_t>(i)];
        if (s.p0 != pair.m_pProxy0 || s.p1 != pair.m_pProxy1) {
            s.p0 = pair.m_pProxy0;
            s.p1 = pair.m_pProxy1;
            s.c0 = cellOf(pair.m_pProxy0);
            s.c1 = cellOf(pair.m_pProxy1);
            return false;
        }
        if (pair.m_algorithm || s.c0 == VersionCells::kNone || s.c1 == VersionCells::kNone) return false;
        const std::uint32_t* v = cells->versions.data();
        return pair.m_internalTmpValue == PairKey(v[s.c0], v[s.c1]);
    }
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
    /// Where the pair is kept in the pair array: its index, kNone, or kUnknown while the hash table is
    /// out of step with the array (it is being resized). Reads only, so threads may ask at once.
    static constexpr int kNone = -1, kUnknown = -2;
    int Find(const btBroadphaseProxy* proxy0, const btBroadphaseProxy* proxy1) const;
    /// Bullet's walk over every pair, each step, with what a pair leads to fetched ahead of its turn.
    void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher) override;
    using btHashedOverlappingPairCache::processAllOverlappingPairs;

private:
    /// What pair i of the array was when its cells were read.
    struct Side {
        const btBroadphaseProxy* p0 = nullptr;
        const btBroadphaseProxy* p1 = nullptr;
        std::uint32_t c0 = VersionCells::kNone, c1 = VersionCells::kNone;
    };
    std::vector<Side> m_sides;
    std::uint32_t m_sidesGeneration = 0;
};

/// Bullet's dispatcher with what the step's near callback is to do. With a pool it walks a large pair
/// cache on several threads: each pair's narrow phase reads its two objects and writes only its own
/// algorithm and manifolds. What pairs share is guarded: algorithms and manifolds come from the
/// dispatcher's pools under a lock, and the list of manifolds changes only after the walk, in pair order,
/// so that it ends in the order a walk on one thread gives (the solver meets the contacts in that order).
class PairDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    /// Pairs found apart keep the axis that parted them and are looked at along it first.
    bool apartAxes = true;
    /// Threads for the walk; null walks on the calling thread.
    WorkerPool* pool = nullptr;
    /// Smaller caches are walked on the calling thread (waking the threads would cost more).
    int parallelFrom = 1024;

    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;
    void* allocateCollisionAlgorithm(int size) override;
    void freeCollisionAlgorithm(void* ptr) override;

    struct ManifoldChange {
        btPersistentManifold* manifold;
        bool made;  ///< made, or else released
    };

private:
    /// Runs the near callback on pairs [begin, end) that may need it, with what each leads to fetched
    /// ahead of its turn.
    void Walk(btBroadphasePair* pairs, int begin, int end, BatchPairCache* sides, const btDispatcherInfo& info);
    /// Pool memory a thread keeps at hand during a walk, so that most pairs take and give back
    /// algorithms and manifolds without the lock.
    struct Stash {
        std::vector<void*> algorithms, manifolds;
    };
    void* Take(std::vector<void*>& stash, btPoolAllocator& pool);
    std::vector<std::vector<ManifoldChange>> m_changes;  ///< per block of pairs, in pair order
    std::vector<Stash> m_stashes;                        ///< per thread of the pool
    std::mutex m_pools;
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
    /// Threads that solve islands side by side, each with a solver of its own made by `makeSolver`;
    /// null solves them one after another with the world's solver. Islands share no body that moves, so
    /// each comes out as it would alone.
    WorkerPool* pool = nullptr;
    std::function<std::unique_ptr<btConstraintSolver>()> makeSolver;
    /// Steps with fewer contact manifolds and welds than this to solve stay on the calling thread.
    int parallelFrom = 512;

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

    /// Bullet's collision detection, except that the bodies that moved look for their new neighbours
    /// after every body's bounds are up to date (side by side with a pool), not each right after its
    /// own update; what they find is added to the pair cache in the order the bodies moved.
    void performDiscreteCollisionDetection() override;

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
    std::vector<std::unique_ptr<btConstraintSolver>> m_solvers;  ///< one per pool thread, 0 the caller's
    std::vector<btDbvtProxy*> m_moved;                           ///< scratch of the collision detection
    std::vector<std::vector<btBroadphaseProxy*>> m_found;        ///< what each moved proxy overlaps, to add
    std::vector<int> m_overlaps;                                 ///< how many overlaps each one found
};

}  // namespace eng
