#include "platform/physics/BatchWorld.h"

#include <unordered_set>

namespace eng {

namespace {

// Marks a batch's objects through their broadphase proxies, which every pair carries.
class LeavingPairs : public btOverlapCallback {
public:
    LeavingPairs(const std::unordered_set<const btBroadphaseProxy*>& gone, bool wake) : m_gone(gone), m_wake(wake) {}
    bool processOverlap(btBroadphasePair& pair) override {
        const bool g0 = m_gone.count(pair.m_pProxy0) > 0, g1 = m_gone.count(pair.m_pProxy1) > 0;
        if (!g0 && !g1) return false;
        if (m_wake) {
            if (!g1) static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->activate(true);
            if (!g0) static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->activate(true);
        }
        return true;  // the cache removes the pair (and frees its algorithm)
    }

private:
    const std::unordered_set<const btBroadphaseProxy*>& m_gone;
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

void BatchWorld::RemoveObjects(const std::vector<btCollisionObject*>& objects, bool wake) {
    if (objects.empty()) return;
    if (objects.size() == 1 && !wake) {
        removeCollisionObject(objects[0]);
        return;
    }
    std::unordered_set<const btBroadphaseProxy*> proxies;
    std::unordered_set<const void*> gone;
    proxies.reserve(objects.size());
    gone.reserve(objects.size());
    for (btCollisionObject* o : objects) {
        gone.insert(o);
        if (btBroadphaseProxy* p = o->getBroadphaseHandle()) proxies.insert(p);
    }
    LeavingPairs leaving(proxies, wake);
    m_cache->processAllOverlappingPairs(&leaving, m_dispatcher1);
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
