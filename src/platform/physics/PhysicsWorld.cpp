/*
 * Keeps a record for each registered body, collider and joint and turns requests about them into
 * Bullet objects at points where no step is running. Adding, moving or refreshing a component
 * queues its record; removing one cuts the record off from it and marks the record an orphan.
 * Flush then frees the orphans, settles which body owns which collider, builds bodies, loose
 * colliders and joints in that order, and re-adds layers whose collision rules changed. Velocity
 * calls act at once, on the Bullet body if it is live and otherwise on the component's stored
 * value, while forces gather in the record.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>
#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ContactsFirstSolver.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TransformChain.h"

namespace eng {

namespace {

ProxyInfo* InfoOf(const btCollisionObject* o) { return o ? static_cast<ProxyInfo*>(o->getUserPointer()) : nullptr; }

// Broadphase pairs worth a narrow phase: layers that collide, at least one dynamic body, no pair of
// bodies welded with collisions off, no trigger.
class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both directions must agree: one side leaving the other's group out of its mask is enough
        // to drop the pair.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        ProxyInfo* i0 = InfoOf(o0);
        ProxyInfo* i1 = InfoOf(o1);
        // Objects without a ProxyInfo have passed the group test and are judged by that alone.
        if (!i0 || !i1) return true;
        const bool t0 = i0->kind == ProxyInfo::Kind::Trigger, t1 = i1->kind == ProxyInfo::Kind::Trigger;
        if (t0 && t1) return false;
        if (t0 || t1) return false;  // triggers find their overlaps themselves (QueryTriggers)
        if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) {
            // A resting body still meets kinematic bodies: one moving against it wakes it.
            auto resting = [](const ProxyInfo* i) {
                return i->kind == ProxyInfo::Kind::Body && static_cast<const BodyRecord*>(i)->resting;
            };
            // Of two objects that are both static or kinematic, the pair survives only if one is a
            // resting body and the other is kinematic. A resting body on plain static ground is
            // therefore dropped, while one touched by a moving platform is kept.
            if (!(resting(i0) && o1->isKinematicObject()) && !(resting(i1) && o0->isKinematicObject())) return false;
        }
        // Each object answers from its own record of what it must ignore, so both are asked.
        return o0->checkCollideWith(o1) && o1->checkCollideWith(o0);
    }
};

}  // namespace

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings) : m_settings(settings) {
    m_layerMasks.fill(0xffffffffu);
    m_config = std::make_unique<btDefaultCollisionConfiguration>();
    m_dispatcher = std::make_unique<PairDispatcher>(m_config.get());
    m_dispatcher->apartAxes = m_settings.apartAxes;
    m_pairCache = std::make_unique<BatchPairCache>();
    if (m_settings.pairVersions) {
        m_pairCache->cells = &m_cells;
        // Gives the pair cache the version cell of the object behind a proxy. Triggers and objects
        // without a ProxyInfo yield kNone, as they have no cell to compare.
        m_pairCache->cellOf = [](const btBroadphaseProxy* p) {
            const auto* info =
                static_cast<const ProxyInfo*>(static_cast<const btCollisionObject*>(p->m_clientObject)->getUserPointer());
            return info && info->kind != ProxyInfo::Kind::Trigger ? info->cell : VersionCells::kNone;
        };
    }
    m_broadphase = std::make_unique<BatchBroadphase>(m_pairCache.get(), m_cells);
    m_solver = std::make_unique<ContactsFirstSolver>(m_settings.jointWarmStart);
    m_world = std::make_unique<BatchWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(), m_config.get(),
                                           m_pairCache.get());
    // Trigger pairs never get through PairFilter, so their overlaps are looked up here, once
    // collision detection is done. The callback captures this, which ties the PhysicsWorld to its
    // address.
    m_world->afterCollisionDetection = [this] { QueryTriggers(); };
    m_filter = std::make_unique<PairFilter>();
    m_world->getPairCache()->setOverlapFilterCallback(m_filter.get());
    m_world->setGravity(ToBt(m_gravity));
    // A setting of zero or less still gives the solver one iteration.
    m_world->getSolverInfo().m_numIterations = std::max(1, m_settings.solverIterations);
    // Only objects that move get their bounds refreshed; moved static objects are refreshed by hand.
    m_world->setForceUpdateAllAabbs(false);
    m_emptyShape = std::make_unique<btEmptyShape>();
    InstallNearCallback();
}

PhysicsWorld::~PhysicsWorld() {
    // Components are gone by now (the World unloads its scene first). The Bullet world goes first, so
    // what is left is freed without taking each object out of the broadphase one by one.
    m_world.reset();
    m_broadphase.reset();
    for (JointRecord* j : m_joints) {
        // A component that is still attached has its m_record cleared, so that it does not keep a
        // pointer to the record freed below.
        if (j->comp) j->comp->m_record = nullptr;
        delete j->constraint;
        delete j;
    }
    for (ColliderRecord* c : m_colliders) {
        if (c->comp) c->comp->m_record = nullptr;
        delete c->object;
        delete c->shape;
        delete c;
    }
    for (BodyRecord* b : m_bodies) {
        if (b->comp) b->comp->m_record = nullptr;
        delete b->body;
        delete b->compound;
        delete b;
    }
}

// Returns null when the component's World has no PhysicsSystem, so callers have to check.
PhysicsWorld* PhysicsWorld::Of(const Component& c) {
    auto* sys = c.world().GetSystem<PhysicsSystem>();
    return sys ? &sys->impl() : nullptr;
}

// Keeps the mass usable as a divisor and above zero, which Bullet would take for a static body. A
// mass of 0 or -5 becomes 0.0001; NaN and infinity become 1.
float PhysicsWorld::ClampedMass(float mass) { return std::isfinite(mass) ? std::max(mass, 1e-4f) : 1.0f; }

void PhysicsWorld::SetGravity(Vec3 g) {
    if (!IsFinite(g)) {
        spdlog::debug("physics: gravity ({}, {}, {}) refused: not finite", g.x, g.y, g.z);
        return;
    }
    // The copy is what CopyConfiguration reads when a new world takes over; a refused value leaves
    // the previous gravity in force.
    m_gravity = g;
    m_world->setGravity(ToBt(g));
}

void PhysicsWorld::CopyConfiguration(const PhysicsWorld& other) {
    SetGravity(other.m_gravity);
    m_layerMasks = other.m_layerMasks;
}

// Keeps the matrix symmetric by writing both layers' masks. Turning 3-5 off clears bit 5 in the
// mask of layer 3 and bit 3 in the mask of layer 5. Nothing changes for existing objects until
// Flush re-adds the two layers.
void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        spdlog::debug("physics: layer collision {}-{} refused: layers are 0..31", a, b);
        return;
    }
    const std::uint32_t ba = 1u << a, bb = 1u << b;
    if (collide) {
        m_layerMasks[a] |= bb;
        m_layerMasks[b] |= ba;
    } else {
        m_layerMasks[a] &= ~bb;
        m_layerMasks[b] &= ~ba;
    }
    m_relayerMask |= ba | bb;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (m_layerMasks[a] >> b) & 1u;
}

// ---- registration ---------------------------------------------------------------------------------

void PhysicsWorld::QueueBody(BodyRecord& b) {
    // The flag keeps a record in its list at most once. Whoever drains the list must clear it, as
    // ResolveTopology does, or later requests for the record would be lost.
    if (b.queued) return;
    b.queued = true;
    m_dirtyBodies.push_back(&b);
}

void PhysicsWorld::QueueCollider(ColliderRecord& c) {
    if (c.queued) return;
    c.queued = true;
    m_dirtyColliders.push_back(&c);
}

void PhysicsWorld::QueueJoint(JointRecord& j) {
    if (j.queued) return;
    j.queued = true;
    m_dirtyJoints.push_back(&j);
}

// Makes the record and queues it; the Bullet body itself comes from ResolveTopology in a later
// Flush. One GameObject can have one registered Rigidbody, and the first to register wins.
void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.m_record) return;
    for (Rigidbody* other : rb.gameObject().GetComponents<Rigidbody>())
        if (other != &rb && other->m_record) {
            spdlog::warn("physics: '{}' already has a Rigidbody; the second one is ignored", rb.gameObject().name);
            return;
        }
    auto* b = new BodyRecord(m_cells);
    b->comp = &rb;
    // The slot is the record's index in m_bodies, which lets SwapRemove find it without a search.
    b->slot = m_bodies.size();
    m_bodies.push_back(b);
    rb.m_record = b;
    rb.m_world = this;
    QueueBody(*b);
    m_bodyOrderDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyRecord* b = rb.m_record;
    if (!b) return;
    // Keep the velocity so that a body switched off and on again carries on.
    if (b->body && !b->faulted) {
        rb.m_velocity = ToVec(b->body->getLinearVelocity());
        rb.m_angularVelocity = ToVec(b->body->getAngularVelocity());
    }
    // The component may be destroyed right after this call, so the link is cut both ways at once,
    // and the record with its Bullet body waits for ProcessOrphans. A component enabled again
    // before then gets a new record.
    rb.m_record = nullptr;
    b->comp = nullptr;
    b->orphan = true;
    m_orphans = true;
}

void PhysicsWorld::BodyMoved(Rigidbody& rb) {
    if (BodyRecord* b = rb.m_record) {
        b->topologyDirty = true;
        QueueBody(*b);
        m_bodyOrderDirty = true;
    }
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.m_record) return;
    auto* r = new ColliderRecord(m_cells);
    r->comp = &c;
    r->id = m_nextColliderId++;
    // Keeps 0 from being handed out as an id when the counter wraps around.
    if (m_nextColliderId == 0) m_nextColliderId = 1;
    r->slot = m_colliders.size();
    m_colliders.push_back(r);
    c.m_record = r;
    c.m_world = this;
    QueueCollider(*r);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderRecord* r = c.m_record;
    if (!r) return;
    c.m_record = nullptr;
    r->comp = nullptr;
    r->orphan = true;
    m_orphans = true;
}

void PhysicsWorld::ColliderMoved(Collider& c) {
    if (ColliderRecord* r = c.m_record) {
        r->topologyDirty = true;
        QueueCollider(*r);
    }
}

void PhysicsWorld::RefreshCollider(Collider& c) {
    if (ColliderRecord* r = c.m_record) {
        r->shapeDirty = true;
        r->failed = false;
        // A solid collider's shape is part of its body's shape, so the body must be rebuilt too. A
        // trigger or a collider without a body is rebuilt alone.
        if (r->body && !r->trigger) {
            r->body->shapeDirty = true;
            QueueBody(*r->body);
        }
        QueueCollider(*r);
    }
}

void PhysicsWorld::AddJoint(FixedJoint& j) {
    // A broken joint stays out of the simulation even when its component is enabled again.
    if (j.m_record || j.m_broken) return;
    auto* r = new JointRecord;
    r->comp = &j;
    r->slot = m_joints.size();
    m_joints.push_back(r);
    j.m_record = r;
    j.m_world = this;
    QueueJoint(*r);
}

void PhysicsWorld::RemoveJoint(FixedJoint& j) {
    JointRecord* r = j.m_record;
    if (!r) return;
    j.m_record = nullptr;
    r->comp = nullptr;
    r->orphan = true;
    m_orphans = true;
}

// ---- safe points ----------------------------------------------------------------------------------

void PhysicsWorld::Flush(bool full) {
    // While busy nothing is applied and nothing is lost: the queues, the orphan flag and the layer
    // mask wait for the next call. Orphans go first, so that the later passes do not build
    // anything for records about to be freed.
    if (busy()) return;
    if (m_orphans) ProcessOrphans();
    if (full) DetectChanges();
    ResolveTopology();
    if (m_relayerMask) {
        const std::uint32_t mask = m_relayerMask;
        // Cleared before the loop, so that a layer change asked for while objects are being
        // re-added is kept for the next Flush. A mask of 0x28 re-adds layers 3 and 5.
        m_relayerMask = 0;
        for (int layer = 0; layer < 32; ++layer)
            if (mask & (1u << layer)) ReaddLayer(layer);
    }
}

void PhysicsWorld::SceneUnloading() {
    // Contacts and trigger overlaps are forgotten here, but the records and their Bullet objects
    // stay until their components unregister.
    m_contacts.Clear();
    for (ColliderRecord* c : m_colliders) c->inside.clear();
}

// Removes an item in constant time by moving the last one into its slot, without freeing it.
// Removing B from [A, B, C, D] leaves [A, D, C] with D's slot set to 1, so the order of the list
// is not kept. The item's slot must be its true index.
template <class T>
static void SwapRemove(std::vector<T*>& list, T* item) {
    const std::size_t slot = item->slot;
    list[slot] = list.back();
    list[slot]->slot = slot;
    list.pop_back();
}

// Takes the orphans out of Bullet and frees them, in an order that keeps pointers valid: joints,
// then links between bodies and colliders, then the Bullet world and the contacts, and the records
// last.
void PhysicsWorld::ProcessOrphans() {
    m_orphans = false;
    // Everything that leaves Bullet here leaves in one batch: one pass over the pair cache, one over the
    // body, object and constraint lists, however many go.
    m_batchJoints = true;
    std::vector<btCollisionObject*> leaving;
    // Joints first: a body's joints go before the body.
    for (std::size_t i = 0; i < m_joints.size();) {
        JointRecord* j = m_joints[i];
        if (!j->orphan) {
            ++i;
            continue;
        }
        // The index does not advance after a removal, because SwapRemove has put a joint not yet
        // looked at into this slot.
        UnbuildJoint(*j, true);
        std::erase(m_dirtyJoints, j);
        SwapRemove(m_joints, j);
        delete j;
    }
    std::vector<BodyRecord*> deadBodies;
    for (BodyRecord* b : m_bodies)
        if (b->orphan) deadBodies.push_back(b);
    std::vector<ColliderRecord*> deadColliders;
    for (ColliderRecord* c : m_colliders)
        if (c->orphan) deadColliders.push_back(c);

    for (ColliderRecord* c : deadColliders) {
        // Triggers are not in the broadphase, so they stay out of the batch and are left to
        // RemoveLoose.
        if (c->object && c->inWorld && !c->trigger) leaving.push_back(c->object);
        if (BodyRecord* b = c->body) {
            auto& list = c->trigger ? b->triggers : b->solids;
            std::erase(list, c);
            // Losing a solid collider changes the body's shape; losing a trigger does not.
            if (!c->trigger) {
                b->shapeDirty = true;
                QueueBody(*b);
            }
        }
    }
    std::vector<const ColliderRecord*> bodiless;
    for (BodyRecord* b : deadBodies) {
        // Dead colliders were erased from their bodies above, so these are survivors whose
        // pointers stay valid until ForgetTouching. They are noted now because the list is cleared
        // below.
        for (ColliderRecord* c : b->solids) bodiless.push_back(c);
        if (b->body && b->inWorld) leaving.push_back(b->body);
        // Walks a copy, so that unbuilding a joint may shorten b->joints meanwhile. Orphaned
        // joints are already gone, so the ones met here are queued to be built again.
        for (JointRecord* j : std::vector<JointRecord*>(b->joints)) {
            UnbuildJoint(*j, true);
            QueueJoint(*j);
        }
        for (ColliderRecord* c : b->solids) {
            c->body = nullptr;
            c->childIndex = -1;
            // shapeDirty has to be set here: if no other body is found above, ResolveOwner sees
            // null before and after and returns early, without marking the collider for a rebuild
            // of its own.
            c->topologyDirty = c->shapeDirty = true;
            QueueCollider(*c);
        }
        for (ColliderRecord* c : b->triggers) {
            c->body = nullptr;
            c->topologyDirty = c->shapeDirty = true;
            QueueCollider(*c);
        }
        b->solids.clear();
        b->triggers.clear();
    }
    // Sleeping neighbours of what leaves must not hang in the air.
    m_world->RemoveObjects(leaving, true);
    // The flags must match the batch removal before RemoveLoose and DestroyBody run on these
    // records.
    for (ColliderRecord* c : deadColliders)
        if (c->object) c->inWorld = false;
    for (BodyRecord* b : deadBodies) b->inWorld = false;
    m_batchJoints = false;
    // The world lets go of the constraints before they are deleted, since it would otherwise keep
    // pointers to freed memory.
    m_world->RemoveConstraints(m_deadConstraints);
    for (btTypedConstraint* c : m_deadConstraints) delete c;
    m_deadConstraints.clear();
    // Needs the orphaned records still in m_colliders, so it has to run before the loop that frees
    // them.
    m_contacts.ForgetOrphans(m_colliders);
    // Contacts of a removed body end without a message, even though its colliders stay behind.
    m_contacts.ForgetTouching(bodiless);
    for (ColliderRecord* c : deadColliders) {
        std::erase(m_freshShapes, static_cast<ProxyInfo*>(c));
        RemoveLoose(*c);
        std::erase(m_dirtyColliders, c);
        SwapRemove(m_colliders, c);
        delete c->shape;
        delete c;
    }
    for (BodyRecord* b : deadBodies) {
        std::erase(m_freshShapes, static_cast<ProxyInfo*>(b));
        DestroyBody(*b);
        std::erase(m_dirtyBodies, b);
        SwapRemove(m_bodies, b);
        delete b;
    }
    // SwapRemove has shuffled m_bodies, so the order must be worked out again.
    if (!deadBodies.empty()) m_bodyOrderDirty = true;
}

// Wakes whatever shares a broadphase pair with a removed object, so it must run while those pairs
// are still in the cache. With A and B removed, the pair A-C wakes C, and A-B wakes nothing. The
// set lets one pass over the pairs serve any number of removed objects.
void PhysicsWorld::WakePartners(const std::vector<btCollisionObject*>& removed) {
    if (removed.empty()) return;
    std::unordered_set<const btCollisionObject*> gone(removed.begin(), removed.end());
    btOverlappingPairCache* cache = m_world->getPairCache();
    const int n = cache->getNumOverlappingPairs();
    btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
    for (int i = 0; i < n; ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        const bool g0 = gone.count(o0) > 0, g1 = gone.count(o1) > 0;
        if (g0 && !g1) o1->activate(true);
        if (g1 && !g0) o0->activate(true);
    }
}

// The nearest enabled body on the object or above it.
BodyRecord* PhysicsWorld::OwnerOf(const GameObject& go) {
    // Starts at the object itself and climbs, so the closest body wins. A disabled, orphaned or
    // faulted body is passed over, and its colliders fall to the next body above or become static.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
                if (rb->isActiveAndEnabled() && rb->m_record && !rb->m_record->orphan && !rb->m_record->faulted)
                    return rb->m_record;
    return nullptr;
}

void PhysicsWorld::ResolveTopology() {
    // New, re-parented or re-enabled bodies take over the colliders below them.
    for (std::size_t i = 0; i < m_dirtyBodies.size(); ++i) {
        BodyRecord* b = m_dirtyBodies[i];
        if (!b->topologyDirty || !b->comp) continue;
        b->topologyDirty = false;
        std::vector<Collider*> below = b->comp->gameObject().GetComponentsInChildren<Collider>();
        for (Collider* c : below)
            if (c->m_record) {
                // Colliders below a nested body are marked as well; ResolveOwner finds their owner
                // unchanged and leaves them alone.
                c->m_record->topologyDirty = true;
                QueueCollider(*c->m_record);
            }
        b->depth = Depth(b->comp->transform());
    }
    // Colliders find their owner.
    for (std::size_t i = 0; i < m_dirtyColliders.size(); ++i) {
        ColliderRecord* c = m_dirtyColliders[i];
        // Must come before the bodies are built, because a change of owner queues the old and the
        // new body for a new shape.
        if (c->topologyDirty && c->comp) ResolveOwner(*c);
    }
    // Bodies rebuild their shapes (and are created).
    std::vector<BodyRecord*> bodies;
    // The list is swapped out and each flag cleared before building, so a body queued again
    // meanwhile lands in the empty list and waits for the next pass.
    bodies.swap(m_dirtyBodies);
    // A body added to the broadphase looks for what overlaps it at once, and again at its first update
    // of the bounds in the next step. Thousands added together look once, when the step starts.
    const auto made = std::count_if(bodies.begin(), bodies.end(),
                                    [](const BodyRecord* b) { return b->comp && !b->faulted && !b->body; });
    // Counts only bodies that have no Bullet body yet. With the default of 256, 300 new bodies put
    // the search off and 200 do not.
    const bool later = m_settings.pairsAtStepFrom > 0 && made >= m_settings.pairsAtStepFrom;
    m_broadphase->m_deferedcollide = later;
    bool created = false;
    for (BodyRecord* b : bodies) {
        b->queued = false;
        if (!b->comp || b->faulted) continue;
        if (!b->body || b->shapeDirty) {
            // Read before BuildBody, which fills in b->body.
            created |= !b->body;
            BuildBody(*b);
            if (later && b->body && b->inWorld) b->unsearched = true;  // rebuilt ones were added again
        }
    }
    // Switched back so that colliders built below look for their overlaps as they are added.
    m_broadphase->m_deferedcollide = false;
    // Static and trigger colliders build their own objects.
    std::vector<ColliderRecord*> colliders;
    colliders.swap(m_dirtyColliders);
    for (ColliderRecord* c : colliders) {
        c->queued = false;
        if (!c->comp) continue;
        // A solid collider inside a body has no object of its own. Triggers keep one even when a
        // body owns them.
        if ((c->trigger || !c->body) && (c->shapeDirty || !c->object)) BuildLoose(*c);
    }
    // Joints wait for their bodies.
    if (created)
        for (JointRecord* j : m_joints)
            if (!j->inWorld && !j->broken && !j->orphan) QueueJoint(*j);
    std::vector<JointRecord*> joints;
    joints.swap(m_dirtyJoints);
    for (JointRecord* j : joints) {
        j->queued = false;
        if (!j->orphan && !j->inWorld && !j->broken) BuildJoint(*j);
    }
}

void PhysicsWorld::ResolveOwner(ColliderRecord& c) {
    c.topologyDirty = false;
    BodyRecord* owner = OwnerOf(c.comp->gameObject());
    const bool trigger = c.comp->isTrigger;
    // c.trigger still holds the old state here and the local trigger the new one. Both are needed,
    // since a collider may change body and trigger state at once and must leave the list it was
    // really in.
    const bool wasSolidIn = c.body && !c.trigger;
    if (c.body == owner && c.trigger == trigger) return;
    // Leave the old place.
    if (c.body) {
        auto& list = c.trigger ? c.body->triggers : c.body->solids;
        std::erase(list, &c);
        if (wasSolidIn) {
            c.body->shapeDirty = true;
            QueueBody(*c.body);
        }
    }
    if (!trigger && owner) RemoveLoose(c);  // a static collider joins a body
    c.body = owner;
    c.trigger = trigger;
    // No child of a compound belongs to this collider until its body is rebuilt; ColliderOf relies
    // on that mismatch.
    c.childIndex = -1;
    c.shapeDirty = true;
    if (owner) {
        (trigger ? owner->triggers : owner->solids).push_back(&c);
        if (!trigger) {
            owner->shapeDirty = true;
            QueueBody(*owner);
        }
    }
}

// ---- body operations ------------------------------------------------------------------------------

btRigidBody* PhysicsWorld::Live(const Rigidbody& rb) {
    // The one test for whether a Bullet body can be read or written. On null, the velocity calls
    // fall back on the component's fields.
    BodyRecord* b = rb.m_record;
    return b && b->body && b->inWorld && !b->faulted ? b->body : nullptr;
}

Vec3 PhysicsWorld::Velocity(const Rigidbody& rb) const {
    if (btRigidBody* body = Live(rb)) return ToVec(body->getLinearVelocity());
    return rb.m_velocity;
}

Vec3 PhysicsWorld::AngularVelocity(const Rigidbody& rb) const {
    if (btRigidBody* body = Live(rb)) return ToVec(body->getAngularVelocity());
    return rb.m_angularVelocity;
}

void PhysicsWorld::SetVelocity(Rigidbody& rb, Vec3 v) {
    if (btRigidBody* body = Live(rb)) {
        body->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, so without waking it the new velocity would have
        // no effect.
        body->activate(true);
    } else {
        rb.m_velocity = v;
    }
}

void PhysicsWorld::SetAngularVelocity(Rigidbody& rb, Vec3 w) {
    if (btRigidBody* body = Live(rb)) {
        body->setAngularVelocity(ToBt(w));
        body->activate(true);
    } else {
        rb.m_angularVelocity = w;
    }
}

void PhysicsWorld::AddForce(Rigidbody& rb, Vec3 f, ForceMode mode) {
    BodyRecord* b = rb.m_record;
    if (!b || b->faulted) return;
    const float mass = ClampedMass(rb.mass);
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration:
            // Forces add up in the record. An acceleration is first turned into a force: 3 on a
            // mass of 2 adds 6. An impulse changes the velocity at once instead, so 6 on that mass
            // adds 3.
            b->force += mode == ForceMode::Force ? f : f * mass;
            b->hasForce = true;
            if (b->body) b->body->activate(true);
            break;
        case ForceMode::Impulse: SetVelocity(rb, Velocity(rb) + f / mass); break;
        case ForceMode::VelocityChange: SetVelocity(rb, Velocity(rb) + f); break;
    }
}

void PhysicsWorld::AddTorque(Rigidbody& rb, Vec3 t, ForceMode mode) {
    BodyRecord* b = rb.m_record;
    if (!b || b->faulted) return;
    switch (mode) {
        case ForceMode::Force:
            b->torque += t;
            b->hasForce = true;
            if (b->body) b->body->activate(true);
            break;
        case ForceMode::Acceleration:
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            // Through the world inertia: an acceleration or velocity change scales by the inertia,
            // an impulse divides by it.
            btRigidBody* body = Live(rb);
            if (!body) {
                // A velocity change can be stored without a body. An impulse or acceleration needs
                // its inertia and is dropped.
                if (mode == ForceMode::VelocityChange) rb.m_angularVelocity += t;
                return;
            }
            Unrest(*b);  // a resting body has no inertia to turn by
            // Fetched after Unrest, which brings the inertia back. With an inverse inertia of 0.5
            // about an axis, an impulse of 4 adds 2 to the spin, and an acceleration of 4 needs a
            // torque of 8.
            const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
            if (mode == ForceMode::Impulse) {
                SetAngularVelocity(rb, AngularVelocity(rb) + ToVec(invI * ToBt(t)));
            } else if (mode == ForceMode::VelocityChange) {
                SetAngularVelocity(rb, AngularVelocity(rb) + t);
            } else {
                b->torque += ToVec(invI.inverse() * ToBt(t));
                b->hasForce = true;
                body->activate(true);
            }
            break;
        }
    }
}

bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    btRigidBody* body = Live(rb);
    return body && body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(Rigidbody& rb) {
    if (btRigidBody* body = Live(rb)) body->activate(true);
}

void PhysicsWorld::Sleep(Rigidbody& rb) {
    if (btRigidBody* body = Live(rb)) {
        // Zeroed first, so that the body does not carry on with its old motion when it is woken.
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setActivationState(ISLAND_SLEEPING);
    }
}

Vec3 PhysicsWorld::WorldCenterOfMass(const Rigidbody& rb) const {
    // Bullet puts a body's origin at its centre of mass. Without a live body the point comes from
    // the object's pose and the record's offset, or from the pose alone if there is no record.
    if (btRigidBody* body = Live(rb)) return ToVec(body->getWorldTransform().getOrigin());
    const BodyRecord* b = rb.m_record;
    const btTransform pose = ObjectPose(rb.transform()) * (b ? b->offset : btTransform::getIdentity());
    return ToVec(pose.getOrigin());
}

int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (const BodyRecord* b : m_bodies) n += b->comp && b->inWorld && !b->faulted ? 1 : 0;
    return n;
}

int PhysicsWorld::awakeBodyCount() const {
    int n = 0;
    // inWorld is tested before b->body is read, as a record that is not built yet has no Bullet
    // body.
    for (const BodyRecord* b : m_bodies) n += b->comp && b->inWorld && !b->faulted && b->body->isActive() ? 1 : 0;
    return n;
}

int PhysicsWorld::jointCount() const {
    int n = 0;
    for (const JointRecord* j : m_joints) n += j->inWorld ? 1 : 0;
    return n;
}

ColliderRecord* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) {
    ProxyInfo* info = InfoOf(object);
    if (!info) return nullptr;
    if (info->kind != ProxyInfo::Kind::Body) return static_cast<ColliderRecord*>(info);
    auto* b = static_cast<BodyRecord*>(info);
    if (b->solids.empty()) return nullptr;
    if (!b->compound) return b->solids[0];
    if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return nullptr;
    ColliderRecord* c = b->solids[static_cast<std::size_t>(childIndex)];
    // The solids list can change before the compound is rebuilt. If A leaves [A, B, C], B moves to
    // slot 0 but still has child index 1, so looking up child 0 gives null rather than the wrong
    // collider.
    return c->childIndex == childIndex ? c : nullptr;
}

}  // namespace eng
