/*
 * Renders a mono blast by summing five layers, saturating the sum, then adding echoes and a room
 * before the final filtering, fades and level. Each layer function returns a signal normalised to
 * a peak of 1, so the gains at the mix set the balance. One generator runs through the noise
 * layers in turn, so a different number of draws in one layer also changes the layers after it.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "sfx/Biquad.h"
#include "sfx/Dsp.h"
#include "sfx/Recipes.h"
#include "sfx/Reverb.h"

namespace sfx {

namespace {

using Type = Biquad::Type;
constexpr float kRate = static_cast<float>(Signal::kRate);
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct BlastParams {
    double seconds;
    float thumpFrom, thumpTo, thumpTau;  // Hz, Hz, s
    float bodyTau, bodyFrom, bodyTo;     // s, Hz, Hz
    float rumbleTau, rumbleHz;           // s, Hz
    int debris;                          // crackle grains
    float distanceHz;                    // final low-pass: bigger blasts are heard from further off
    float roomSize, wet;
};

// Indexed by size. Down the rows every time grows and every frequency drops, so a larger blast is
// longer, deeper and duller. A new row also needs a wider clamp in Explosion.
constexpr BlastParams kBlasts[3] = {
    {1.8, 120.0f, 48.0f, 0.11f, 0.22f, 6500.0f, 320.0f, 0.55f, 150.0f, 14, 7500.0f, 0.55f, 0.22f},
    {2.8, 95.0f, 38.0f, 0.18f, 0.40f, 5000.0f, 220.0f, 0.95f, 120.0f, 28, 5200.0f, 0.70f, 0.26f},
    {4.5, 75.0f, 29.0f, 0.30f, 0.75f, 3800.0f, 150.0f, 1.60f, 95.0f, 48, 3600.0f, 0.85f, 0.30f},
};

// The initial crack: a few milliseconds of bright noise.
Signal Crack(Rng& rng, int frames) {
    Signal s(1, frames);
    Biquad hp(Type::HighPass, 900.0f, 0.7f, kRate);
    // 30 ms is five decay times of 6 ms, so the burst has fallen to about 0.7 percent when it is
    // cut off.
    const int n = static_cast<int>(0.03f * kRate);
    for (int i = 0; i < std::min(n, frames); ++i) {
        const float t = i / kRate;
        s.At(i) = hp.Process(rng.Bipolar()) * Attack(t, 0.0005f) * std::exp(-t / 0.006f);
    }
    s.NormalizePeak(1.0f);
    return s;
}

// The pressure wave: a sine falling in pitch, with a little second harmonic for punch.
Signal Thump(const BlastParams& p, int frames) {
    Signal s(1, frames);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const float t = i / kRate;
        const float f = p.thumpTo + (p.thumpFrom - p.thumpTo) * std::exp(-t / 0.09f);
        // The pitch moves every frame, so the phase is accumulated; sin(2 pi f t) with a changing
        // f would give the wrong pitch. The small blast slides from 120 Hz to about 74 Hz in the
        // first 90 ms.
        phase += kTwoPi * f / kRate;
        const float env = Attack(t, 0.003f) * std::exp(-t / p.thumpTau);
        // The time test keeps the loop from ending during the attack, when the envelope can also
        // be tiny.
        if (env < 1e-5f && t > 0.1f) break;
        s.At(i) = env * static_cast<float>(std::sin(phase) + 0.25 * std::sin(2.0 * phase + 0.6));
    }
    s.NormalizePeak(1.0f);
    return s;
}

// The fireball: noise through a low-pass that closes as the blast dies, with a little flutter.
Signal Body(const BlastParams& p, Rng& rng, int frames) {
    Signal s(1, frames);
    Biquad lp1, lp2;
    const std::vector<float> flutter = Wobble(frames, 9.0f, rng);
    float brown = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float t = i / kRate;
        // Coefficients are refreshed only every 32 frames. Frame 0 counts, so both filters are set
        // before their first sample.
        if (i % 32 == 0) {
            const float fc = p.bodyTo + (p.bodyFrom - p.bodyTo) * std::exp(-t / (p.bodyTau * 0.9f));
            lp1.Set(Type::LowPass, fc, 0.8f, kRate);
            lp2.Set(Type::LowPass, fc * 1.3f, 0.6f, kRate);
        }
        const float white = rng.Bipolar();
        brown = 0.985f * brown + 0.15f * white;
        const float env = Attack(t, 0.006f) * std::exp(-t / p.bodyTau) * (0.8f + 0.2f * flutter[i]);
        s.At(i) = lp2.Process(lp1.Process(0.6f * white + 0.6f * brown)) * env;
    }
    s.NormalizePeak(1.0f);
    return s;
}

// The long low tail: brown noise under a low cut-off with slow, uneven swells.
Signal Rumble(const BlastParams& p, Rng& rng, int frames) {
    Signal s(1, frames);
    Biquad lp1(Type::LowPass, p.rumbleHz, 0.7f, kRate);
    Biquad lp2(Type::LowPass, p.rumbleHz * 1.5f, 0.7f, kRate);
    const std::vector<float> swell = Wobble(frames, 3.5f, rng);
    float brown = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float t = i / kRate;
        brown = 0.995f * brown + 0.1f * rng.Bipolar();
        const float env = Attack(t, 0.04f) * std::exp(-t / p.rumbleTau) * (0.65f + 0.35f * swell[i]);
        s.At(i) = lp2.Process(lp1.Process(brown)) * env;
    }
    s.NormalizePeak(1.0f);
    return s;
}

// Falling bits: short band-passed grains, thinning out over time.
Signal Debris(const BlastParams& p, Rng& rng, int frames) {
    Signal s(1, frames);
    float t0 = 0.03f;
    for (int g = 0; g < p.debris; ++g) {
        // Gaps average 0.45 of the length divided by the grain count: 1.8 * 0.45 / 14, about 58
        // ms, for the small blast.
        t0 += rng.Exponential(static_cast<float>(p.seconds) * 0.45f / p.debris);
        // Stopping at 80 percent leaves at least 0.36 s, more than the longest grain of 8 * 9 ms =
        // 72 ms, so each grain fits.
        if (t0 > p.seconds * 0.8) break;
        Biquad bp(Type::BandPass, rng.Range(700.0f, 3200.0f), rng.Range(1.5f, 4.0f), kRate);
        const float amp = rng.Range(0.3f, 1.0f) * std::exp(-t0 / (static_cast<float>(p.seconds) * 0.35f));
        const float tau = rng.Range(0.002f, 0.009f);
        const long first = static_cast<long>(t0 * kRate);
        for (int i = 0; i < static_cast<int>(tau * 8.0f * kRate); ++i) {
            const float t = i / kRate;
            s.Add(first + i, 0, amp * bp.Process(rng.Bipolar()) * std::exp(-t / tau));
        }
    }
    s.NormalizePeak(1.0f);
    return s;
}

}  // namespace

Signal Explosion(int size) {
    const BlastParams& p = kBlasts[std::clamp(size, 0, 2)];
    Rng rng(0xB1A57000u + static_cast<unsigned>(size));
    const int frames = Signal::Seconds(1, p.seconds).frames();

    Signal dry(1, frames);
    dry.Mix(Crack(rng, frames), 0.35f - 0.08f * size);
    dry.Mix(Thump(p, frames), 1.1f);
    dry.Mix(Body(p, rng, frames), 0.75f);
    dry.Mix(Rumble(p, rng, frames), 0.45f + 0.08f * size);
    dry.Mix(Debris(p, rng, frames), 0.16f);
    // Drive the mix a little so the peak is dense rather than spiky.
    dry.NormalizePeak(1.0f);
    for (float& v : dry.data()) v = Saturate(v, 1.4f);

    Signal out = dry;
    const float span = 1.0f + 0.35f * size;
    // The delays stretch with size: the first is 0.12 s for size 0 and 0.204 s for size 2.
    out.Mix(Echoes(dry, {{0.12f * span, 0.32f, 1400.0f}, {0.27f * span, 0.2f, 1000.0f}, {0.46f * span, 0.12f, 700.0f}}),
            1.0f);
    Reverb room(p.roomSize, 0.5f);
    // The room is fed the dry mix, so the echoes are not reverberated.
    out.Mix(room.Process(dry), p.wet * 3.0f);
    // Filtering follows the echoes and the room so that distance dulls them too. The level is set
    // last because filters and fades alter the peak.
    out.LowPass(p.distanceHz, 2);
    out.HighPass(28.0f);
    out.FadeIn(0.0005);
    out.FadeOut(p.seconds * 0.25);
    out.NormalizePeak(0.9f);
    return out;
}

}  // namespace sfx
