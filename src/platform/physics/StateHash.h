#pragma once

// A fingerprint of the simulation: every body's pose and velocities after a step, hashed in the
// world's body order. Two runs of the same build with the same seed, settings and actions give the
// same value at every step; replays use it to prove that they reproduce what was recorded.

#include <cstdint>
#include <string>

namespace eng {

class PhysicsSystem;

/// FNV-1a over bytes, 64 bits; feed it values in a fixed order.
class StateHasher {
public:
    void Bytes(const void* data, std::size_t size);
    void Float(float f);
    void U32(std::uint32_t v) { Bytes(&v, sizeof v); }
    std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 1469598103934665603ull;
};

/// Hash of the bodies in the simulation (count, then each body's position, rotation, linear and
/// angular velocity, sleeping or not), taken as Bullet holds them.
std::uint64_t PhysicsStateHash(const PhysicsSystem& physics);

/// The hash as 16 lower-case hex digits (JSON numbers cannot carry 64 bits).
std::string HashHex(std::uint64_t h);

}  // namespace eng
