/*
 * Reduces the simulated bodies to one number by feeding their state, field by field, through a
 * running byte hash. PhysicsWorld::StateHash walks m_bodies and hands floats and integers to a
 * StateHasher, where both end up in Bytes. Each byte alters the state that the next one is mixed
 * into, so the order of fields and bodies is part of the result.
 */
#include "platform/physics/StateHash.h"

#include <cstdio>
#include <cstring>

#include "platform/physics/PhysicsWorld.h"

namespace eng {

void StateHasher::Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        m_h ^= p[i];
        m_h *= 1099511628211ull;
    }
}

void StateHasher::Float(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and +0 are the same state
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    U32(bits);
}

std::uint64_t PhysicsWorld::StateHash() const {
    StateHasher h;
    std::uint32_t count = 0;
    // Uses the same three conditions as the loop below, so the count equals the number of bodies
    // hashed.
    for (const BodyRecord* b : m_bodies) count += (b->comp && b->inWorld && b->body) ? 1u : 0u;
    h.U32(count);
    auto vec = [&h](const btVector3& v) {
        h.Float(static_cast<float>(v.x()));
        h.Float(static_cast<float>(v.y()));
        h.Float(static_cast<float>(v.z()));
    };
    for (const BodyRecord* b : m_bodies) {
        if (!b->comp || !b->inWorld || !b->body) continue;
        const btTransform& t = b->body->getWorldTransform();
        vec(t.getOrigin());
        const btQuaternion q = t.getRotation();
        h.Float(static_cast<float>(q.x()));
        h.Float(static_cast<float>(q.y()));
        h.Float(static_cast<float>(q.z()));
        h.Float(static_cast<float>(q.w()));
        vec(b->body->getLinearVelocity());
        vec(b->body->getAngularVelocity());
        h.U32(b->body->isActive() ? 1u : 0u);
    }
    return h.value();
}

std::uint64_t PhysicsStateHash(const PhysicsSystem& physics) {
    return const_cast<PhysicsSystem&>(physics).impl().StateHash();
}

std::string HashHex(std::uint64_t h) {
    // Sixteen digits plus the terminating zero; 255 gives 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace eng
