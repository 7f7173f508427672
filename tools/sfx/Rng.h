#pragma once

#include <cmath>
#include <cstdint>

namespace sfx {

/// Small deterministic generator (splitmix64): the same seed gives the same sound on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// Uniform in [0, 1).
    float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
    /// Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    /// Uniform in [-1, 1): white noise.
    float Bipolar() { return 2.0f * Uniform() - 1.0f; }
    /// Exponentially distributed with the given mean (waiting times of random events).
    float Exponential(float mean) { return -mean * std::log(1.0f - Uniform()); }

private:
    std::uint64_t m_state;
};

}  // namespace sfx
