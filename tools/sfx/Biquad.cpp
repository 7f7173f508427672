/*
 * Turns a filter shape, frequency, resonance and gain into the five coefficients that Process
 * applies to every sample. Set writes only coefficients, never the delay state, so a sweep can
 * call it between samples without a restart.
 */
#include "sfx/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sfx {

void Biquad::Set(Type type, float freq, float q, float rate, float gainDb) {
    // The upper limit keeps w below pi, so sin(w) and alpha stay positive; at a rate of 48000 the
    // ceiling is 21600 Hz.
    const double f = std::clamp(static_cast<double>(freq), 5.0, 0.45 * rate);
    const double w = 2.0 * std::numbers::pi * f / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(static_cast<double>(q), 0.05));
    // This is the square root of the linear gain, because the peak and shelf shapes apply it
    // twice: at +12 dB a is about 2 and the boost about 4.
    const double a = std::pow(10.0, gainDb / 40.0);
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type) {
        case Type::LowPass:
            b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
            break;
        case Type::HighPass:
            b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
            break;
        case Type::BandPass:
            b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
            break;
        case Type::Peak:
            b0 = 1 + alpha * a, b1 = -2 * cw, b2 = 1 - alpha * a, a0 = 1 + alpha / a, a1 = -2 * cw, a2 = 1 - alpha / a;
            break;
        case Type::LowShelf: {
            const double s = 2 * std::sqrt(a) * alpha;
            b0 = a * ((a + 1) - (a - 1) * cw + s), b1 = 2 * a * ((a - 1) - (a + 1) * cw),
            b2 = a * ((a + 1) - (a - 1) * cw - s), a0 = (a + 1) + (a - 1) * cw + s, a1 = -2 * ((a - 1) + (a + 1) * cw),
            a2 = (a + 1) + (a - 1) * cw - s;
            break;
        }
        // Mirrors the low shelf with the sign of cw flipped, so the gain lands above the corner
        // frequency.
        case Type::HighShelf: {
            const double s = 2 * std::sqrt(a) * alpha;
            b0 = a * ((a + 1) + (a - 1) * cw + s), b1 = -2 * a * ((a - 1) + (a + 1) * cw),
            b2 = a * ((a + 1) + (a - 1) * cw - s), a0 = (a + 1) - (a - 1) * cw + s, a1 = 2 * ((a - 1) - (a + 1) * cw),
            a2 = (a + 1) - (a - 1) * cw - s;
            break;
        }
    }
    // Dividing by a0 scales it to 1, which is why Process has no a0 term.
    m_b0 = static_cast<float>(b0 / a0);
    m_b1 = static_cast<float>(b1 / a0);
    m_b2 = static_cast<float>(b2 / a0);
    m_a1 = static_cast<float>(a1 / a0);
    m_a2 = static_cast<float>(a2 / a0);
}

}  // namespace sfx
