#pragma once

namespace sfx {

/// Second-order filter (the audio-EQ cookbook shapes) in transposed direct form II. Coefficients may be
/// changed while it runs (filter sweeps); the state is kept.
class Biquad {
public:
    enum class Type { LowPass, HighPass, BandPass, Peak, LowShelf, HighShelf };

    Biquad() = default;
    Biquad(Type type, float freq, float q, float rate, float gainDb = 0.0f) { Set(type, freq, q, rate, gainDb); }

    /// `freq` in Hz (clamped below Nyquist), `q` the resonance, `gainDb` for the peak and shelf shapes.
    void Set(Type type, float freq, float q, float rate, float gainDb = 0.0f);
    float Process(float x) {
        const float y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }
    void Reset() { m_z1 = m_z2 = 0.0f; }

private:
    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_z1 = 0.0f, m_z2 = 0.0f;
};

}  // namespace sfx
