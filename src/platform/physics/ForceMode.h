#pragma once

namespace eng {

/// How Rigidbody::AddForce and AddExplosionForce interpret their amount.
enum class ForceMode {
    Force,          ///< newtons, applied over the next fixed step
    Acceleration,   ///< metres per second squared over the next fixed step, whatever the mass
    Impulse,        ///< newton-seconds, applied at once
    VelocityChange  ///< metres per second, applied at once, whatever the mass
};

}  // namespace eng
