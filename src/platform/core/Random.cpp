/*
 * Draws random numbers from the one engine the object holds, so the same seed and the same
 * sequence of calls repeat the results. The sphere functions build on the float Range.
 */
#include "platform/core/Random.h"

namespace eng {

float Random::Range(float min, float max) {
    // 2^24 + 1 equally likely steps from min to max, so both ends can come up.
    constexpr std::uint64_t kSteps = 1u << 24;
    const std::uint64_t k = m_engine() % (kSteps + 1);
    const double t = static_cast<double>(k) / static_cast<double>(kSteps);
    return static_cast<float>(min + (static_cast<double>(max) - min) * t);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<long long> d(min, static_cast<long long>(max) - 1);
    return static_cast<int>(d(m_engine));
}

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        // Points in the cube outside the sphere are redrawn; about 52% (pi/6) pass.
        const Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::OnUnitSphere() {
    for (;;) {
        const Vec3 p = InsideUnitSphere();
        const float l = glm::length(p);
        // Redraws near-zero vectors, whose division would be imprecise or undefined.
        if (l > 1e-4f) return p / l;
    }
}

}  // namespace eng
