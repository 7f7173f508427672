// PhysicsWorld: building the Bullet side of bodies, static and trigger colliders and joints, and
// keeping their settings and placement in step with the components.

#include <algorithm>
#include <cmath>

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>
#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeFactory.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/TransformChain.h"

namespace eng {

namespace {

// Each step depends on the value before it, so order counts: box then sphere gives another result
// than sphere then box. The arithmetic is unsigned, so overflow simply wraps.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) { return (h ^ v) * 16777619u; }

}  // namespace

// Position and rotation are checked apart from each other, so an object with a NaN position still
// keeps a good rotation. The length test also catches a zero quaternion, which is finite but
// stands for no rotation.
btTransform PhysicsWorld::ObjectPose(const Transform& t) const {
    Quat q = t.rotation();
    Vec3 p = t.position();
    if (!IsFinite(q) || glm::length(q) < 0.5f || !IsFinite(p)) {
        spdlog::debug("physics: '{}' has a non-finite placement; the origin is used", t.gameObject().name);
        if (!IsFinite(q) || glm::length(q) < 0.5f) q = QuatIdentity();
        if (!IsFinite(p)) p = Vec3(0.0f);
    }
    return ToBt(p, q);
}

// Records what a collider's shape was built from, to notice changes cheaply later.
static void RememberInputs(ColliderRecord& c, Vec3 scale) {
    const Collider& col = *c.comp;
    c.shapeKind = col.kind();
    c.center = col.center;
    c.isTrigger = col.isTrigger;
    c.scale = scale;
    c.layer = col.gameObject().layer();
    switch (col.kind()) {
        case Collider::Kind::Box: c.size = static_cast<const BoxCollider&>(col).size; break;
        case Collider::Kind::Sphere: c.radius = static_cast<const SphereCollider&>(col).radius; break;
        case Collider::Kind::Convex: {
            const auto& pts = static_cast<const ConvexCollider&>(col).points;
            // The address and the count stand in for a copy of the points. The vector may
            // reallocate after this, so pointsData is a value to compare, not memory to read.
            c.pointsData = pts.data();
            c.pointsCount = pts.size();
            break;
        }
    }
}

// Works in two halves. First every solid collider yields a leaf shape and a pose, and the root
// shape is chosen: the empty shape, a lone leaf or a compound. Then the results go into the
// records and the Bullet body, and the old shapes are freed last. The same path serves the first
// build and later rebuilds; b.body tells them apart.
void PhysicsWorld::BuildBody(BodyRecord& b) {
    b.shapeDirty = false;
    Rigidbody& rb = *b.comp;
    const Transform& t = rb.transform();
    const btTransform objPose = ObjectPose(t);
    const btTransform objInv = objPose.inverse();
    struct Part {
        ColliderRecord* c;
        LeafShape leaf;
        btTransform pose;  // shape frame in the body object's frame
    };
    std::vector<Part> parts;
    // Counts the colliders before any of them fails. With two solids of which one fails, parts
    // holds one entry but single stays false, so that leaf, which was not built to stand alone,
    // goes into a compound.
    const bool single = b.solids.size() == 1;
    for (ColliderRecord* c : b.solids) {
        const Transform& ct = c->comp->transform();
        const Vec3 scale = ShapeFactory::ClampScale(ct.lossyScale());
        // A piece shrinking away is remade at every step of its scale: no faces for those shapes.
        const bool rescaled = c->shape && c->scale != scale;
        // Must follow the comparison above, because it overwrites c->scale with the new value.
        RememberInputs(*c, scale);
        c->chain = ChainVersionBelow(ct, &t);
        c->shapeDirty = false;
        Part part{c, {}, {}};
        std::string error;
        if (!ShapeFactory::Build(*c->comp, scale, single, part.leaf, error, !rescaled)) {
            // The failed flag limits the warning to the first failure in a row; a successful build
            // clears it, so a later failure is reported again.
            if (!c->failed) spdlog::warn("physics: collider on '{}' ignored: {}", c->comp->gameObject().name, error);
            c->failed = true;
            continue;
        }
        c->failed = false;
        // A btTransform holds rotation and translation but no scale, so scale enters by hand: a
        // centre of (0, 1, 0) under a scale of (1, 2, 1) becomes (0, 2, 0). Read from the right,
        // the product below goes from shape frame to leaf, then to the collider's object, then to
        // the body's object.
        const btTransform rel = objInv * ObjectPose(ct);
        part.pose = rel * btTransform(btQuaternion::getIdentity(), ToBt(c->comp->center * scale)) * part.leaf.shapeInLeaf;
        parts.push_back(part);
    }
    const float mass = ClampedMass(rb.mass);
    btCollisionShape* root = nullptr;
    btCompoundShape* compound = nullptr;
    btTransform offset = btTransform::getIdentity();
    Vec3 inertia(0.1f);  // per unit mass: a half-metre ball, for a body without colliders
    std::uint32_t signature = 2166136261u;
    if (parts.empty()) {
        root = m_emptyShape.get();
        signature = Mix(signature, EMPTY_SHAPE_PROXYTYPE);
    } else if (single && parts.size() == 1) {
        // A lone leaf needs no compound: the body frame is placed right on the leaf's frame. Just
        // the diagonal of the inertia is read, so this relies on the leaf's frame lying along its
        // principal axes.
        root = parts[0].leaf.shape;
        offset = parts[0].pose;
        const glm::mat3& I = parts[0].leaf.props.inertia;
        inertia = Vec3(I[0][0], I[1][1], I[2][2]);
        signature = Mix(signature, static_cast<std::uint32_t>(root->getShapeType()));
    } else {
        std::vector<MassProperties> props;
        std::vector<float> weights;
        float volume = 0.0f;
        for (const Part& p : parts) {
            const btQuaternion q = p.pose.getRotation();
            props.push_back(p.leaf.props.Transformed(ToQuat(q), ToVec(p.pose.getOrigin())));
            volume += p.leaf.props.volume;
        }
        // Mass is shared out by volume: 10 units over volumes 1 and 3 give 2.5 and 7.5. When the
        // total volume is zero the parts get equal shares instead, which avoids dividing by zero.
        for (const Part& p : parts)
            weights.push_back(volume > 0.0f ? mass * p.leaf.props.volume / volume : mass / parts.size());
        const CombinedMass combined = CombineMasses(props, weights);
        Quat axes;
        Vec3 moments;
        // Bullet keeps a body's local inertia as three diagonal values, so the body frame must sit
        // at the centre of mass and be turned to the principal axes. offset carries that frame
        // relative to the object.
        PrincipalAxes(combined.inertia, axes, moments);
        offset = ToBt(combined.centre, axes);
        // Kept per unit of mass, so a later mass change just multiplies it and needs no new shape
        // (see ApplySettings). The division needs a mass above zero.
        inertia = moments / mass;
        compound = new btCompoundShape(true, static_cast<int>(parts.size()));
        const btTransform offInv = offset.inverse();
        signature = Mix(signature, COMPOUND_SHAPE_PROXYTYPE);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Children were posed relative to the object; offInv expresses them relative to the
            // centre of mass, which is the compound's origin.
            compound->addChildShape(offInv * parts[i].pose, parts[i].leaf.shape);
            // The signature covers shape types and their order, not sizes. Resizing a box leaves
            // it equal, while replacing the box with a sphere changes it.
            signature = Mix(signature, static_cast<std::uint32_t>(parts[i].leaf.shape->getShapeType()));
        }
        root = compound;
    }
    // Bullet reads a zero inertia component as an infinite one and would refuse to turn the body
    // about that axis, so each component gets a small floor.
    inertia = glm::max(inertia, Vec3(1e-6f));
    // Swap the leaves in: the colliders own them.
    for (ColliderRecord* c : b.solids) {
        c->childIndex = -1;
        c->inBody = btTransform::getIdentity();
    }
    // Old leaves are collected here but not yet deleted: the old compound and the live Bullet body
    // still point at them until the new root is set.
    std::vector<btCollisionShape*> oldLeaves;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        ColliderRecord* c = parts[i].c;
        if (c->shape) oldLeaves.push_back(c->shape);
        c->shape = parts[i].leaf.shape;
        // The index is the leaf's place in parts, which is both its child number in the compound
        // and, after the reordering below, its place in b.solids. Without a compound it is -1.
        c->childIndex = compound ? static_cast<int>(i) : -1;
        c->inBody = offset.inverse() * parts[i].pose;
    }
    // Keep the solids list in child order (failed colliders at the end, outside the shape).
    std::vector<ColliderRecord*> ordered;
    for (const Part& p : parts) ordered.push_back(p.c);
    for (ColliderRecord* c : b.solids)
        if (std::find(ordered.begin(), ordered.end(), c) == ordered.end()) {
            // A collider that failed this time also gives up the shape of its last good build, so
            // it holds no leaf that the body does not use.
            if (c->shape) oldLeaves.push_back(c->shape);
            c->shape = nullptr;
            ordered.push_back(c);
        }
    b.solids = ordered;

    btCompoundShape* oldCompound = b.compound;
    const bool structureChanged = b.body && signature != b.signature;
    b.root = root;
    b.compound = compound;
    b.signature = signature;
    b.offset = offset;
    b.inertia = inertia;
    b.mass = mass;
    btVector3 aabbMin, aabbMax;
    root->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
    const float radius = std::max(0.01f, root->getAngularMotionDisc());
    b.snapRadius = radius;
    // The tolerance shrinks with small bodies: a radius of 0.1 gives 0.0002, and from a radius of
    // 0.5 upwards it stays at 0.001.
    b.snapTolerance = std::min(1e-3f, 0.002f * radius);
    b.chain = ChainVersion(t);
    b.layer = rb.gameObject().layer();
    b.depth = Depth(t);
    // CreateBody reads root, offset, inertia, mass and layer from the record, so those fields must
    // be filled in before this point.
    if (!b.body) {
        CreateBody(b);
    } else {
        b.body->setCollisionShape(root);
        // Cached pairs hold collision algorithms picked for the old shape types. When the types
        // change these must be dropped so that new ones are chosen; with the same types they can
        // stay, and the shape is just marked as rebuilt.
        if (structureChanged)
            m_broadphase->getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), m_dispatcher.get());
        else
            MarkFresh(b);
        // Forced, because the inertia may differ although no field of the component has changed.
        ApplySettings(b, true);
        // The new offset may put the centre of mass elsewhere in the object, so the body is placed
        // anew from the object's pose; otherwise the object would appear to jump.
        const btTransform pose = objPose * offset;
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
        m_world->updateSingleAabb(b.body);
        Snapshot(b, pose, true);
    }
    // Colliders that can sit in a small fast piece get continuous collision detection.
    if (!parts.empty()) {
        // Sizes come from the thinnest side of the bounds: at 0.1 the sweep starts once a step
        // moves the body more than 0.05, using a sphere of radius 0.04. The floor keeps flat
        // shapes from getting a threshold of zero, which turns the sweep off.
        const btVector3 ext = aabbMax - aabbMin;
        const float thin = std::max(0.002f, std::min({ext.x(), ext.y(), ext.z()}));
        b.body->setCcdMotionThreshold(0.5f * thin);
        b.body->setCcdSweptSphereRadius(0.4f * thin);
    } else {
        b.body->setCcdMotionThreshold(0.0f);
    }
    // Triggers riding on the body are placed relative to its centre of mass, which may have moved.
    for (ColliderRecord* c : b.triggers) {
        c->shapeDirty = true;
        QueueCollider(*c);
    }
    // By now the body uses the new root, so nothing in it refers to the old shapes. The compound
    // goes before the leaves it lists.
    delete oldCompound;
    for (btCollisionShape* s : oldLeaves) delete s;
    b.shapeMass.volume = 0.0f;
    for (const Part& p : parts) b.shapeMass.volume += p.leaf.props.volume;
}

void PhysicsWorld::CreateBody(BodyRecord& b) {
    Rigidbody& rb = *b.comp;
    const btTransform pose = ObjectPose(rb.transform()) * b.offset;
    // The record's inertia is per unit of mass, while Bullet wants the full value, hence the
    // product.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.root, ToBt(b.inertia * b.mass));
    info.m_startWorldTransform = pose;
    info.m_linearSleepingThreshold = m_settings.sleepLinearSpeed;
    info.m_angularSleepingThreshold = m_settings.sleepAngularSpeed;
    b.body = new btRigidBody(info);
    b.body->setUserPointer(static_cast<ProxyInfo*>(&b));
    b.kinematic = false;
    b.useGravity = true;
    b.drag = b.angularDrag = b.dampingStep = -1.0f;
    b.lastKinematic = pose;
    // Done before the body enters the world, because Bullet sorts bodies into static and moving
    // ones as they are added. Setting b.kinematic here also keeps ApplySettings below from taking
    // the body out and adding it again.
    if (rb.isKinematic) {
        b.kinematic = true;
        b.body->setMassProps(0.0f, btVector3(0, 0, 0));
        b.body->updateInertiaTensor();  // the world inverse inertia must be zero too, or joints give way
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    // The group is the single bit of the layer (layer 3 gives 8), and the mask holds the bits of
    // the layers it collides with.
    m_world->addRigidBody(b.body, static_cast<int>(1u << b.layer), static_cast<int>(m_layerMasks[b.layer]));
    b.inWorld = true;
    // Must come after addRigidBody, which gives a dynamic body the world's gravity; this call then
    // takes it away again if the component does not use gravity.
    ApplySettings(b, true);
    if (!b.kinematic) {
        // Velocities stored on the component while it had no Bullet body are handed over here; a
        // non-finite one is dropped. Both stored values are then cleared, for kinematic bodies
        // too, so that a later creation does not apply them again.
        if (IsFinite(rb.m_velocity)) b.body->setLinearVelocity(ToBt(rb.m_velocity));
        if (IsFinite(rb.m_angularVelocity)) b.body->setAngularVelocity(ToBt(rb.m_angularVelocity));
    }
    rb.m_velocity = rb.m_angularVelocity = Vec3(0.0f);
    b.body->activate(true);
    Snapshot(b, pose, true);
    m_bodyOrderDirty = true;
}

void PhysicsWorld::DestroyBody(BodyRecord& b) {
    if (b.resting) {
        b.resting = false;
        --m_restingCount;
    }
    // Constraints refer to the body, so they go before it. The loop runs over a copy because
    // UnbuildJoint erases each joint from b.joints.
    for (JointRecord* j : std::vector<JointRecord*>(b.joints)) UnbuildJoint(*j, true);
    if (b.body) {
        if (b.inWorld) m_world->removeRigidBody(b.body);
        delete b.body;
        b.body = nullptr;
    }
    b.inWorld = false;
    // The compound is freed after the body that used it. Its leaves belong to the collider records
    // and stay alive here.
    delete b.compound;
    b.compound = nullptr;
    b.root = nullptr;
}

// Compares the component with the values last applied and touches Bullet just where they differ;
// force pushes mass, gravity and damping regardless. Needs an existing b.body.
void PhysicsWorld::ApplySettings(BodyRecord& b, bool force) {
    Rigidbody& rb = *b.comp;
    btRigidBody* body = b.body;
    // Comes first: SetKinematic may set a new mass and flips b.useGravity so that the gravity
    // check further down runs again.
    if (rb.isKinematic != b.kinematic) SetKinematic(b, rb.isKinematic);
    const float mass = ClampedMass(rb.mass);
    // A kinematic body must keep its zero mass in Bullet, so a changed mass is passed over here;
    // SetKinematic reads the field afresh when the body becomes dynamic.
    if ((force || mass != b.mass) && !b.kinematic) {
        b.mass = mass;
        Unrest(b);
        body->setMassProps(mass, ToBt(b.inertia * mass));
        body->updateInertiaTensor();
    }
    if (force || rb.useGravity != b.useGravity) {
        b.useGravity = rb.useGravity;
        // With the flag set, Bullet leaves the body's own gravity alone when the world's gravity
        // changes or the body is added again. Without it the zero set below would be overwritten.
        int flags = body->getFlags();
        if (b.useGravity) {
            body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(ToBt(m_gravity));
        } else {
            body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        // A sleeping body would otherwise hang where it is after gravity is switched on.
        body->activate(true);
    }
    const float h = m_stepDt > 0.0f ? m_stepDt : 0.01f;
    if (force || rb.drag != b.drag || rb.angularDrag != b.angularDrag || h != b.dampingStep) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.dampingStep = h;
        // Bullet damps by v *= (1 - d)^h; choose d so that one step gives v *= 1 - drag * h.
        auto damping = [h](float drag) {
            if (!std::isfinite(drag) || drag <= 0.0f) return 0.0f;
            const float keep = std::max(0.0f, 1.0f - drag * h);
            // With drag 1 and h 0.01, keep is 0.99 and the damping is 1 - 0.99^100, about 0.634;
            // Bullet's step then multiplies the speed by 0.99 again. A drag of 1/h or more gives
            // full damping, which stops the body in one step.
            return keep <= 0.0f ? 1.0f : 1.0f - std::pow(keep, 1.0f / h);
        };
        body->setDamping(damping(rb.drag), damping(rb.angularDrag));
    }
    const int layer = rb.gameObject().layer();
    if (layer != b.layer) {
        const int from = b.layer;
        b.layer = layer;
        if (!RelayerInPlace(b.body, from, layer)) Readd(b);
    }
}

bool PhysicsWorld::RelayerInPlace(btCollisionObject* object, int from, int to) {
    // Layers that collide with the same layers (the matrix is symmetric) make and drop the same pairs:
    // the proxy takes its new group where it is. Taking it out and back in would walk the whole pair
    // cache twice, once per object, which is what a dissolving heap of debris does in one frame.
    btBroadphaseProxy* proxy = object ? object->getBroadphaseHandle() : nullptr;
    if (!proxy || from < 0 || from > 31 || to < 0 || to > 31 || m_layerMasks[from] != m_layerMasks[to]) return false;
    // Group and mask sit on the proxy, and the pairs already cached stay as they are. That is
    // valid because the equal masks tested above give the same filter answers for both layers.
    proxy->m_collisionFilterGroup = static_cast<int>(1u << to);
    proxy->m_collisionFilterMask = static_cast<int>(m_layerMasks[to]);
    return true;
}

void PhysicsWorld::SetKinematic(BodyRecord& b, bool kinematic) {
    // Bullet needs the body out of the world to change its kind; its joints go out first.
    Unrest(b);
    btRigidBody* body = b.body;
    // The constraints are taken out but not deleted, and j->inWorld stays true, so the loop after
    // addRigidBody can put the same ones back with their collision setting.
    for (JointRecord* j : b.joints)
        if (j->inWorld) m_world->removeConstraint(j->constraint);
    m_world->removeRigidBody(body);
    b.kinematic = kinematic;
    if (kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        // Speed from the simulated time must not linger, or the kinematic body would push its
        // neighbours while standing still.
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        // Teleport measures the velocity of a kinematic move from this pose, so it has to start at
        // the place where the body changed kind.
        b.lastKinematic = body->getWorldTransform();
    } else {
        body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b.mass = ClampedMass(b.comp->mass);
        body->setMassProps(b.mass, ToBt(b.inertia * b.mass));
    }
    body->updateInertiaTensor();
    m_world->addRigidBody(body, static_cast<int>(1u << b.layer), static_cast<int>(m_layerMasks[b.layer]));
    for (JointRecord* j : b.joints)
        if (j->inWorld) m_world->addConstraint(j->constraint, j->collisionDisabled);
    b.useGravity = !b.comp->useGravity;  // re-applied by the caller's gravity check
    body->activate(true);
    b.Bump();
}

void PhysicsWorld::Readd(BodyRecord& b) {
    if (!b.body || !b.inWorld) return;
    // A resting body is a fixed object to Bullet, which would add it back among the fixed ones: it would
    // never move again. It goes back in simulated.
    Unrest(b);
    // Removal drops the body's cached pairs, and adding it again makes new ones under the current
    // layer mask.
    m_world->removeRigidBody(b.body);
    m_world->addRigidBody(b.body, static_cast<int>(1u << b.layer), static_cast<int>(m_layerMasks[b.layer]));
    b.body->activate(true);
    b.Bump();
}

void PhysicsWorld::ReaddLayer(int layer) {
    for (BodyRecord* b : m_bodies)
        if (b->body && b->inWorld && b->layer == layer) Readd(*b);
    for (ColliderRecord* c : m_colliders)
        if (c->object && c->inWorld && c->layer == layer) {
            if (c->trigger) {
                // A trigger has no proxy in Bullet's world, so there is nothing to take out and
                // add again.
                c->Bump();
                continue;
            }
            m_world->removeCollisionObject(c->object);
            m_world->addCollisionObject(c->object, static_cast<int>(1u << layer), static_cast<int>(m_layerMasks[layer]));
            c->Bump();
        }
}

void PhysicsWorld::BuildLoose(ColliderRecord& c) {
    // Builds the separate collision object of a static collider or a trigger. It reuses an
    // existing object and swaps the shape, so a change need not remove the object from the world.
    c.shapeDirty = false;
    const Transform& ct = c.comp->transform();
    const Vec3 scale = ShapeFactory::ClampScale(ct.lossyScale());
    RememberInputs(c, scale);
    LeafShape leaf;
    std::string error;
    if (!ShapeFactory::Build(*c.comp, scale, false, leaf, error)) {
        if (!c.failed) spdlog::warn("physics: collider on '{}' ignored: {}", c.comp->gameObject().name, error);
        c.failed = true;
        // The object points at the shape, so it must leave the world and be deleted before the
        // shape is.
        RemoveLoose(c);
        delete c.shape;
        c.shape = nullptr;
        return;
    }
    c.failed = false;
    const btTransform local =
        btTransform(btQuaternion::getIdentity(), ToBt(c.comp->center * scale)) * leaf.shapeInLeaf;
    btTransform pose = ObjectPose(ct) * local;
    if (c.trigger && c.body) {
        const Transform& bt = c.body->comp->transform();
        c.chain = ChainVersionBelow(ct, &bt);
        // The place in the body is worked out from the components' transforms, relative to the
        // centre of mass. The pose is then taken from the Bullet body where there is one, so the
        // trigger sits where the simulated body is.
        c.inBody = (ObjectPose(bt) * c.body->offset).inverse() * pose;
        if (c.body->body) pose = c.body->body->getWorldTransform() * c.inBody;
    } else {
        c.chain = ChainVersion(ct);
        c.inBody = local;  // for a static collider: the shape in the object frame
    }
    const bool newObject = !c.object;
    const int oldType = c.shape ? c.shape->getShapeType() : -1;
    btCollisionShape* oldShape = c.shape;
    c.shape = leaf.shape;
    if (newObject) {
        c.object = new btCollisionObject();
        c.object->setUserPointer(static_cast<ProxyInfo*>(&c));
    }
    const ProxyInfo::Kind kind = c.trigger ? ProxyInfo::Kind::Trigger : ProxyInfo::Kind::Static;
    if (c.kind != kind) ++m_cells.generation;  // the walk passes over no trigger's pairs
    c.kind = kind;
    c.object->setCollisionShape(c.shape);
    c.object->setWorldTransform(pose);
    c.object->setInterpolationWorldTransform(pose);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    // Triggers stay awake so they see sleeping bodies and static colliders; statics sleep.
    c.object->forceActivationState(c.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    if (c.trigger) {
        // Triggers stay out of Bullet's world: they find what they overlap themselves (QueryTriggers), so
        // a thousand explosion fields neither fill the broadphase nor meet one another in it.
        c.inWorld = true;
    } else if (!c.inWorld) {
        m_world->addCollisionObject(c.object, static_cast<int>(1u << c.layer), static_cast<int>(m_layerMasks[c.layer]));
        c.inWorld = true;
    } else {
        // Same rule as for bodies: pairs made for another shape type must be dropped, while a
        // shape of the same type just counts as rebuilt.
        if (oldType != c.shape->getShapeType())
            m_broadphase->getOverlappingPairCache()->cleanProxyFromPairs(c.object->getBroadphaseHandle(), m_dispatcher.get());
        else if (!c.trigger)
            MarkFresh(c);
        m_world->updateSingleAabb(c.object);
        // Bodies resting on a changed static collider must notice (a trigger touches nobody).
        if (!c.trigger) WakePartners({c.object});
    }
    // Freed after the object has its new shape and the pairs have been dealt with.
    delete oldShape;
    const float radius = std::max(0.01f, c.shape->getAngularMotionDisc());
    c.snapRadius = radius;
    c.Bump();
}

void PhysicsWorld::RemoveLoose(ColliderRecord& c) {
    if (!c.object) return;
    // A trigger has inWorld set without having been added to Bullet's world, so it must not be
    // removed from there. The shape stays with the record; callers that want it gone delete it
    // themselves.
    if (c.inWorld && !c.trigger) m_world->removeCollisionObject(c.object);
    c.inWorld = false;
    delete c.object;
    c.object = nullptr;
}

void PhysicsWorld::Teleport(BodyRecord& b) {
    Transform& t = b.comp->transform();
    if (!IsFinite(t.position()) || !IsFinite(t.rotation())) {
        // Refused: the object goes back to where its body is.
        spdlog::debug("physics: '{}' moved to a non-finite place; move refused", b.comp->gameObject().name);
        // The body pose is the object pose times offset, so the inverse of offset leads back to
        // the object.
        const btTransform back = b.body->getWorldTransform() * b.offset.inverse();
        t.SetWorldFromSystem(ToVec(back.getOrigin()), ToQuat(back.getRotation()));
        return;
    }
    const btTransform pose = ObjectPose(t) * b.offset;
    if (b.kinematic) {
        // Moving a kinematic body gives it the velocity of that move over the fixed step, so it pushes
        // what it meets.
        const float dt = m_fixedDt > 0.0f ? m_fixedDt : 0.01f;
        btVector3 lin, ang;
        // A move of 0.1 along x with a fixed step of 0.02 gives a speed of 5 along x. The new pose
        // becomes the start for the next move.
        btTransformUtil::calculateVelocity(b.lastKinematic, pose, dt, lin, ang);
        b.body->setLinearVelocity(lin);
        b.body->setAngularVelocity(ang);
        b.lastKinematic = pose;
    }
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->activate(true);
    // Refreshes the bounds at once, so the broadphase does not keep the body at its old place
    // until the next step.
    m_world->updateSingleAabb(b.body);
    Snapshot(b, pose, true);
}

// ---- joints ---------------------------------------------------------------------------------------

void PhysicsWorld::BuildJoint(JointRecord& j) {
    // Ends in one of three ways: it returns with no constraint while a body is not ready, marks
    // the joint broken when it cannot exist, or builds it. The bodies are welded in the poses they
    // have at this moment.
    FixedJoint& jc = *j.comp;
    if (!jc.isActiveAndEnabled()) return;
    Rigidbody* own = jc.gameObject().GetComponent<Rigidbody>();
    BodyRecord* a = own ? own->m_record : nullptr;
    if (!a || !a->body || !a->inWorld || a->faulted) return;  // waits for its body
    const Handle wanted = jc.connectedBody.handle();
    Rigidbody* other = jc.connectedBody.Get();
    // An empty handle means a weld to the world. A handle that is set but finds no object means
    // that the body is gone, and that must not turn into a weld to the world.
    if (!(wanted == Handle{}) && !other) {
        // The connected body no longer exists: the joint goes with it.
        j.broken = true;
        if (!jc.removed()) jc.scene().Destroy(&jc);
        return;
    }
    BodyRecord* b = other ? other->m_record : nullptr;
    if (other && (!b || !b->body || !b->inWorld || b->faulted)) return;  // waits for the other body
    if (b == a) {
        spdlog::warn("physics: FixedJoint on '{}' connects its body to itself; ignored", jc.gameObject().name);
        j.broken = true;
        return;
    }
    const btTransform& ta = a->body->getWorldTransform();
    btTransform frameB;
    btVector3 weld = ta.getOrigin();
    if (b) {
        // The joint frame is A's own frame, so B must see A where it is now. With A at (1, 0, 0)
        // and B at (3, 0, 0), both unrotated, frameB has its origin at (-2, 0, 0) and the weld
        // point is the midpoint, (2, 0, 0).
        const btTransform& tb = b->body->getWorldTransform();
        frameB = tb.inverse() * ta;
        weld = 0.5f * (ta.getOrigin() + tb.getOrigin());
    } else {
        frameB = ta;
    }
    // Stored in A's frame so that the point travels with A; in the example above it is (1, 0, 0).
    j.weldInA = ToVec(ta.inverse() * weld);
    j.constraint = new btFixedConstraint(*a->body, b ? *b->body : btTypedConstraint::getFixedBody(),
                                         btTransform::getIdentity(), frameB);
    // The parameter is set per axis: three linear and three angular.
    for (int axis = 0; axis < 6; ++axis) j.constraint->setParam(BT_CONSTRAINT_STOP_ERP, m_settings.jointErp, axis);
    j.warmth = JointWarmth{};
    // Bullet keeps this address, and that of the feedback below, so the record must stay in place
    // while the constraint exists.
    j.constraint->setUserConstraintPtr(&j.warmth);
    // Forces are measured just for a joint that can break; with both limits infinite no feedback
    // is attached.
    j.measured = std::isfinite(jc.breakForce) || std::isfinite(jc.breakTorque);
    if (j.measured) {
        j.constraint->setJointFeedback(&j.feedback);
        j.constraint->enableFeedback(true);
    }
    j.feedback.m_appliedForceBodyA.setZero();
    j.feedback.m_appliedTorqueBodyA.setZero();
    j.collisionDisabled = !jc.enableCollision;
    j.connected = wanted;
    m_world->addConstraint(j.constraint, j.collisionDisabled);
    j.inWorld = true;
    j.a = a;
    j.b = b;
    a->joints.push_back(&j);
    if (b) b->joints.push_back(&j);
    // The flag given to addConstraint does not take out a pair that the cache already holds, so it
    // is removed by hand.
    if (b && j.collisionDisabled)
        m_broadphase->getOverlappingPairCache()->removeOverlappingPair(a->body->getBroadphaseHandle(),
                                                                      b->body->getBroadphaseHandle(), m_dispatcher.get());
    a->body->activate(true);
    if (b) b->body->activate(true);
}

void PhysicsWorld::UnbuildJoint(JointRecord& j, bool wake) {
    if (!j.constraint) return;
    if (m_batchJoints) {
        // The bodies forget it now (their pair may collide again at once); the world's list later.
        j.constraint->getRigidBodyA().removeConstraintRef(j.constraint);
        j.constraint->getRigidBodyB().removeConstraintRef(j.constraint);
        // In a batch the constraint can outlive this record, so its pointers into the record are
        // cut now. Ownership passes to m_deadConstraints if it is still in the world's list.
        j.constraint->setJointFeedback(nullptr);
        j.constraint->setUserConstraintPtr(nullptr);
        if (j.inWorld)
            m_deadConstraints.push_back(j.constraint);
        else
            delete j.constraint;
    } else {
        if (j.inWorld) m_world->removeConstraint(j.constraint);
        delete j.constraint;
    }
    j.inWorld = false;
    j.constraint = nullptr;
    // Kept in locals because the record's links are cleared below, while waking and pairing still
    // need both bodies.
    BodyRecord* a = j.a;
    BodyRecord* b = j.b;
    if (a) std::erase(a->joints, &j);
    if (b) std::erase(b->joints, &j);
    j.a = j.b = nullptr;
    if (wake) {
        if (a && a->body) a->body->activate(true);
        if (b && b->body) b->body->activate(true);
    }
    // Must follow the removal of the constraint from both bodies: while they still refer to it,
    // the filter would refuse the pair.
    if (j.collisionDisabled) AllowPairAgain(a, b);
}

void PhysicsWorld::AllowPairAgain(BodyRecord* a, BodyRecord* b) {
    // Covers a joint welded to the world, where b is null, and bodies that are being torn down.
    if (!a || !b || !a->body || !b->body || !a->inWorld || !b->inWorld) return;
    btBroadphaseProxy* pa = a->body->getBroadphaseHandle();
    btBroadphaseProxy* pb = b->body->getBroadphaseHandle();
    if (!pa || !pb) return;
    // The broadphase only looks for new pairs when something moves; two still neighbours need the
    // pair put back by hand (the filter still decides).
    if (TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax))
        m_broadphase->getOverlappingPairCache()->addOverlappingPair(pa, pb);
}

}  // namespace eng
