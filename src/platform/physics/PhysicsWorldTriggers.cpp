// PhysicsWorld: trigger overlaps. Triggers are not in Bullet's world at all (a large field inside a
// structure would put hundreds of pairs in the pair cache, each narrow-phased every step and walked on
// every removal, and a thousand fields would meet one another in every query). After each step's
// collision detection every trigger asks the broadphase for the objects whose bounds come near it and
// tests each collider of theirs exactly; the tracker turns the change since the last step into enter
// and exit messages.

#include <algorithm>
#include <cmath>
#include <vector>

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/physics/PhysicsWorld.h"

namespace eng {

namespace {

ProxyInfo* InfoOf(const btCollisionObject* o) { return o ? static_cast<ProxyInfo*>(o->getUserPointer()) : nullptr; }

// Objects whose broadphase bounds meet the trigger's and whose layers and kinds may pair with it.
class Candidates : public btBroadphaseAabbCallback {
public:
    Candidates(int group, int mask, const BodyRecord* ownBody, std::vector<btCollisionObject*>& out)
        : m_group(group), m_mask(mask), m_own(ownBody), m_out(out) {}
    bool process(const btBroadphaseProxy* p) override {
        if (!(m_group & p->m_collisionFilterMask) || !(p->m_collisionFilterGroup & m_mask)) return true;
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        const ProxyInfo* info = InfoOf(o);
        if (!info || info->kind == ProxyInfo::Kind::Trigger) return true;
        if (info->kind == ProxyInfo::Kind::Body && static_cast<const BodyRecord*>(info) == m_own) return true;
        m_out.push_back(o);
        return true;
    }

private:
    int m_group, m_mask;
    const BodyRecord* m_own;
    std::vector<btCollisionObject*>& m_out;
};

// Hands `visit` every leaf of the tree whose bounds come within `reach` of `centre`: a sphere's own
// query, which leaves out the corners of its box (about half of what a box query would return).
void SphereQuery(const btDbvtNode* root, const btVector3& centre, float reach, Candidates& visit) {
    if (!root) return;
    thread_local std::vector<const btDbvtNode*> stack;
    stack.assign(1, root);
    const float reach2 = reach * reach;
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        btVector3 closest = centre;
        closest.setMax(node->volume.Mins());
        closest.setMin(node->volume.Maxs());
        if ((closest - centre).length2() > reach2) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        } else {
            visit.process(static_cast<const btBroadphaseProxy*>(node->data));
        }
    }
}

// Whether a sphere (centre, radius) overlaps a leaf shape at `pose`, as Bullet's own sphere algorithms
// judge it: a contact at zero distance or deeper, margins included. -1 when the shape is of another kind.
int SphereOverlaps(const btVector3& centre, float radius, const btCollisionShape* shape, const btTransform& pose) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            const btVector3 local = pose.invXform(centre);
            const btVector3& half = box->getHalfExtentsWithoutMargin();
            btVector3 closest = local;
            closest.setMax(-half);
            closest.setMin(half);
            const float reach = radius + box->getMargin();
            return (local - closest).length2() <= reach * reach ? 1 : 0;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float reach = radius + static_cast<const btSphereShape*>(shape)->getRadius();
            return (pose.getOrigin() - centre).length2() <= reach * reach ? 1 : 0;
        }
        default: break;
    }
    if (!shape->isConvex()) return -1;
    // Bounding sphere first: most pieces are wholly inside or wholly outside.
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 mid = pose(0.5f * (lo + hi));
    const float bound = 0.5f * (hi - lo).length();
    const float d = (mid - centre).length();
    if (d - bound > radius) return 0;
    if (d + bound <= radius) return 1;
    if (shape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
        // A corner inside the sphere settles it without the distance query (most pieces the sphere's
        // surface cuts through have one).
        const auto* hull = static_cast<const btConvexHullShape*>(shape);
        const btVector3 local = pose.invXform(centre);
        const btVector3& scale = hull->getLocalScaling();
        const btVector3* points = hull->getUnscaledPoints();
        const float r2 = radius * radius;
        for (int i = 0, n = hull->getNumPoints(); i < n; ++i)
            if ((points[i] * scale - local).length2() <= r2) return 1;
    }
    const auto* convex = static_cast<const btConvexShape*>(shape);
    btGjkEpaSolver2::sResults res;
    const btScalar dist = btGjkEpaSolver2::SignedDistance(centre, radius, convex, pose, res);
    return dist <= convex->getMargin() ? 1 : 0;
}

// The general test through Bullet's own contact query: notes the colliders of `other` it touches.
class ExactContacts : public btCollisionWorld::ContactResultCallback {
public:
    ExactContacts(const btCollisionObject* other, std::vector<int>& children) : m_other(other), m_children(children) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0.0f) return 0;
        const bool otherFirst = w0->getCollisionObject() == m_other;
        const int child = otherFirst ? index0 : index1;
        if (std::find(m_children.begin(), m_children.end(), child) == m_children.end()) m_children.push_back(child);
        (void)w1;
        return 0;
    }

private:
    const btCollisionObject* m_other;
    std::vector<int>& m_children;
};

}  // namespace

void PhysicsWorld::SphereTriggerOverlaps(const ColliderRecord& t, std::vector<ColliderRecord*>& found,
                                         std::vector<btCollisionObject*>& general) const {
    // Candidates first (near enough by their broadphase bounds); the exact tests decide. Only reads
    // the broadphase, the shapes and the records, so triggers may be looked at side by side.
    thread_local std::vector<btCollisionObject*> candidates;
    const auto* shape = static_cast<const btSphereShape*>(t.object->getCollisionShape());
    const btVector3 centre = t.object->getWorldTransform().getOrigin();
    const float radius = shape->getRadius();
    candidates.clear();
    Candidates collect(static_cast<int>(1u << t.layer), static_cast<int>(m_layerMasks[t.layer]), t.body,
                       candidates);
    // Nothing whose bounds stay further than the sphere (and the contact margin) can touch it.
    for (const btDbvt& tree : m_broadphase->m_sets)
        SphereQuery(tree.m_root, centre, radius + gContactBreakingThreshold, collect);
    for (btCollisionObject* o : candidates) {
        const btCollisionShape* os = o->getCollisionShape();
        const bool compound = os->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
        const int n = compound ? static_cast<const btCompoundShape*>(os)->getNumChildShapes() : 1;
        for (int i = 0; i < n; ++i) {
            const btCollisionShape* leaf =
                compound ? static_cast<const btCompoundShape*>(os)->getChildShape(i) : os;
            const btTransform pose =
                compound
                    ? o->getWorldTransform() * static_cast<const btCompoundShape*>(os)->getChildTransform(i)
                    : o->getWorldTransform();
            const int hit = SphereOverlaps(centre, radius, leaf, pose);
            if (hit < 0) {
                // A shape of another kind: Bullet's own contact query decides for the whole object.
                general.push_back(o);
                break;
            }
            if (hit == 0) continue;
            if (ColliderRecord* c = ColliderOf(o, compound ? i : -1)) found.push_back(c);
        }
    }
}

void PhysicsWorld::QueryTriggers() {
    thread_local std::vector<ColliderRecord*> found;
    thread_local std::vector<btCollisionObject*> general;
    thread_local std::vector<int> children;
    auto live = [](const ColliderRecord* t) { return t->trigger && t->object && t->inWorld && t->comp; };
    auto sphere = [](const ColliderRecord* t) {
        return t->object->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    };
    // Many sphere triggers (a thousand explosion fields at once) are looked at side by side first,
    // each into its own lists; what follows is the same either way.
    m_sphereSlots.clear();
    const std::size_t triggers = m_triggerList.size();
    if (m_settings.triggerThreads != 0 && triggers >= kParallelTriggers) {
        if (m_sphereResults.size() < triggers) m_sphereResults.resize(triggers);
        for (std::size_t k = 0; k < triggers; ++k)
            if (live(m_triggerList[k]) && sphere(m_triggerList[k]))
                m_sphereSlots.push_back(static_cast<int>(k));
    }
    const bool side = m_sphereSlots.size() >= kParallelTriggers;
    if (side) {
        Workers().For(static_cast<int>(m_sphereSlots.size()), 8, [this](int i) {
            const int k = m_sphereSlots[static_cast<std::size_t>(i)];
            SphereResult& r = m_sphereResults[static_cast<std::size_t>(k)];
            r.found.clear();
            r.general.clear();
            SphereTriggerOverlaps(*m_triggerList[static_cast<std::size_t>(k)], r.found, r.general);
        });
    }
    for (std::size_t k = 0; k < triggers; ++k) {
        ColliderRecord* t = m_triggerList[k];
        found.clear();
        if (live(t)) {
            general.clear();
            if (!sphere(t)) {
                // The trigger's bounds as Bullet would keep them, with the contact breaking margin; every
                // candidate goes to Bullet's contact query.
                Candidates collect(static_cast<int>(1u << t->layer), static_cast<int>(m_layerMasks[t->layer]),
                                   t->body, general);
                btVector3 lo, hi;
                t->object->getCollisionShape()->getAabb(t->object->getWorldTransform(), lo, hi);
                const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
                m_broadphase->aabbTest(lo - margin, hi + margin, collect);
            } else if (side) {
                // Every live sphere trigger was looked at above.
                SphereResult& r = m_sphereResults[k];
                found.swap(r.found);
                general.swap(r.general);
            } else {
                SphereTriggerOverlaps(*t, found, general);
            }
            for (btCollisionObject* o : general) {
                const bool compound = o->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
                children.clear();
                ExactContacts exact(o, children);
                m_world->contactPairTest(t->object, o, exact);
                for (int child : children)
                    if (ColliderRecord* c = ColliderOf(o, compound ? child : -1)) found.push_back(c);
            }
            std::sort(found.begin(), found.end(), [](const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; });
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
        m_contacts.TriggerOverlaps(*t, found);
    }
    m_contacts.EndTriggerSweep();
}

}  // namespace eng
