#pragma once

#include <cstdint>
#include <random>

#include "platform/core/MathTypes.h"

namespace eng {

/// The world's seedable random generator. Float ranges include both ends; integer ranges exclude the
/// upper end.
class Random {
public:
    explicit Random(std::uint64_t seed = 12345) { Seed(seed); }
    void Seed(std::uint64_t seed) { m_engine.seed(seed); }

    /// Uniform in [min, max], both ends included (order of the bounds does not matter).
    float Range(float min, float max);
    /// Uniform in [min, max) for min < max; `min` when max <= min.
    int Range(int min, int max);
    /// Uniform in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }
    /// A point uniformly inside the unit sphere.
    Vec3 InsideUnitSphere();
    /// A direction uniformly on the unit sphere.
    Vec3 OnUnitSphere();

private:
    std::mt19937_64 m_engine;
};

}  // namespace eng
