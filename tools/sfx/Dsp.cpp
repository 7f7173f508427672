/*
 * Building blocks for synthesised sounds: pitch and envelope helpers, a decaying sine mixed into
 * an existing signal, and noise and echoes returned as new buffers. The filtered ones run their
 * samples through Biquad.
 */
#include "sfx/Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sfx/Biquad.h"

namespace sfx {

float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Testing t first lets a zero attack return 1 at t = 0 without dividing.
float Attack(float t, float attack) { return t >= attack ? 1.0f : std::max(t, 0.0f) / attack; }

float Saturate(float x, float drive) { return std::tanh(drive * x) / std::tanh(drive); }

void AddDampedSine(Signal& s, double start, float freq, float amp, float tau, float pan, bool wrap) {
    const int rate = s.rate();
    const long first = static_cast<long>(start * rate);
    // After 9.2 tau the decay is down to about 0.0001 (-80 dB); a tau of 0.5 gives 4.6 seconds,
    // and 30 seconds is the cap.
    const int n = static_cast<int>(std::min(9.2f * tau, 30.0f) * rate);
    const double w = 2.0 * std::numbers::pi * freq / rate;
    // A 1 ms rise keeps the onset from clicking.
    const float rise = 0.001f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float v = amp * Attack(t, rise) * std::exp(-t / tau) * static_cast<float>(std::sin(w * i));
        s.AddPanned(first + i, v, pan, wrap);
    }
}

std::vector<float> WhiteNoise(int frames, Rng& rng) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (float& v : out) v = rng.Bipolar();
    return out;
}

std::vector<float> Wobble(int frames, float hz, Rng& rng, int rate) {
    std::vector<float> out = WhiteNoise(frames, rng);
    Biquad a(Biquad::Type::LowPass, hz, 0.707f, static_cast<float>(rate));
    Biquad b(Biquad::Type::LowPass, hz, 0.707f, static_cast<float>(rate));
    // Two passes in series double the slope to 24 dB per octave, which smooths the noise further.
    for (float& v : out) v = b.Process(a.Process(v));
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    // An empty or silent curve has no peak to divide by.
    if (peak > 0.0f)
        for (float& v : out) v /= peak;
    return out;
}

Signal Echoes(const Signal& dry, const std::vector<Echo>& echoes) {
    Signal out(1, dry.frames(), dry.rate());
    for (const Echo& e : echoes) {
        // A new filter for each echo keeps one reflection's state out of the next.
        Biquad lp(Biquad::Type::LowPass, e.lowpassHz, 0.707f, static_cast<float>(dry.rate()));
        const int offset = static_cast<int>(e.delay * dry.rate());
        // The output is as long as the dry signal, so reflections running past its end are cut
        // off.
        for (int f = 0; f + offset < dry.frames(); ++f) out.At(f + offset) += e.gain * lp.Process(dry.At(f));
    }
    return out;
}

}  // namespace sfx
