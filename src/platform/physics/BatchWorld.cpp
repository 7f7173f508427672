#include "platform/physics/BatchWorld.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/core/WorkerPool.h"

namespace eng {

namespace {

// Marks a batch's objects through their broadphase proxies, which every pair carries (sorted: a
// search over a small flat array stays in cache, where a hash set's nodes do not).
class LeavingPairs : public btOverlapCallback {
public:
    LeavingPairs(const std::vector<const btBroadphaseProxy*>& gone, bool wake) : m_gone(gone), m_wake(wake) {}
    bool processOverlap(btBroadphasePair& pair) override {
        const bool g0 = Gone(pair.m_pProxy0), g1 = Gone(pair.m_pProxy1);
        if (!g0 && !g1) return false;
        if (m_wake) {
            if (!g1) static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->activate(true);
            if (!g0) static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->activate(true);
        }
        return true;  // the cache removes the pair (and frees its algorithm)
    }

private:
    bool Gone(const btBroadphaseProxy* p) const {
        return std::binary_search(m_gone.begin(), m_gone.end(), p, std::less<const btBroadphaseProxy*>());
    }
    const std::vector<const btBroadphaseProxy*>& m_gone;
    bool m_wake;
};

template <class T>
void Compact(btAlignedObjectArray<T*>& list, const std::unordered_set<const void*>& gone) {
    int to = 0;
    for (int i = 0; i < list.size(); ++i)
        if (!gone.count(list[i])) list[to++] = list[i];
    list.resize(to);
}

}  // namespace

int BatchPairCache::Find(const btBroadphaseProxy* proxy0, const btBroadphaseProxy* proxy1) const {
    const btBroadphasePairArray& pairs = getOverlappingPairArray();
    if (m_hashTable.size() != pairs.capacity() || pairs.capacity() == 0) return kUnknown;
    // Bullet keeps a pair with the proxy of the smaller id first, in the chain of this hash (its own,
    // which it keeps private to its cache).
    const btBroadphaseProxy* a = proxy0->m_uniqueId <= proxy1->m_uniqueId ? proxy0 : proxy1;
    const btBroadphaseProxy* b = a == proxy0 ? proxy1 : proxy0;
    unsigned key = static_cast<unsigned>(a->m_uniqueId) | (static_cast<unsigned>(b->m_uniqueId) << 16);
    key += ~(key << 15);
    key ^= (key >> 10);
    key += (key << 3);
    key ^= (key >> 6);
    key += ~(key << 11);
    key ^= (key >> 16);
    for (int i = m_hashTable[static_cast<int>(key & static_cast<unsigned>(pairs.capacity() - 1))];
         i != BT_NULL_PAIR; i = m_next[i])
        if (pairs[i].m_pProxy0 == a && pairs[i].m_pProxy1 == b) return i;
    return kNone;
}

btBroadphasePair* BatchPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    if (const int i = Find(proxy0, proxy1); i >= 0) return &getOverlappingPairArray()[i];
    return btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
}

namespace {

// The pairs lie in one array, but the proxies, objects and user records each one leads to are
// scattered: reached one after another, every pair waits on memory three times. So each level is
// asked for a few pairs before its turn, the nearer levels later, when what leads to them is in.
// `at(k)` is the k-th pair of the walk, of n.
template <class At>
void FetchAheadOf(At at, int i, int n) {
    constexpr int kProxiesAhead = 12, kObjectsAhead = 8, kRecordsAhead = 4;
    auto object = [](const btBroadphaseProxy* p) { return static_cast<const btCollisionObject*>(p->m_clientObject); };
    if (i + kProxiesAhead < n) {
        __builtin_prefetch(at(i + kProxiesAhead).m_pProxy0);
        __builtin_prefetch(at(i + kProxiesAhead).m_pProxy1);
    }
    if (i + kObjectsAhead < n) {
        // The pose at the start of the object, the user pointer and activation state further in.
        for (const btBroadphaseProxy* p : {at(i + kObjectsAhead).m_pProxy0, at(i + kObjectsAhead).m_pProxy1}) {
            const char* o = reinterpret_cast<const char*>(object(p));
            __builtin_prefetch(o);
            __builtin_prefetch(o + 64);
            __builtin_prefetch(o + 256);
        }
    }
    if (i + kRecordsAhead < n) {
        __builtin_prefetch(object(at(i + kRecordsAhead).m_pProxy0)->getUserPointer());
        __builtin_prefetch(object(at(i + kRecordsAhead).m_pProxy1)->getUserPointer());
    }
}

void FetchAhead(const btBroadphasePair* pairs, int i, int n) {
    FetchAheadOf([pairs](int k) -> const btBroadphasePair& { return pairs[k]; }, i, n);
}

// Where a thread's manifold changes go while the pairs are walked side by side; null otherwise (set
// only on threads that walk, so it also tells that pool memory comes from the thread's stash).
thread_local std::vector<PairDispatcher::ManifoldChange>* t_changes = nullptr;

}  // namespace

void BatchPairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher) {
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    for (int i = 0; i < pairs.size();) {
        FetchAhead(&pairs[0], i, pairs.size());
        btBroadphasePair& pair = pairs[i];
        if (callback->processOverlap(pair))
            removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        else
            ++i;
    }
}

void BatchPairCache::PrepareSides() {
    if (m_sidesGeneration != cells->generation) {
        m_sidesGeneration = cells->generation;
        m_sides.clear();
    }
    m_sides.resize(static_cast<std::size_t>(getNumOverlappingPairs()));
}

void PairDispatcher::Walk(btBroadphasePair* pairs, int begin, int end, BatchPairCache* sides,
                          const btDispatcherInfo& info) {
    btNearCallback near = getNearCallback();
    if (!sides) {
        for (int i = begin; i < end; ++i) {
            FetchAhead(pairs, i, end);
            near(pairs[i], *this, info);
        }
        return;
    }
    // The pairs that may need their near callback first, from the sides alone; then those, with what
    // they lead to fetched ahead.
    thread_local std::vector<int> look;
    look.clear();
    for (int i = begin; i < end; ++i)
        if (!sides->Unchanged(pairs[i], i)) look.push_back(i);
    const int n = static_cast<int>(look.size());
    auto at = [pairs](int k) -> const btBroadphasePair& { return pairs[look[static_cast<std::size_t>(k)]]; };
    for (int k = 0; k < n; ++k) {
        FetchAheadOf(at, k, n);
        near(pairs[look[static_cast<std::size_t>(k)]], *this, info);
    }
}

void PairDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                               btDispatcher* dispatcher) {
    const int n = cache->getNumOverlappingPairs();
    if (info.m_deterministicOverlappingPairs || n == 0) {
        btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
        return;
    }
    // The near callback never asks for its pair to be removed, so the array stays as it is meanwhile.
    auto* sides = dynamic_cast<BatchPairCache*>(cache);
    if (sides && !(sides->cells && sides->cellOf)) sides = nullptr;
    if (sides) sides->PrepareSides();
    btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
    if (!pool || pool->threadCount() < 2 || n < parallelFrom) {
        Walk(pairs, 0, n, sides, info);
        return;
    }
    constexpr int kBlock = 128;
    const int blocks = (n + kBlock - 1) / kBlock;
    if (static_cast<int>(m_changes.size()) < blocks) m_changes.resize(static_cast<std::size_t>(blocks));
    if (static_cast<int>(m_stashes.size()) < pool->threadCount())
        m_stashes.resize(static_cast<std::size_t>(pool->threadCount()));
    pool->For(blocks, 1, [&](int b) {
        std::vector<ManifoldChange>& changes = m_changes[static_cast<std::size_t>(b)];
        changes.clear();
        t_changes = &changes;
        Walk(pairs, b * kBlock, std::min(n, (b + 1) * kBlock), sides, info);
        t_changes = nullptr;
    });
    for (Stash& st : m_stashes) {
        for (void* mem : st.algorithms) m_collisionAlgorithmPoolAllocator->freeMemory(mem);
        for (void* mem : st.manifolds) m_persistentManifoldPoolAllocator->freeMemory(mem);
        st.algorithms.clear();
        st.manifolds.clear();
    }
    // The manifold list as a walk on one thread leaves it: additions appended, releases swapped out,
    // in pair order.
    for (int b = 0; b < blocks; ++b)
        for (const ManifoldChange& c : m_changes[static_cast<std::size_t>(b)]) {
            if (c.made) {
                c.manifold->m_index1a = m_manifoldsPtr.size();
                m_manifoldsPtr.push_back(c.manifold);
            } else {
                btCollisionDispatcher::releaseManifold(c.manifold);
            }
        }
}

void* PairDispatcher::Take(std::vector<void*>& stash, btPoolAllocator& pool) {
    if (stash.empty()) {
        // A few at a time: the threads meet at the lock once every few pairs that need one.
        constexpr int kRefill = 32;
        std::lock_guard lock(m_pools);
        for (int i = 0; i < kRefill; ++i) {
            void* mem = pool.allocate(pool.getElementSize());
            if (!mem) break;
            stash.push_back(mem);
        }
        if (stash.empty()) return nullptr;  // the pool is used up
    }
    void* mem = stash.back();
    stash.pop_back();
    return mem;
}

btPersistentManifold* PairDispatcher::getNewManifold(const btCollisionObject* b0,
                                                     const btCollisionObject* b1) {
    if (!t_changes) return btCollisionDispatcher::getNewManifold(b0, b1);
    // As Bullet makes one, from this thread's stash or else the heap; listed after the walk.
    const btScalar breaking =
        (m_dispatcherFlags & CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
            ? std::min(b0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                       b1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
            : gContactBreakingThreshold;
    const btScalar processing =
        std::min(b0->getContactProcessingThreshold(), b1->getContactProcessingThreshold());
    void* mem = Take(m_stashes[static_cast<std::size_t>(WorkerPool::ThreadIndex())].manifolds,
                     *m_persistentManifoldPoolAllocator);
    if (!mem) mem = btAlignedAlloc(sizeof(btPersistentManifold), 16);
    auto* m = new (mem) btPersistentManifold(b0, b1, 0, breaking, processing);
    t_changes->push_back(ManifoldChange{m, true});
    return m;
}

void PairDispatcher::releaseManifold(btPersistentManifold* manifold) {
    // Its points are dropped and it is freed after the walk; the algorithm that owned it has let go.
    if (t_changes)
        t_changes->push_back(ManifoldChange{manifold, false});
    else
        btCollisionDispatcher::releaseManifold(manifold);
}

void* PairDispatcher::allocateCollisionAlgorithm(int size) {
    if (!t_changes) return btCollisionDispatcher::allocateCollisionAlgorithm(size);
    if (size > m_collisionAlgorithmPoolAllocator->getElementSize())
        return btAlignedAlloc(static_cast<std::size_t>(size), 16);
    void* mem = Take(m_stashes[static_cast<std::size_t>(WorkerPool::ThreadIndex())].algorithms,
                     *m_collisionAlgorithmPoolAllocator);
    return mem ? mem : btAlignedAlloc(static_cast<std::size_t>(size), 16);
}

void PairDispatcher::freeCollisionAlgorithm(void* ptr) {
    if (!t_changes || !m_collisionAlgorithmPoolAllocator->validPtr(ptr)) {
        btCollisionDispatcher::freeCollisionAlgorithm(ptr);  // the heap's own, or no walk on
        return;
    }
    m_stashes[static_cast<std::size_t>(WorkerPool::ThreadIndex())].algorithms.push_back(ptr);
}

namespace {

// The leaves of `tree` whose boxes overlap `leaf`'s, itself left out, depth first.
void Overlapping(const btDbvt& tree, const btDbvtNode* leaf, std::vector<const btDbvtNode*>& stack,
                 std::vector<btBroadphaseProxy*>& found) {
    if (!tree.m_root) return;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (!Intersect(n->volume, leaf->volume)) continue;
        if (n->isinternal()) {
            stack.push_back(n->childs[0]);
            stack.push_back(n->childs[1]);
        } else if (n != leaf) {
            found.push_back(static_cast<btBroadphaseProxy*>(n->data));
        }
    }
}

}  // namespace

void BatchWorld::performDiscreteCollisionDetection() {
    auto* broadphase = static_cast<btDbvtBroadphase*>(getBroadphase());
    // Every moving body's bounds first. A proxy looks for new neighbours when its tree leaf had to
    // move or it came over from the tree of still proxies.
    m_moved.clear();
    const bool deferred = broadphase->m_deferedcollide;
    broadphase->m_deferedcollide = true;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
        auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
        const bool fromStill = proxy && proxy->stage == btDbvtBroadphase::STAGECOUNT;
        const unsigned done = broadphase->m_updates_done;
        updateSingleAabb(o);
        if (proxy && (fromStill || broadphase->m_updates_done != done)) m_moved.push_back(proxy);
    }
    broadphase->m_deferedcollide = deferred;
    // Their overlaps, in the trees as they now are: read-only, each into its own list.
    if (m_found.size() < m_moved.size()) m_found.resize(m_moved.size());
    m_overlaps.resize(m_moved.size());
    auto search = [this, broadphase](int k) {
        thread_local std::vector<const btDbvtNode*> stack;
        std::vector<btBroadphaseProxy*>& found = m_found[static_cast<std::size_t>(k)];
        found.clear();
        const btDbvtNode* leaf = m_moved[static_cast<std::size_t>(k)]->leaf;
        Overlapping(broadphase->m_sets[1], leaf, stack, found);
        Overlapping(broadphase->m_sets[0], leaf, stack, found);
        // Every overlap counts towards the pairs the broadphase checks for leaving this step, as in its
        // own search; nearly all of them are kept already (or would be refused): only the rest are added.
        m_overlaps[static_cast<std::size_t>(k)] = static_cast<int>(found.size());
        btDbvtProxy* proxy = m_moved[static_cast<std::size_t>(k)];
        std::erase_if(found, [&](btBroadphaseProxy* other) {
            const int at = m_cache->Find(proxy, other);
            return at >= 0 ||
                   (at == BatchPairCache::kNone && !m_cache->needsBroadphaseCollision(proxy, other));
        });
    };
    constexpr int kChunk = 32;
    const int moved = static_cast<int>(m_moved.size());
    if (pool && pool->threadCount() > 1 && moved >= 8 * kChunk)
        pool->For(moved, kChunk, search);
    else
        for (int k = 0; k < moved; ++k) search(k);
    for (int k = 0; k < moved; ++k) {
        for (btBroadphaseProxy* other : m_found[static_cast<std::size_t>(k)])
            m_cache->addOverlappingPair(m_moved[static_cast<std::size_t>(k)], other);
        broadphase->m_newpairs += m_overlaps[static_cast<std::size_t>(k)];
    }
    computeOverlappingPairs();
    getDispatcher()->dispatchAllCollisionPairs(m_cache, getDispatchInfo(), getDispatcher());
    if (afterCollisionDetection) afterCollisionDetection();
}

void ContactIslandManager::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
    // Island numbers as Bullet's manager gives them: every simulated object in world order.
    int index = 0;
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(btScalar(1.0));
    }
    initUnionFind(index);
    // Manifolds are fresh here: this step's narrow phase has run. Pairs that are both asleep keep the
    // points they had when they fell asleep, so a sleeping pile stays one island.
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a && b && a->mergesSimulationIslands() && b->mergesSimulationIslands())
            getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
    }
}

namespace {

// The island a weld belongs to: its first body's, or its second's when the first is fixed.
int IslandOf(const btTypedConstraint* c) {
    const int a = c->getRigidBodyA().getIslandTag();
    return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}

// One solver call's share of the step: ranges of the gathered bodies, manifolds and welds.
struct Group {
    int firstBody, bodies, firstManifold, manifolds, firstWeld, welds;
    bool alone;  ///< touches a kinematic body, which the solver marks while it works: solved on its own
};

// Hands the solver each island with its welds, small islands gathered into batches as Bullet does.
// With `gather` the calls are kept as groups to be solved afterwards (side by side) instead.
class IslandSolver : public btSimulationIslandManager::IslandCallback {
public:
    IslandSolver(btConstraintSolver& solver, btContactSolverInfo& info, btIDebugDraw* draw,
                 btDispatcher* dispatcher, btTypedConstraint** sorted, int count, bool gather)
        : m_solver(solver),
          m_info(info),
          m_draw(draw),
          m_dispatcher(dispatcher),
          m_sorted(sorted),
          m_count(count),
          m_gather(gather) {}

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                       int islandId) override {
        if (islandId < 0) {
            // Islands not split: everything at once.
            m_solver.solveGroup(bodies, numBodies, manifolds, numManifolds, m_sorted, m_count, m_info, m_draw, m_dispatcher);
            return;
        }
        btTypedConstraint** end = m_sorted + m_count;
        btTypedConstraint** first = std::lower_bound(
            m_sorted, end, islandId, [](const btTypedConstraint* c, int id) { return IslandOf(c) < id; });
        btTypedConstraint** last = std::upper_bound(
            first, end, islandId, [](int id, const btTypedConstraint* c) { return id < IslandOf(c); });
        const int welds = static_cast<int>(last - first);
        // A manifold without points holds nothing, but the solver would still take up both its bodies,
        // and the one from another island would be given this step's gravity a second time.
        m_live.clear();
        for (int i = 0; i < numManifolds; ++i)
            if (manifolds[i]->getNumContacts() > 0) m_live.push_back(manifolds[i]);
        if (m_info.m_minimumSolverBatchSize <= 1 && !m_gather) {
            m_solver.solveGroup(bodies, numBodies, m_live.empty() ? nullptr : m_live.data(),
                                static_cast<int>(m_live.size()), welds ? first : nullptr, welds, m_info,
                                m_draw, m_dispatcher);
            return;
        }
        m_bodies.insert(m_bodies.end(), bodies, bodies + numBodies);
        m_manifolds.insert(m_manifolds.end(), m_live.begin(), m_live.end());
        m_welds.insert(m_welds.end(), first, last);
        if (m_info.m_minimumSolverBatchSize <= 1 ||
            static_cast<int>(m_welds.size() + m_manifolds.size()) - m_open.firstWeld - m_open.firstManifold >
                m_info.m_minimumSolverBatchSize)
            Flush();
    }

    void Flush() {
        Group g = m_open;
        g.bodies = static_cast<int>(m_bodies.size()) - g.firstBody;
        g.manifolds = static_cast<int>(m_manifolds.size()) - g.firstManifold;
        g.welds = static_cast<int>(m_welds.size()) - g.firstWeld;
        if (g.bodies == 0 && g.manifolds == 0 && g.welds == 0) return;
        if (!m_gather) {
            Solve(m_solver, g);
            m_bodies.clear();
            m_manifolds.clear();
            m_welds.clear();
            return;
        }
        auto kinematic = [](const btCollisionObject* o) { return o->isKinematicObject(); };
        for (int i = 0; i < g.manifolds && !g.alone; ++i) {
            const btPersistentManifold* m = m_manifolds[static_cast<std::size_t>(g.firstManifold + i)];
            g.alone = kinematic(m->getBody0()) || kinematic(m->getBody1());
        }
        for (int i = 0; i < g.welds && !g.alone; ++i) {
            const btTypedConstraint* c = m_welds[static_cast<std::size_t>(g.firstWeld + i)];
            g.alone = kinematic(&c->getRigidBodyA()) || kinematic(&c->getRigidBodyB());
        }
        groups.push_back(g);
        m_open = Group{static_cast<int>(m_bodies.size()),
                       0,
                       static_cast<int>(m_manifolds.size()),
                       0,
                       static_cast<int>(m_welds.size()),
                       0,
                       false};
    }

    void Solve(btConstraintSolver& solver, const Group& g) {
        solver.solveGroup(g.bodies ? &m_bodies[static_cast<std::size_t>(g.firstBody)] : nullptr, g.bodies,
                          g.manifolds ? &m_manifolds[static_cast<std::size_t>(g.firstManifold)] : nullptr,
                          g.manifolds, g.welds ? &m_welds[static_cast<std::size_t>(g.firstWeld)] : nullptr,
                          g.welds, m_info, m_draw, m_dispatcher);
    }

    std::vector<Group> groups;  ///< gathered, in island order

private:
    btConstraintSolver& m_solver;
    btContactSolverInfo& m_info;
    btIDebugDraw* m_draw;
    btDispatcher* m_dispatcher;
    btTypedConstraint** m_sorted;
    int m_count;
    bool m_gather;
    Group m_open{0, 0, 0, 0, 0, 0, false};
    std::vector<btCollisionObject*> m_bodies;
    std::vector<btPersistentManifold*> m_manifolds;
    std::vector<btTypedConstraint*> m_welds;
    std::vector<btPersistentManifold*> m_live;  // scratch
};

}  // namespace

void BatchWorld::solveConstraints(btContactSolverInfo& info) {
    const int n = getNumConstraints();
    m_sortedConstraints.resize(n);
    for (int i = 0; i < n; ++i) m_sortedConstraints[i] = m_constraints[i];
    // Bullet's own sort, so that each island's welds come to the solver in the order they always did
    // (the order decides which weld of a loaded structure takes the load first).
    struct ByIsland {
        bool operator()(const btTypedConstraint* a, const btTypedConstraint* b) const { return IslandOf(a) < IslandOf(b); }
    };
    m_sortedConstraints.quickSort(ByIsland());
    btTypedConstraint** sorted = n ? &m_sortedConstraints[0] : nullptr;
    btDispatcher* dispatcher = getCollisionWorld()->getDispatcher();
    const bool gather = pool && pool->threadCount() > 1 && makeSolver && m_islandManager->getSplitIslands() &&
                        dispatcher->getNumManifolds() + n >= parallelFrom;
    IslandSolver solver(*m_constraintSolver, info, getDebugDrawer(), dispatcher, sorted, n, gather);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(),
                                     dispatcher->getNumManifolds());
    m_islandManager->buildAndProcessIslands(dispatcher, getCollisionWorld(), &solver);
    solver.Flush();
    if (gather) {
        while (static_cast<int>(m_solvers.size()) < pool->threadCount())
            m_solvers.push_back(m_solvers.empty() ? nullptr : makeSolver());
        // Each group comes out the same whichever solver takes it and whenever. The largest go first,
        // so that the last one to finish is a small one.
        std::vector<int> order;
        for (int g = 0; g < static_cast<int>(solver.groups.size()); ++g)
            if (!solver.groups[static_cast<std::size_t>(g)].alone) order.push_back(g);
        auto work = [&](int g) {
            const Group& x = solver.groups[static_cast<std::size_t>(g)];
            return x.manifolds + 2 * x.welds + x.bodies;
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return work(a) > work(b); });

        pool->For(static_cast<int>(order.size()), 1, [&](int k) {
            const int t = WorkerPool::ThreadIndex();
            btConstraintSolver& own = t == 0 ? *m_constraintSolver : *m_solvers[static_cast<std::size_t>(t)];
            solver.Solve(own, solver.groups[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
        });
        for (const Group& g : solver.groups)
            if (g.alone) solver.Solve(*m_constraintSolver, g);
    }
    m_constraintSolver->allSolved(info, getDebugDrawer());
}

void BatchWorld::RemoveObjects(const std::vector<btCollisionObject*>& objects, bool wake) {
    if (objects.empty()) return;
    if (objects.size() == 1 && !wake) {
        removeCollisionObject(objects[0]);
        return;
    }
    std::vector<const btBroadphaseProxy*> proxies;
    std::unordered_set<const void*> gone;
    proxies.reserve(objects.size());
    gone.reserve(objects.size());
    for (btCollisionObject* o : objects) {
        gone.insert(o);
        if (btBroadphaseProxy* p = o->getBroadphaseHandle()) proxies.push_back(p);
    }
    std::sort(proxies.begin(), proxies.end(), std::less<const btBroadphaseProxy*>());
    LeavingPairs leaving(proxies, wake);
    // Bullet's plain walk: this one reads nothing behind a pair but its proxies' addresses, so the
    // step's walk, which fetches each pair's objects ahead, would only load what is never looked at.
    m_cache->btHashedOverlappingPairCache::processAllOverlappingPairs(&leaving, m_dispatcher1);
    // No pair holds a leaving proxy any more: destroying the proxies needs no walk of the cache.
    m_cache->batch = true;
    for (btCollisionObject* o : objects)
        if (btBroadphaseProxy* p = o->getBroadphaseHandle()) {
            getBroadphase()->destroyProxy(p, m_dispatcher1);
            o->setBroadphaseHandle(nullptr);
        }
    m_cache->batch = false;
    Compact(m_nonStaticRigidBodies, gone);
    Compact(m_collisionObjects, gone);
    for (int i = 0; i < m_collisionObjects.size(); ++i) m_collisionObjects[i]->setWorldArrayIndex(i);
    for (btCollisionObject* o : objects) o->setWorldArrayIndex(-1);
}

void BatchWorld::RemoveConstraints(const std::vector<btTypedConstraint*>& constraints) {
    if (constraints.empty()) return;
    if (constraints.size() == 1) {
        removeConstraint(constraints[0]);
        return;
    }
    std::unordered_set<const void*> gone(constraints.begin(), constraints.end());
    for (btTypedConstraint* c : constraints) {
        c->getRigidBodyA().removeConstraintRef(c);
        c->getRigidBodyB().removeConstraintRef(c);
    }
    Compact(m_constraints, gone);
}

}  // namespace eng
