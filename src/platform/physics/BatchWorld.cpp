#include "platform/physics/BatchWorld.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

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

btBroadphasePair* BatchPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    if (m_hashTable.size() == pairs.capacity() && pairs.capacity() > 0) {
        // Bullet keeps a pair with the proxy of the smaller id first, in the chain of this hash (its
        // own, which it keeps private to its cache).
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
            if (pairs[i].m_pProxy0 == a && pairs[i].m_pProxy1 == b) return &pairs[i];
    }
    return btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
}

void BatchPairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher) {
    // The pairs lie in one array, but the proxies, objects and user records each one leads to are
    // scattered: reached one after another, every pair waits on memory three times. So each level is
    // asked for a few pairs before its turn, the nearer levels later, when what leads to them is in.
    constexpr int kProxiesAhead = 12, kObjectsAhead = 8, kRecordsAhead = 4;
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    auto object = [](const btBroadphaseProxy* p) { return static_cast<const btCollisionObject*>(p->m_clientObject); };
    for (int i = 0; i < pairs.size();) {
        const int n = pairs.size();
        if (i + kProxiesAhead < n) {
            __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy0);
            __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy1);
        }
        if (i + kObjectsAhead < n) {
            // The pose at the start of the object, the user pointer and activation state further in.
            for (const btBroadphaseProxy* p : {pairs[i + kObjectsAhead].m_pProxy0, pairs[i + kObjectsAhead].m_pProxy1}) {
                const char* o = reinterpret_cast<const char*>(object(p));
                __builtin_prefetch(o);
                __builtin_prefetch(o + 64);
                __builtin_prefetch(o + 256);
            }
        }
        if (i + kRecordsAhead < n) {
            __builtin_prefetch(object(pairs[i + kRecordsAhead].m_pProxy0)->getUserPointer());
            __builtin_prefetch(object(pairs[i + kRecordsAhead].m_pProxy1)->getUserPointer());
        }
        btBroadphasePair& pair = pairs[i];
        if (callback->processOverlap(pair))
            removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        else
            ++i;
    }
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

// Hands the solver each island with its welds, small islands gathered into batches as Bullet does.
class IslandSolver : public btSimulationIslandManager::IslandCallback {
public:
    IslandSolver(btConstraintSolver& solver, btContactSolverInfo& info, btIDebugDraw* draw, btDispatcher* dispatcher,
                 btTypedConstraint** sorted, int count)
        : m_solver(solver), m_info(info), m_draw(draw), m_dispatcher(dispatcher), m_sorted(sorted), m_count(count) {}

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
        if (m_info.m_minimumSolverBatchSize <= 1) {
            m_solver.solveGroup(bodies, numBodies, manifolds, numManifolds, welds ? first : nullptr, welds, m_info, m_draw,
                                m_dispatcher);
            return;
        }
        m_bodies.insert(m_bodies.end(), bodies, bodies + numBodies);
        m_manifolds.insert(m_manifolds.end(), manifolds, manifolds + numManifolds);
        m_welds.insert(m_welds.end(), first, last);
        if (static_cast<int>(m_welds.size() + m_manifolds.size()) > m_info.m_minimumSolverBatchSize) Flush();
    }

    void Flush() {
        if (m_bodies.empty() && m_manifolds.empty() && m_welds.empty()) return;
        m_solver.solveGroup(m_bodies.empty() ? nullptr : m_bodies.data(), static_cast<int>(m_bodies.size()),
                            m_manifolds.empty() ? nullptr : m_manifolds.data(), static_cast<int>(m_manifolds.size()),
                            m_welds.empty() ? nullptr : m_welds.data(), static_cast<int>(m_welds.size()), m_info, m_draw,
                            m_dispatcher);
        m_bodies.clear();
        m_manifolds.clear();
        m_welds.clear();
    }

private:
    btConstraintSolver& m_solver;
    btContactSolverInfo& m_info;
    btIDebugDraw* m_draw;
    btDispatcher* m_dispatcher;
    btTypedConstraint** m_sorted;
    int m_count;
    std::vector<btCollisionObject*> m_bodies;
    std::vector<btPersistentManifold*> m_manifolds;
    std::vector<btTypedConstraint*> m_welds;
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
    IslandSolver solver(*m_constraintSolver, info, getDebugDrawer(), getCollisionWorld()->getDispatcher(), sorted, n);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(),
                                     getCollisionWorld()->getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &solver);
    solver.Flush();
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
