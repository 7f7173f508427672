// PhysicsWorld: what happens every fixed step (change detection, substeps, guards, joint checks,
// pose write-back) and the queries.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_set>

#include <BulletCollision/CollisionShapes/btPolyhedralConvexShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ContactsFirstSolver.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeFactory.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TransformChain.h"

namespace eng {

namespace {

// True when the collider's own data differ from what its shape was built from.
bool InputsChanged(const ColliderRecord& c) {
    const Collider& col = *c.comp;
    if (col.center != c.center) return true;
    switch (col.kind()) {
        case Collider::Kind::Box: return static_cast<const BoxCollider&>(col).size != c.size;
        case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(col).radius != c.radius;
        case Collider::Kind::Convex: {
            const auto& pts = static_cast<const ConvexCollider&>(col).points;
            return pts.data() != c.pointsData || pts.size() != c.pointsCount;
        }
    }
    return false;
}

void DropEdgeContacts(btManifoldArray& manifolds);

// Whether two objects' shapes are too far apart for the narrow phase to make a contact point: the
// boxes around the shapes, each in its object's frame and grown by more than the distance at which
// contact points are made, do not meet (separating-axis test over the boxes' 15 axes). Broadphase
// boxes are aligned with the world and grow with rotation, so in a pile most pairs they give are not
// touching; this test tells so for a fraction of what the narrow phase costs.
// `disc` is set to the smaller of the two shapes' angular motion discs.
bool BoxesApart(const btCollisionObject& a, const btCollisionObject& b, btScalar& disc) {
    btVector3 loA, hiA, loB, hiB;
    a.getCollisionShape()->getAabb(btTransform::getIdentity(), loA, hiA);
    b.getCollisionShape()->getAabb(btTransform::getIdentity(), loB, hiB);
    const btTransform& ta = a.getWorldTransform();
    const btTransform& tb = b.getWorldTransform();
    // Bullet makes points up to a distance of the global threshold, or (its default) the threshold
    // times the smaller shape's angular motion disc: bounding-sphere radius plus the sphere's offset,
    // which it takes from these same boxes.
    auto discOf = [](const btVector3& lo, const btVector3& hi) {
        return btScalar(0.5) * ((hi - lo).length() + (hi + lo).length());
    };
    disc = std::min(discOf(loA, hiA), discOf(loB, hiB));
    const btScalar reach = gContactBreakingThreshold * std::max(btScalar(1), disc);
    const btScalar grow = btScalar(0.5) * reach + btScalar(1e-3);
    const btVector3 ha = (hiA - loA) * btScalar(0.5) + btVector3(grow, grow, grow);
    const btVector3 hb = (hiB - loB) * btScalar(0.5) + btVector3(grow, grow, grow);
    // B's box in A's box frame: rotation r (columns are B's axes) and centre t.
    const btMatrix3x3 r = ta.getBasis().transposeTimes(tb.getBasis());
    const btVector3 t = ta.getBasis().transpose() * (tb(btScalar(0.5) * (loB + hiB)) - ta(btScalar(0.5) * (loA + hiA)));
    btMatrix3x3 ar;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = std::abs(r[i][j]) + btScalar(1e-6);
    for (int i = 0; i < 3; ++i)
        if (std::abs(t[i]) > ha[i] + hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2]) return true;
    for (int j = 0; j < 3; ++j) {
        const btScalar d = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(d) > ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j] + hb[j]) return true;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar d = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const btScalar ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            const btScalar rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            if (std::abs(d) > ra + rb) return true;
        }
    }
    return false;
}

// How far apart two shapes get contact points, as the dispatcher gives their manifold its threshold:
// the global threshold, by default scaled by the smaller angular motion disc.
btScalar ContactReach(const btCollisionDispatcher& dispatcher, btScalar disc) {
    const bool relative =
        (dispatcher.getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD) != 0;
    return relative ? gContactBreakingThreshold * disc : gContactBreakingThreshold;
}

// A pair found apart keeps the axis that parted its shapes, packed into the upper half of the pair's
// user word (the lower half holds the cache key). Any axis makes a sound test: where the shapes' extents
// along it leave a gap wider than the contact reach they are apart. Pieces flying past one another stay
// parted along the same axis for many steps, so one look along it (two support points) replaces
// Bullet's algorithm, manifold and GJK.
constexpr bool kPairHasRoom = sizeof(void*) >= 8;

// Octahedral packing: a unit vector onto the octahedron |x|+|y|+|z| = 1, its lower half folded over
// the upper one, sixteen bits per coordinate. Folding (u, v) is its own inverse.
void Fold(btScalar& u, btScalar& v) {
    const btScalar fu = (1 - std::abs(v)) * (u >= 0 ? 1 : -1), fv = (1 - std::abs(u)) * (v >= 0 ? 1 : -1);
    u = fu;
    v = fv;
}

void SaveAxis(btBroadphasePair& pair, const btVector3& axis) {
    if constexpr (!kPairHasRoom) return;
    const btScalar l1 = std::abs(axis.x()) + std::abs(axis.y()) + std::abs(axis.z());
    btScalar u = axis.x() / l1, v = axis.y() / l1;
    if (axis.z() < 0) Fold(u, v);
    auto bits = [](btScalar c) {
        return static_cast<std::uint32_t>(std::lround((std::clamp(c, btScalar(-1), btScalar(1)) + 1) * 32767.5f));
    };
    const std::uint32_t word = std::max<std::uint32_t>(1, bits(u) << 16 | bits(v));  // 0 means none
    std::memcpy(reinterpret_cast<char*>(&pair.m_internalInfo1) + 4, &word, 4);
}

bool LoadAxis(const btBroadphasePair& pair, btVector3& axis) {
    if constexpr (!kPairHasRoom) return false;
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(&pair.m_internalInfo1) + 4, 4);
    if (word == 0) return false;
    btScalar u = static_cast<btScalar>(word >> 16) / 32767.5f - 1;
    btScalar v = static_cast<btScalar>(word & 0xffffu) / 32767.5f - 1;
    const btScalar z = 1 - std::abs(u) - std::abs(v);
    if (z < 0) Fold(u, v);
    axis.setValue(u, v, z);
    axis.normalize();
    return true;
}

// How far a shape reaches along a world direction, margin included. A box reaches with its corners:
// Bullet's box algorithms meet the sharp box, not the core rounded by the margin as GJK does.
btScalar Extent(const btConvexShape& shape, const btTransform& pose, const btVector3& dir) {
    const btVector3 local = dir * pose.getBasis();
    const btScalar at = dir.dot(pose.getOrigin());
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        return at + std::abs(local.x()) * half.x() + std::abs(local.y()) * half.y() + std::abs(local.z()) * half.z();
    }
    return dir.dot(pose * shape.localGetSupportVertexWithoutMarginNonVirtual(local)) + shape.getMarginNonVirtual();
}

// The gap between A and B along `axis` (pointing from B's side to A's): A's lowest reach less B's highest.
btScalar Gap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb,
             const btVector3& axis) {
    return -Extent(a, ta, -axis) - Extent(b, tb, axis);
}

// Whether two convex shapes are too far apart for a contact point: along the pair's saved axis, else by
// GJK, which stops at the first axis that parts them by more than the reach (Bullet's own GJK stops
// at the same one); that axis is saved. False when they may touch, or for other shapes.
bool StillApart(btBroadphasePair& pair, const btCollisionObject& a, const btCollisionObject& b, btScalar reach) {
    // `reach`: the manifold's contact breaking threshold, beyond which Bullet keeps no point.
    const btCollisionShape* sa = a.getCollisionShape();
    const btCollisionShape* sb = b.getCollisionShape();
    if (!kPairHasRoom || !sa->isConvex() || !sb->isConvex()) return false;
    const auto& ca = *static_cast<const btConvexShape*>(sa);
    const auto& cb = *static_cast<const btConvexShape*>(sb);
    const btTransform& ta = a.getWorldTransform();
    const btTransform& tb = b.getWorldTransform();
    // Contact points are made up to the reach; GJK works on the shapes' cores, margins left out. Two
    // hulls with faces meet through Bullet's polyhedral code, which keeps a point only where the cores
    // themselves come within the reach.
    const btScalar margins = ca.getMarginNonVirtual() + cb.getMarginNonVirtual();
    auto faced = [](const btConvexShape& s) {
        return s.isPolyhedral() && s.getShapeType() != BOX_SHAPE_PROXYTYPE &&
               static_cast<const btPolyhedralConvexShape&>(s).getConvexPolyhedron() != nullptr;
    };
    const bool hulls = faced(ca) && faced(cb);
    const btScalar limit = reach + btScalar(1e-3) - (hulls ? margins : btScalar(0));
    btVector3 axis;
    if (LoadAxis(pair, axis)) {
        const btScalar gap = Gap(ca, ta, cb, tb, axis);
        if (gap > limit) return true;
        // Within a few centimetres of it along the axis the shapes are close, and a search for a
        // better axis mostly fails; between two hulls, whose cores must come within the reach, it
        // mostly finds one (measured on the demolition).
        if (!hulls && gap > limit - btScalar(0.04)) return false;
    }
    // The line between the two centres parts pieces flying side by side as often as a saved axis does.
    btVector3 centres = ta.getOrigin() - tb.getOrigin();
    if (centres.length2() > SIMD_EPSILON && Gap(ca, ta, cb, tb, centres.normalize()) > limit) {
        SaveAxis(pair, centres);
        return true;
    }
    struct Closest : btDiscreteCollisionDetectorInterface::Result {
        bool found = false;
        btVector3 normal;
        void setShapeIdentifiersA(int, int) override {}
        void setShapeIdentifiersB(int, int) override {}
        void addContactPoint(const btVector3& normalOnB, const btVector3&, btScalar) override {
            found = true;
            normal = normalOnB;
        }
    } closest;
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector gjk(&ca, &cb, &simplex, nullptr);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    const btScalar coreLimit = limit + margins;
    input.m_maximumDistanceSquared = coreLimit * coreLimit;
    gjk.getClosestPoints(input, closest, nullptr);
    // With a distance the normal parts them; without one GJK either stopped on a parting axis or gave
    // up (touching, with no depth solver here): the gap along its last axis tells which.
    axis = closest.found ? closest.normal : gjk.getCachedSeparatingAxis();
    if (!(axis.length2() > SIMD_EPSILON)) return false;
    axis.normalize();
    // Kept either way: when the shapes are near, the next look along it sends the pair on at once.
    SaveAxis(pair, axis);
    return Gap(ca, ta, cb, tb, axis) > limit;
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto* i0 = static_cast<ProxyInfo*>(o0->getUserPointer());
    auto* i1 = static_cast<ProxyInfo*>(o1->getUserPointer());
    thread_local btManifoldArray manifolds;
    if (!i0 || !i1) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (i0->kind == ProxyInfo::Kind::Trigger || i1->kind == ProxyInfo::Kind::Trigger) {
        // Overlaps of triggers are judged afresh every step: stale points of a moved or resized
        // trigger would report colliders it has left.
        if (pair.m_algorithm) {
            manifolds.resize(0);
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
        }
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if ((i0->freshShape || i1->freshShape) && pair.m_algorithm) {
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    const int key = PairKey(i0->snapVersion, i1->snapVersion);
    if (pair.m_internalTmpValue == key) {
        if (!pair.m_algorithm) return;  // apart, and nothing moved
        // Touching, and nothing moved noticeably: the contact points stay; only their depths are
        // brought up to date (what the narrow phase would otherwise redo from scratch).
        if (!dispatcher.needsCollision(o0, o1)) return;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) {
            btPersistentManifold* m = manifolds[i];
            if (m->getNumContacts() > 0)
                m->refreshContactPoints(m->getBody0()->getWorldTransform(), m->getBody1()->getWorldTransform());
        }
        return;
    }
    if (!pair.m_algorithm) {
        // Apart at the last look (no contact points kept), and still too far apart for any.
        btScalar disc;
        if (BoxesApart(*o0, *o1, disc) ||
            (static_cast<const PairDispatcher&>(dispatcher).apartAxes &&
             StillApart(pair, *o0, *o1, ContactReach(dispatcher, disc)))) {
            pair.m_internalTmpValue = key;
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    pair.m_internalTmpValue = 0;
    if (!pair.m_algorithm) return;
    pair.m_internalTmpValue = key;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    auto boxy = [](const btCollisionObject* o) {
        const int type = o->getCollisionShape()->getShapeType();
        return type == BOX_SHAPE_PROXYTYPE || type == COMPOUND_SHAPE_PROXYTYPE;
    };
    if (boxy(o0) && boxy(o1)) DropEdgeContacts(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return;
    // Apart: drop the algorithm and its empty manifolds until one of the two moves.
    pair.m_algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
    pair.m_algorithm = nullptr;
}

// The box shape a manifold point's side touches with, and its world placement; null for other shapes.
const btBoxShape* BoxOf(const btCollisionObject* o, int childIndex, btTransform& world) {
    const btCollisionShape* shape = o->getCollisionShape();
    world = o->getWorldTransform();
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        world = world * compound->getChildTransform(childIndex);
        shape = compound->getChildShape(childIndex);
    }
    return shape->getShapeType() == BOX_SHAPE_PROXYTYPE ? static_cast<const btBoxShape*>(shape) : nullptr;
}

bool Aligned(const btMatrix3x3& a, const btMatrix3x3& b) {
    const btMatrix3x3 r = a.transposeTimes(b);
    for (int c = 0; c < 3; ++c) {
        const float m = std::max({std::abs(r[0][c]), std::abs(r[1][c]), std::abs(r[2][c])});
        if (m < 0.99985f) return false;  // more than about a degree off
    }
    return true;
}

// Blocks of a structure touch their diagonal neighbours along an edge or at a corner. Those contacts
// hold nothing up and cost as much as the real ones, so for two boxes in line with each other a
// contact with no area and no depth is dropped. A tilted box resting on an edge keeps its contact.
void DropEdgeContacts(btManifoldArray& manifolds) {
    for (int i = 0; i < manifolds.size(); ++i) {
        btPersistentManifold* m = manifolds[i];
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btManifoldPoint& p0 = m->getContactPoint(0);
        btTransform ta, tb;
        const btBoxShape* a = BoxOf(m->getBody0(), p0.m_index0, ta);
        const btBoxShape* b = a ? BoxOf(m->getBody1(), p0.m_index1, tb) : nullptr;
        if (!b || !Aligned(ta.getBasis(), tb.getBasis())) continue;
        bool shallow = true;
        for (int k = 0; k < n && shallow; ++k) shallow = m->getContactPoint(k).getDistance() > -0.002f;
        if (!shallow) continue;
        float area = 0.0f;
        for (int x = 0; x < n; ++x)
            for (int y = x + 1; y < n; ++y)
                for (int z = y + 1; z < n; ++z) {
                    const btVector3& px = m->getContactPoint(x).getPositionWorldOnB();
                    area = std::max(area, (m->getContactPoint(y).getPositionWorldOnB() - px)
                                              .cross(m->getContactPoint(z).getPositionWorldOnB() - px)
                                              .length());
                }
        if (area < 1e-4f) m->clearManifold();
    }
}

bool FiniteBt(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

}  // namespace

void PhysicsWorld::InstallNearCallback() { m_dispatcher->setNearCallback(&NearCallback); }

void PhysicsWorld::MarkFresh(ProxyInfo& p) {
    if (p.freshShape) return;
    p.freshShape = true;
    m_freshShapes.push_back(&p);
}

// How far a point within `radius` of the centre has moved at most from pose `from` to `to`, near enough
// for small turns: the centre's distance plus the turn's chord at that radius.
static float PointMove(const btTransform& from, const btTransform& to, float radius) {
    const float moved = (to.getOrigin() - from.getOrigin()).length();
    const btMatrix3x3 d = to.getBasis() * from.getBasis().transpose();
    const float turned = std::sqrt(std::max(0.0f, 3.0f - (d[0][0] + d[1][1] + d[2][2])));
    return moved + turned * radius;
}

void PhysicsWorld::Snapshot(ProxyInfo& p, const btTransform& pose, bool force) {
    if (!force && PointMove(p.snapPose, pose, p.snapRadius) <= p.snapTolerance) return;
    p.snapPose = pose;
    p.Bump();
}

void PhysicsWorld::DetectChanges() {
    for (BodyRecord* b : m_bodies) {
        if (!b->comp || !b->body || !b->inWorld || b->faulted || b->shapeDirty) continue;
        ApplySettings(*b, false);
        const Transform& t = b->comp->transform();
        const std::uint32_t chain = ChainVersion(t);
        const bool moved = chain != b->chain;
        bool rebuild = false;
        for (ColliderRecord* c : b->solids) {
            if (!c->comp) continue;
            if (c->comp->isTrigger != c->trigger) {
                c->topologyDirty = true;
                QueueCollider(*c);
                rebuild = true;
                continue;
            }
            if (InputsChanged(*c)) rebuild = true;
            const Transform& ct = c->comp->transform();
            if (&ct != &t && ChainVersionBelow(ct, &t) != c->chain) rebuild = true;
        }
        if (moved) {
            b->chain = chain;
            for (ColliderRecord* c : b->solids)
                if (!rebuild && c->comp && ShapeFactory::ClampScale(c->comp->transform().lossyScale()) != c->scale)
                    rebuild = true;
        }
        if (rebuild) {
            b->shapeDirty = true;
            QueueBody(*b);
        } else if (moved) {
            Teleport(*b);
        } else if (b->kinematic && b->body->isActive()) {
            // A kinematic body that was not moved stands still and may sleep.
            b->body->setLinearVelocity(btVector3(0, 0, 0));
            b->body->setAngularVelocity(btVector3(0, 0, 0));
            b->body->setActivationState(ISLAND_SLEEPING);
        }
    }
    for (ColliderRecord* c : m_colliders) {
        if (!c->comp || c->shapeDirty) continue;
        if (c->comp->isTrigger != c->trigger) {
            c->topologyDirty = true;
            QueueCollider(*c);
            continue;
        }
        if (!c->object || !c->inWorld) continue;  // solids are the body's business
        if (InputsChanged(*c)) {
            c->shapeDirty = true;
            QueueCollider(*c);
            continue;
        }
        const Transform& ct = c->comp->transform();
        const int layer = c->comp->gameObject().layer();
        if (layer != c->layer) {
            const int from = c->layer;
            c->layer = layer;
            if (!c->trigger && !RelayerInPlace(c->object, from, layer)) {
                m_world->removeCollisionObject(c->object);
                m_world->addCollisionObject(c->object, static_cast<int>(1u << layer),
                                            static_cast<int>(m_layerMasks[layer]));
            }
            c->Bump();
        }
        if (c->trigger && c->body) {
            if (ChainVersionBelow(ct, &c->body->comp->transform()) != c->chain) {
                c->shapeDirty = true;
                QueueCollider(*c);
            }
            continue;
        }
        const std::uint32_t chain = ChainVersion(ct);
        if (chain == c->chain) continue;
        if (ShapeFactory::ClampScale(ct.lossyScale()) != c->scale) {
            c->shapeDirty = true;
            QueueCollider(*c);
            continue;
        }
        c->chain = chain;
        const btTransform pose = ObjectPose(ct) * c->inBody;
        c->object->setWorldTransform(pose);
        c->object->setInterpolationWorldTransform(pose);
        if (!c->trigger) m_world->updateSingleAabb(c->object);
        c->Bump();
    }
    for (JointRecord* j : m_joints) {
        if (!j->comp || j->broken) continue;
        FixedJoint& jc = *j->comp;
        if (!j->inWorld) continue;
        if (!(jc.connectedBody.handle() == j->connected) || jc.enableCollision == j->collisionDisabled) {
            // Re-made with the new settings, from the bodies' current placement.
            UnbuildJoint(*j, true);
            QueueJoint(*j);
            continue;
        }
        const bool measured = std::isfinite(jc.breakForce) || std::isfinite(jc.breakTorque);
        if (measured != j->measured) {
            j->measured = measured;
            j->constraint->setJointFeedback(measured ? &j->feedback : nullptr);
            j->constraint->enableFeedback(measured);
            j->feedback.m_appliedForceBodyA.setZero();
            j->feedback.m_appliedTorqueBodyA.setZero();
        }
    }
}

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    const float longest = m_settings.maxSubstep > 0.0f ? m_settings.maxSubstep : dt;
    const int substeps = std::clamp(static_cast<int>(std::ceil(dt / longest - 1e-4f)), 1, 64);
    const float h = dt / static_cast<float>(substeps);
    m_stepDt = h;
    m_fixedDt = dt;
    Flush(true);
    if (const int from = std::max(1, m_settings.stepThreadsFrom);
        m_settings.stepThreads != 0 && !m_dispatcher->pool && static_cast<int>(m_bodies.size()) >= from) {
        // A world this large shares its step with the worker threads from now on (each part decides
        // per step whether there is enough work).
        m_dispatcher->pool = &Workers();
        m_dispatcher->parallelFrom = 4 * from;
        m_world->pool = &Workers();
        m_world->parallelFrom = 2 * from;
        m_world->makeSolver = [warm = m_settings.jointWarmStart] {
            return std::make_unique<ContactsFirstSolver>(warm);
        };
    }
    m_triggerList.clear();
    for (ColliderRecord* c : m_colliders)
        if ((c->trigger && c->object && c->inWorld) || !c->inside.empty()) m_triggerList.push_back(c);
    m_triggerCount = static_cast<int>(m_triggerList.size());
    m_stepping = true;
    for (int s = 0; s < substeps; ++s) {
        // With every body asleep and no trigger looking, a Bullet step would change nothing.
        if (!BeforeSubstep(h) && m_triggerCount == 0) continue;
        m_world->stepSimulation(h, 0, h);
        for (ProxyInfo* p : m_freshShapes) p->freshShape = false;
        m_freshShapes.clear();
        AfterSubstep(h);
        CheckJoints();
        m_contacts.Sweep(*m_dispatcher, m_dispatcher->pool, m_dispatcher->parallelFrom);
        RestPass(h);
    }
    for (BodyRecord* b : m_bodies)
        if (b->hasForce) {
            b->force = b->torque = Vec3(0.0f);
            b->hasForce = false;
        }
    WriteBack();
    m_stepping = false;
    if (m_contacts.HasMessages()) {
        m_delivering = true;
        m_contacts.Deliver();
        m_delivering = false;
    }
    Flush(false);
}

WorkerPool& PhysicsWorld::Workers() {
    if (!m_pool) {
        const int asked = m_settings.stepThreads != 0 ? m_settings.stepThreads : m_settings.triggerThreads;
        m_pool = std::make_unique<WorkerPool>(asked < 0 ? WorkerPool::SuggestedThreads() : asked);
    }
    return *m_pool;
}

bool PhysicsWorld::BeforeSubstep(float) {
    bool anyAwake = false;
    for (BodyRecord* b : m_bodies) {
        if (!b->inWorld || b->faulted) continue;
        btRigidBody* body = b->body;
        // Whatever woke a resting body (a push, a move, a neighbour leaving) makes it simulated again.
        if (b->resting && body->isActive()) Unrest(*b);
        if (b->unsearched) {
            // Added in a large batch without looking for its neighbours: it looks now, once (Bullet's
            // own update of its bounds in this step then finds them as they are).
            b->unsearched = false;
            m_world->updateSingleAabb(body);
        }
        if (b->hasForce && !b->kinematic) {
            body->applyCentralForce(ToBt(b->force));
            body->applyTorque(ToBt(b->torque));
        }
        if (body->isActive()) {
            anyAwake = true;
            b->preVelocity = ToVec(body->getLinearVelocity());
            b->preSpin = ToVec(body->getAngularVelocity());
            Snapshot(*b, body->getWorldTransform(), false);
        } else {
            b->preVelocity = b->preSpin = Vec3(0.0f);
        }
        for (ColliderRecord* c : b->triggers)
            if (c->object && c->inWorld) {
                const btTransform pose = body->getWorldTransform() * c->inBody;
                c->object->setWorldTransform(pose);
                c->object->setInterpolationWorldTransform(pose);
            }
    }
    return anyAwake;
}

void PhysicsWorld::AfterSubstep(float) {
    const float maxV = m_settings.maxLinearSpeed, maxW = m_settings.maxAngularSpeed;
    for (BodyRecord* b : m_bodies) {
        if (!b->inWorld || b->faulted || b->kinematic) continue;
        btRigidBody* body = b->body;
        if (!body->isActive()) continue;
        const btVector3& p = body->getWorldTransform().getOrigin();
        if (body->getActivationState() == DISABLE_SIMULATION || !FiniteBt(p) || !FiniteBt(body->getLinearVelocity()) ||
            !FiniteBt(body->getAngularVelocity())) {
            Fault(*b, "its state is no longer finite");
            continue;
        }
        if (p.y() < m_settings.killPlaneY) {
            Fault(*b, "it fell below the kill plane");
            continue;
        }
        if (std::fabs(p.x()) > m_settings.worldHalfExtent || std::fabs(p.z()) > m_settings.worldHalfExtent) {
            Fault(*b, "it flew past the world's edge");
            continue;
        }
        const btVector3 v = body->getLinearVelocity();
        const float speed = v.length();
        if (speed > maxV) body->setLinearVelocity(v * (maxV / speed));
        const btVector3 w = body->getAngularVelocity();
        const float spin = w.length();
        if (spin > maxW) body->setAngularVelocity(w * (maxW / spin));
    }
}

void PhysicsWorld::Rest(BodyRecord& b) {
    btRigidBody* body = b.body;
    b.resting = true;
    ++m_restingCount;
    // Mass zero makes it a fixed object to Bullet: it joins no island, is not integrated, and its pairs
    // with other still things skip the narrow phase.
    body->setMassProps(0.0f, btVector3(0, 0, 0));
    body->updateInertiaTensor();
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Unrest(BodyRecord& first) {
    if (!first.resting) return;
    // Welded bodies wake together, as an island of Bullet's would.
    thread_local std::vector<BodyRecord*> wake;
    wake.clear();
    wake.push_back(&first);
    while (!wake.empty()) {
        BodyRecord& b = *wake.back();
        wake.pop_back();
        if (!b.resting) continue;
        b.resting = false;
        --m_restingCount;
        b.stillTime = b.wedgedTime = 0.0f;
        btRigidBody* body = b.body;
        body->setMassProps(b.mass, ToBt(b.inertia * b.mass));
        body->updateInertiaTensor();
        if (b.useGravity) body->setGravity(ToBt(m_gravity));
        body->activate(true);
        for (const JointRecord* j : b.joints) {
            BodyRecord* o = j->a == &b ? j->b : j->a;
            if (j->inWorld && o && o->resting) wake.push_back(o);
        }
    }
}

// Contacts deeper than this keep a body from resting while Bullet may still be pushing it out: until
// the overlap has kept its depth and the body its place (within the tolerance) for a rest delay, or the
// body has held still for this many rest delays. An overlap that keeps its depth is wedged (welds and
// neighbours holding a piece in place, a heavy structure pressing it into the ground), and waiting on
// it would keep a settled pile simulated for good.
constexpr float kRestDepth = 0.005f;
constexpr float kDepthTolerance = 0.002f;
constexpr float kDeepPatience = 4.0f;

// Rest passes in each window of a body's recent way (see Travelling).
constexpr std::uint32_t kWayWindow = 4;
// Share of the wake speed a body must have averaged over its recent way to count as travelling.
constexpr float kTravelShare = 0.5f;

// Whether a simulated body has lately got anywhere at about the wake speed, judged by where it was 4 to
// 8 rest passes ago. A piece wedged in a pile, or trembling between a weld and a contact, is given a
// speed by the solver every step that takes it nowhere: it neither hits its resting neighbours awake
// nor counts as fast. A body woken or made since the last pass has no way yet: `unknown` tells.
static bool Travelling(const BodyRecord& b, std::uint32_t stamp, float h, float wakeSpeed, bool unknown) {
    const std::uint32_t span = stamp - b.pastStamp;
    if (span == 0 || span > 2 * kWayWindow + 1) return unknown;
    return PointMove(b.pastAnchor, b.body->getWorldTransform(), b.snapRadius) >
           kTravelShare * wakeSpeed * h * static_cast<float>(span);
}

// Whether a simulated body is getting anywhere: travelling, or it left the place where it had held
// still in the last rest pass (a slow creep that travels too slowly to tell). One just woken is not yet.
static bool Moving(const BodyRecord& b, std::uint32_t stamp, float h, float wakeSpeed) {
    return stamp - b.leftStamp <= 1 || Travelling(b, stamp, h, wakeSpeed, false);
}

// Brings a simulated body's recent way up to this rest pass.
static void AdvanceWay(BodyRecord& b, std::uint32_t stamp) {
    const std::uint32_t since = stamp - b.nowStamp;
    if (since < kWayWindow) return;
    if (since > kWayWindow + 1) {
        // Not simulated for a while (resting, asleep or new): its way starts here.
        b.pastAnchor = b.body->getWorldTransform();
        b.pastStamp = stamp;
    } else {
        b.pastAnchor = b.nowAnchor;
        b.pastStamp = b.nowStamp;
    }
    b.nowAnchor = b.body->getWorldTransform();
    b.nowStamp = stamp;
}

// Not in a deep contact in this rest pass, or wedged in it for long enough that it may rest anyway.
static bool Unwedged(const BodyRecord& b, std::uint32_t stamp, float restDelay) {
    return b.deepStamp != stamp || b.wedgedTime >= restDelay || b.stillTime >= kDeepPatience * restDelay;
}

void PhysicsWorld::RestPass(float h) {
    if (!(m_settings.restDelay > 0.0f)) return;
    if (++m_restStamp == 0) m_restStamp = 1;
    const std::uint32_t stamp = m_restStamp;
    // One pass over the touching pairs of bodies. A body lying on a simulated body has a simulated
    // support: it may not rest (a fixed body pressing on a simulated one would push it into the ground),
    // and if resting it wakes. A resting body also wakes when something awake touches it moving faster
    // than the wake speed at the contact (a hit, a push, a support moving away), or a kinematic body
    // moves against it.
    const float wake2 = m_settings.restWakeSpeed * m_settings.restWakeSpeed;
    // Simulated bodies lying on one another, as (upper, lower), for resting stacks together below.
    thread_local std::vector<std::pair<BodyRecord*, BodyRecord*>> supports;
    supports.clear();
    const int n = m_dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = m_dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        // Between two things that are not simulated (resting, asleep or fixed) nothing here matters:
        // their counts and marks are read only while they are simulated. Most of a settled pile's.
        if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
        auto* i0 = static_cast<ProxyInfo*>(m->getBody0()->getUserPointer());
        auto* i1 = static_cast<ProxyInfo*>(m->getBody1()->getUserPointer());
        if (!i0 || !i1) continue;
        // Bullet pushes overlaps apart without giving the bodies speed: a body still deep in something
        // would rest there, sunk in.
        float deepest = 0.0f;
        for (int k = 0; k < points; ++k) deepest = std::min(deepest, m->getContactPoint(k).getDistance());
        for (ProxyInfo* side : {i0, i1}) {
            if (side->kind != ProxyInfo::Kind::Body) continue;
            auto* b = static_cast<BodyRecord*>(side);
            if (deepest < -kRestDepth) {
                b->overlap = b->deepStamp == stamp ? std::min(b->overlap, deepest) : deepest;
                b->deepStamp = stamp;
            }
            if (b->pointsStamp != stamp) {
                b->pointsStamp = stamp;
                b->contactPoints = 0;
            }
            b->contactPoints += points;
        }
        if (i0->kind != ProxyInfo::Kind::Body || i1->kind != ProxyInfo::Kind::Body) continue;
        auto* b0 = static_cast<BodyRecord*>(i0);
        auto* b1 = static_cast<BodyRecord*>(i1);
        auto simulated = [](const BodyRecord* b) {
            return !b->resting && !b->kinematic && b->body->isActive();
        };
        // The manifold's normal points from its second body to its first.
        const float up = m->getContactPoint(0).m_normalWorldOnB.y();
        if (up > 0.5f && simulated(b1)) {
            b0->awakeSupport = stamp;
            if (Moving(*b1, stamp, h, m_settings.restWakeSpeed)) b0->movingSupport = stamp;
        }
        if (up < -0.5f && simulated(b0)) {
            b1->awakeSupport = stamp;
            if (Moving(*b0, stamp, h, m_settings.restWakeSpeed)) b1->movingSupport = stamp;
        }
        if (up > 0.5f && simulated(b0) && simulated(b1)) supports.emplace_back(b0, b1);
        if (up < -0.5f && simulated(b0) && simulated(b1)) supports.emplace_back(b1, b0);
        if (b0->resting == b1->resting) continue;
        BodyRecord* still = b0->resting ? b0 : b1;
        BodyRecord* other = b0->resting ? b1 : b0;
        if (!other->body->isActive()) continue;
        bool wake = other->kinematic;
        // One without a way yet (a shot just fired) is judged by its speed alone.
        const bool travelling = wake || Travelling(*other, stamp, h, m_settings.restWakeSpeed, true);
        const btVector3 com = other->body->getWorldTransform().getOrigin();
        for (int k = 0; k < points && !wake && travelling; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            const btVector3 at = other == b0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
            const btVector3 v = ToBt(other->preVelocity) + ToBt(other->preSpin).cross(at - com);
            wake = v.length2() > wake2;
        }
        if (wake) Unrest(*still);
    }
    if (m_restingCount > 0) {
        // A contact that ended may have been its support.
        for (const auto& e : m_contacts.ended()) {
            if (e.second.a->body && e.second.a->body->resting && !e.second.a->trigger) Unrest(*e.second.a->body);
            if (e.second.b->body && e.second.b->body->resting && !e.second.b->trigger) Unrest(*e.second.b->body);
        }
        for (BodyRecord* b : m_bodies)
            if (b->resting && b->movingSupport == stamp) Unrest(*b);
    }
    // Holding still is judged by where the body is, not by its speed: a piece that trembles in place
    // (a contact and a weld fighting, a rocking corner) holds still as much as one at rest, while one
    // that creeps does not, unless it lies on something and has been slow for the creep time (below).
    // Fast bodies never count (an apex of a throw).
    const float fast2 = m_settings.restWakeSpeed * m_settings.restWakeSpeed;
    const float creep = m_settings.restCreepTime;
    for (BodyRecord* b : m_bodies) {
        if (b->resting || !b->inWorld || b->faulted || b->kinematic) continue;
        btRigidBody* body = b->body;
        if (!body->isActive()) {
            b->stillTime = b->slowTime = 0.0f;
            b->restAnchor = body->getWorldTransform();
            continue;
        }
        const bool fast = body->getLinearVelocity().length2() > fast2 &&
                          Travelling(*b, stamp, h, m_settings.restWakeSpeed, true);
        AdvanceWay(*b, stamp);
        if (b->deepStamp == stamp && std::fabs(b->overlap - b->overlapHeld) <= kDepthTolerance &&
            (body->getWorldTransform().getOrigin() - b->wedgedAt).length2() <= kDepthTolerance * kDepthTolerance) {
            b->wedgedTime += h;
        } else {
            b->overlapHeld = b->deepStamp == stamp ? b->overlap : 0.0f;
            b->wedgedAt = body->getWorldTransform().getOrigin();
            b->wedgedTime = 0.0f;
        }
        if (b->nested) continue;
        const btTransform& pose = body->getWorldTransform();
        if (fast) {
            b->stillTime = b->slowTime = 0.0f;
            b->restAnchor = pose;
            b->leftStamp = stamp;
            continue;
        }
        b->slowTime += h;
        if (PointMove(b->restAnchor, pose, b->snapRadius) > m_settings.restDistance) {
            b->restAnchor = pose;
            b->leftStamp = stamp;
            // A body lying on something that has stayed slow long enough creeps or rocks in place (a
            // weld and a contact fighting, a piece nudged by its simulated neighbours): it holds still
            // for resting, or a few such pieces keep a whole settled pile simulated, each waiting on
            // the others. A free or hanging body must still hold its place.
            const bool creeping = creep > 0.0f && b->slowTime >= creep && b->pointsStamp == stamp &&
                                  b->contactPoints >= 3;
            if (!creeping) {
                b->stillTime = 0.0f;
                continue;
            }
        }
        b->stillTime += h;
    }
    // Welded bodies rest together: a welded body rests only with the whole group it is welded into
    // (through any number of welds), once every body of the group holds still, as an island of welds
    // would fall asleep. Resting part of a structure would hang the rest of it on fixed blocks.
    auto stillEnough = [&](const BodyRecord* o) {
        if (o->resting) return true;
        if (!o->inWorld || o->faulted || o->nested) return false;
        if (!o->body->isActive()) return true;
        return o->stillTime >= m_settings.restDelay && o->awakeSupport != stamp &&
               Unwedged(*o, stamp, m_settings.restDelay);
    };
    thread_local std::vector<BodyRecord*> group, open;
    for (BodyRecord* b : m_bodies) {
        if (b->resting || b->stillTime < m_settings.restDelay || b->awakeSupport == stamp ||
            !Unwedged(*b, stamp, m_settings.restDelay) ||
            !b->inWorld || b->faulted || b->kinematic || b->nested || !b->body->isActive())
            continue;
        if (b->joints.empty()) {
            // Fewer than three contact points: balanced on a corner or an edge, about to tip.
            if (b->pointsStamp == stamp && b->contactPoints >= 3) Rest(*b);
            continue;
        }
        if (b->groupStamp == stamp) continue;  // its group was looked at in this pass
        group.clear();
        open.assign(1, b);
        b->groupStamp = stamp;
        bool all = true;
        while (!open.empty()) {
            BodyRecord* x = open.back();
            open.pop_back();
            group.push_back(x);
            if (all && !stillEnough(x)) all = false;
            for (const JointRecord* j : x->joints) {
                BodyRecord* o = j->a == x ? j->b : j->a;
                if (!j->inWorld || !o || o->kinematic || o->groupStamp == stamp) continue;
                o->groupStamp = stamp;
                open.push_back(o);
            }
        }
        if (all)
            for (BodyRecord* x : group)
                if (!x->resting) Rest(*x);
    }
    RestStacks(stamp, supports);
}

void PhysicsWorld::RestStacks(std::uint32_t stamp,
                              const std::vector<std::pair<BodyRecord*, BodyRecord*>>& supports) {
    // Still bodies that could not rest alone because what they lie on is simulated (a piece on a piece,
    // welded groups interlocked in a pile) rest together. A body that may not rest (moving, in a deep
    // contact, balanced on fewer than three points when not welded) keeps simulated everything that lies
    // on it, through any height of stack, and everything welded to it; what lies under it or beside it
    // may rest, since a simulated body pressing on a fixed one pushes nothing into the ground. So one
    // creeping piece in a settled pile keeps awake the few pieces above it, not the whole pile.
    if (supports.empty()) return;
    const std::size_t n = m_bodies.size();
    thread_local std::vector<unsigned char> blocked;
    thread_local std::vector<std::uint32_t> first, upper;  // bodies lying on each body, by its slot
    thread_local std::vector<BodyRecord*> open;
    blocked.assign(n, 0);
    first.assign(n + 1, 0);
    for (const auto& pair : supports) ++first[pair.second->slot + 1];
    for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
    upper.resize(supports.size());
    {
        thread_local std::vector<std::uint32_t> fill;
        fill.assign(first.begin(), first.end() - 1);
        for (const auto& [above, below] : supports)
            upper[fill[below->slot]++] = static_cast<std::uint32_t>(above->slot);
    }
    open.clear();
    for (BodyRecord* b : m_bodies) {
        if (b->resting || b->kinematic) continue;
        bool still;
        if (!b->inWorld || b->faulted || b->nested)
            still = false;
        else if (!b->body->isActive())
            still = true;
        else
            still = b->stillTime >= m_settings.restDelay && Unwedged(*b, stamp, m_settings.restDelay) &&
                    (!b->joints.empty() || (b->pointsStamp == stamp && b->contactPoints >= 3));
        if (!still) {
            blocked[b->slot] = 1;
            open.push_back(b);
        }
    }
    auto block = [&](BodyRecord* o) {
        if (blocked[o->slot]) return;
        blocked[o->slot] = 1;
        open.push_back(o);
    };
    while (!open.empty()) {
        BodyRecord* x = open.back();
        open.pop_back();
        for (std::uint32_t k = first[x->slot]; k < first[x->slot + 1]; ++k) block(m_bodies[upper[k]]);
        for (const JointRecord* j : x->joints) {
            BodyRecord* o = j->a == x ? j->b : j->a;
            if (j->inWorld && o && !o->resting && !o->kinematic) block(o);
        }
    }
    // Rest the free bodies of the stacks with what is welded to them (a group rests whole).
    for (const auto& [above, below] : supports)
        for (BodyRecord* b : {above, below}) {
            if (b->resting || blocked[b->slot]) continue;
            open.assign(1, b);
            Rest(*b);
            while (!open.empty()) {
                BodyRecord* x = open.back();
                open.pop_back();
                for (const JointRecord* j : x->joints) {
                    BodyRecord* o = j->a == x ? j->b : j->a;
                    if (!j->inWorld || !o || o->resting || o->kinematic || blocked[o->slot]) continue;
                    Rest(*o);
                    open.push_back(o);
                }
            }
        }
}

void PhysicsWorld::Fault(BodyRecord& b, const char* why) {
    Unrest(b);
    spdlog::warn("physics: body of '{}' taken out of the simulation: {}",
                 b.comp ? b.comp->gameObject().name : "?", why);
    for (JointRecord* j : std::vector<JointRecord*>(b.joints)) {
        UnbuildJoint(*j, true);
        QueueJoint(*j);
    }
    if (b.inWorld) m_world->removeRigidBody(b.body);
    b.inWorld = false;
    b.faulted = true;
    for (ColliderRecord* c : b.triggers)
        if (c->object && c->inWorld) {
            if (!c->trigger) m_world->removeCollisionObject(c->object);
            c->inWorld = false;
        }
}

void PhysicsWorld::CheckJoints() {
    for (JointRecord* j : m_joints) {
        if (!j->inWorld || !j->measured || !j->comp) continue;
        BodyRecord* a = j->a;
        BodyRecord* b = j->b;
        // A sleeping island was not solved: its feedback is from before it slept.
        if (!a->body->isActive() && !(b && b->body->isActive())) continue;
        const btVector3& f = j->feedback.m_appliedForceBodyA;
        const btVector3& t = j->feedback.m_appliedTorqueBodyA;
        // Bullet reports the torque about A's centre of mass; the weld carries it about the weld point.
        const btVector3 r = a->body->getWorldTransform().getBasis() * ToBt(j->weldInA);
        const btVector3 weldTorque = t - r.cross(f);
        FixedJoint& jc = *j->comp;
        jc.m_force = ToVec(f);
        jc.m_torque = ToVec(weldTorque);
        const float force = f.length(), torque = weldTorque.length();
        const bool overForce = force > jc.breakForce, overTorque = torque > jc.breakTorque;
        if (!overForce && !overTorque) continue;
        UnbuildJoint(*j, true);
        j->broken = true;
        jc.m_broken = true;
        m_contacts.QueueJointBreak(jc, overForce ? force : torque);
    }
}

void PhysicsWorld::SortBodies() {
    m_bodyOrderDirty = false;
    std::unordered_set<const GameObject*> owners;
    for (BodyRecord* b : m_bodies)
        if (b->comp && b->inWorld) owners.insert(&b->comp->gameObject());
    m_nested.clear();
    for (BodyRecord* b : m_bodies) {
        b->nested = false;
        if (!b->comp) continue;
        for (const Transform* p = b->comp->transform().parent(); p; p = p->parent())
            if (owners.count(&p->gameObject())) {
                b->nested = true;
                break;
            }
        if (b->nested) m_nested.push_back(b);
    }
    std::stable_sort(m_nested.begin(), m_nested.end(),
                     [](const BodyRecord* x, const BodyRecord* y) { return x->depth < y->depth; });
}

void PhysicsWorld::WriteBack() {
    if (m_bodyOrderDirty) SortBodies();
    auto write = [](BodyRecord& b) {
        const btTransform pose = b.body->getWorldTransform() * b.offset.inverse();
        const Vec3 p = ToVec(pose.getOrigin());
        const Quat q = ToQuat(pose.getRotation());
        if (IsFinite(p) && IsFinite(q)) b.comp->transform().SetWorldFromSystem(p, q);
    };
    for (BodyRecord* b : m_bodies)
        if (b->comp && b->inWorld && !b->faulted && !b->kinematic && !b->nested && b->body->isActive()) write(*b);
    // Bodies below other bodies: parents first, every step (a moving parent carries them along).
    for (BodyRecord* b : m_nested)
        if (b->comp && b->inWorld && !b->faulted && !b->kinematic) {
            write(*b);
            b->chain = ChainVersion(b->comp->transform());
        }
}

// ---- ray casts ------------------------------------------------------------------------------------

namespace {

class RayCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask)
        : ClosestRayResultCallback(from, to), m_mask(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* info = static_cast<ProxyInfo*>(o->getUserPointer());
        return info && info->kind != ProxyInfo::Kind::Trigger;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRecord* c = PhysicsWorld::ColliderOf(r.m_collisionObject, child);
        if (!c || !c->comp || c->trigger) return m_closestHitFraction;
        const int layer = c->comp->gameObject().layer();
        if (layer == PhysicsSystem::kIgnoreRaycastLayer || !(m_mask & (1u << layer))) return m_closestHitFraction;
        hit = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    ColliderRecord* hit = nullptr;

private:
    std::uint32_t m_mask;
};

}  // namespace

bool PhysicsWorld::Bounds(const Collider& collider, Vec3& lo, Vec3& hi) {
    Flush(false);
    const ColliderRecord* c = collider.m_record;
    if (!c || c->trigger) return false;
    const btCollisionObject* o = c->body ? (c->body->inWorld && !c->body->faulted ? c->body->body : nullptr)
                                         : (c->inWorld ? c->object : nullptr);
    const btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
    if (!proxy) return false;
    lo = ToVec(proxy->m_aabbMin);
    hi = ToVec(proxy->m_aabbMax);
    return true;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, std::uint32_t layerMask) {
    hit = RaycastHit{};
    const float len = glm::length(direction);
    if (!IsFinite(origin) || !IsFinite(direction) || !(len > 1e-12f) || std::isnan(maxDistance) || maxDistance <= 0.0f) {
        spdlog::debug("physics: ray cast refused: bad origin, direction or length");
        return false;
    }
    Flush(false);
    const float reach = std::min(maxDistance, 1e5f);
    const Vec3 dir = direction / len;
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    RayCallback first(from, to, layerMask);
    std::optional<RayCallback> exact;
    m_world->rayTest(from, to, first);
    const RayCallback* found = &first;
    if (first.hasHit() && first.m_collisionObject && first.m_collisionObject->getBroadphaseHandle()) {
        // Bullet's default ray test against convex shapes is approximate: over a long ray it can report
        // a hit kilometres down the ray from the shape it met (a charge placed at the aim point then
        // lands far outside the world). A hit outside the box of the object it names is cast again
        // with the GJK test, which finds where the ray meets the shape.
        const btBroadphaseProxy* proxy = first.m_collisionObject->getBroadphaseHandle();
        const btVector3 slack(0.05f, 0.05f, 0.05f);
        const btVector3& p = first.m_hitPointWorld;
        const btVector3 lo = proxy->m_aabbMin - slack, hi = proxy->m_aabbMax + slack;
        if (p.x() < lo.x() || p.y() < lo.y() || p.z() < lo.z() || p.x() > hi.x() || p.y() > hi.y() || p.z() > hi.z()) {
            exact.emplace(from, to, layerMask);
            exact->m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            m_world->rayTest(from, to, *exact);
            found = &*exact;
        }
    }
    const RayCallback& cb = *found;
    if (!cb.hasHit() || !cb.hit) return false;
    hit.point = ToVec(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToVec(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * reach;
    hit.collider = cb.hit->comp;
    hit.rigidbody = cb.hit->body && !cb.hit->trigger ? cb.hit->body->comp : nullptr;
    hit.gameObject = &cb.hit->comp->gameObject();
    return true;
}

}  // namespace eng
