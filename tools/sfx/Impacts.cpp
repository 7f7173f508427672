/*
 * Builds mono one-shot impacts by adding noise bursts, damped sines and thuds into one buffer,
 * then passing it to Finish for the room, band limits, fades and final peak. The clamped variant
 * selects the seed and the per-variant settings, so a given variant repeats. The helpers add to
 * what is already there, so layers may overlap freely, but the noisy ones share one generator, and
 * inserting or reordering them changes the sound of those that follow.
 */
#include <algorithm>
#include <array>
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

// Band-passed noise starting at `start` with a fast rise and exponential decay.
void AddNoiseHit(Signal& s, Rng& rng, double start, Type type, float freq, float q, float amp, float tau,
                 float rise = 0.0005f) {
    // A fresh filter for each hit keeps one hit's ringing out of the next.
    Biquad f(type, freq, q, kRate);
    const long first = static_cast<long>(start * kRate);
    // Nine decay times, where exp(-9) is about 0.0001, so cutting the tail here makes no click.
    const int n = static_cast<int>(tau * 9.0f * kRate);
    for (int i = 0; i < n; ++i) {
        const float t = i / kRate;
        s.Add(first + i, 0, amp * Attack(t, rise) * std::exp(-t / tau) * f.Process(rng.Bipolar()));
    }
}

// A low body blow: a sine that drops a little in pitch as it decays.
void AddThud(Signal& s, double start, float hz, float amp, float tau) {
    double phase = 0.0;
    const long first = static_cast<long>(start * kRate);
    const int n = static_cast<int>(tau * 9.0f * kRate);
    for (int i = 0; i < n; ++i) {
        const float t = i / kRate;
        // Starts 35 percent sharp and settles quickly: for hz = 135 it falls from about 182 Hz to
        // 152 Hz in the first 12 ms.
        const float f = hz * (1.0f + 0.35f * std::exp(-t / 0.012f));
        phase += kTwoPi * f / kRate;
        s.Add(first + i, 0, amp * Attack(t, 0.0008f) * std::exp(-t / tau) * static_cast<float>(std::sin(phase)));
    }
}

// Small grains after the hit: crumbs, splinters or shards settling.
void AddGrains(Signal& s, Rng& rng, int count, float meanGap, float loHz, float hiHz, float amp, float fade) {
    float t0 = 0.006f;
    for (int g = 0; g < count; ++g) {
        // Gaps accumulate, so grains come in time order and the loop can stop at the first one
        // that starts too late; in a 0.5 s sound that is after 0.425 s.
        t0 += rng.Exponential(meanGap);
        if (t0 > s.seconds() * 0.85) break;
        AddNoiseHit(s, rng, t0, Type::BandPass, rng.Range(loHz, hiHz), rng.Range(2.0f, 5.0f),
                    amp * rng.Range(0.3f, 1.0f) * std::exp(-t0 / fade), rng.Range(0.0006f, 0.0025f), 0.0002f);
    }
}

// The reverb reads dry while out collects the result, so the filters and fades never touch the
// room's input. They do change the peak, so NormalizePeak has to come last. wet is scaled by 3: a
// value of 0.1 mixes the room in at 0.3.
Signal Finish(Signal dry, float roomSize, float wet, float lowHz, float highHz, double fade, float peak) {
    Signal out = dry;
    Reverb room(roomSize, 0.55f);
    out.Mix(room.Process(dry), wet * 3.0f);
    out.LowPass(highHz);
    out.HighPass(lowHz);
    out.FadeIn(0.0003);
    out.FadeOut(fade);
    out.NormalizePeak(peak);
    return out;
}

}  // namespace

Signal StoneImpact(int variant) {
    const int v = std::clamp(variant, 0, 3);
    Rng rng(0x57011E00u + static_cast<unsigned>(v));
    // The three tables are read together: the lower the band, the lower the thud and the longer
    // the decay, as for a heavier block. Each needs one entry for every value the clamp allows.
    constexpr std::array<float, 4> kBand = {1250.0f, 900.0f, 1650.0f, 1050.0f};
    constexpr std::array<float, 4> kThud = {135.0f, 110.0f, 160.0f, 120.0f};
    constexpr std::array<float, 4> kTau = {0.022f, 0.03f, 0.017f, 0.026f};
    Signal s = Signal::Seconds(1, 0.5);

    AddNoiseHit(s, rng, 0.0, Type::HighPass, 2600.0f, 0.7f, 0.55f, 0.0009f, 0.0001f);  // click
    AddNoiseHit(s, rng, 0.0, Type::BandPass, kBand[v], 1.1f, 1.3f, kTau[v]);
    AddNoiseHit(s, rng, 0.0, Type::BandPass, kBand[v] * 2.2f, 1.6f, 0.6f, kTau[v] * 0.6f);
    // A few stiff, inharmonic modes give the rock its pitchless "tock".
    constexpr float kModes[5] = {1.0f, 1.52f, 2.31f, 2.87f, 3.71f};
    // For variant 0 the base is 1250 * 0.5 = 625 Hz, which puts the second mode near 950 Hz before
    // the random detune of up to 4 percent.
    for (int m = 0; m < 5; ++m)
        AddDampedSine(s, 0.0, kBand[v] * 0.5f * kModes[m] * rng.Range(0.96f, 1.04f), 0.22f / (1.0f + m * 0.5f),
                      rng.Range(0.012f, 0.035f));
    AddThud(s, 0.0, kThud[v], 0.75f, 0.04f);
    AddGrains(s, rng, 10 + 2 * v, 0.035f, 1800.0f, 6000.0f, 0.3f, 0.09f);
    return Finish(std::move(s), 0.3f, 0.1f, 45.0f, 9500.0f, 0.1, 0.85f);
}

Signal WoodImpact(int variant) {
    const int v = std::clamp(variant, 0, 2);
    Rng rng(0x000D0000u + static_cast<unsigned>(v));
    constexpr std::array<float, 3> kFundamental = {215.0f, 265.0f, 180.0f};
    Signal s = Signal::Seconds(1, 0.45);
    const float f0 = kFundamental[v];

    AddNoiseHit(s, rng, 0.0, Type::HighPass, 3000.0f, 0.7f, 0.35f, 0.0008f, 0.0001f);  // contact click
    AddNoiseHit(s, rng, 0.0, Type::BandPass, 1700.0f, 0.9f, 0.8f, 0.006f);            // knock
    // Modes of a free bar: the hollow, pitched part of a wooden knock.
    constexpr float kRatios[4] = {1.0f, 2.756f, 5.404f, 8.933f};
    // Higher modes are quieter and die sooner. With f0 = 215 they lie near 215, 593, 1162 and 1921
    // Hz.
    constexpr float kAmps[4] = {1.0f, 0.45f, 0.22f, 0.1f};
    constexpr float kTaus[4] = {0.085f, 0.045f, 0.026f, 0.015f};
    for (int m = 0; m < 4; ++m)
        AddDampedSine(s, 0.0, f0 * kRatios[m] * rng.Range(0.985f, 1.015f), 0.5f * kAmps[m], kTaus[m]);
    AddNoiseHit(s, rng, 0.0, Type::BandPass, f0 * 2.1f, 9.0f, 1.6f, 0.05f, 0.002f);  // the board's body
    AddThud(s, 0.0, 95.0f, 0.45f, 0.03f);
    if (v == 2) {
        // A splintering second hit just after the first.
        AddNoiseHit(s, rng, 0.028, Type::BandPass, 2600.0f, 1.5f, 0.4f, 0.01f);
        AddGrains(s, rng, 7, 0.02f, 2000.0f, 4500.0f, 0.25f, 0.08f);
    }
    return Finish(std::move(s), 0.3f, 0.1f, 50.0f, 10000.0f, 0.1, 0.85f);
}

Signal GlassImpact(int variant) {
    const int v = std::clamp(variant, 0, 2);
    Rng rng(0x61A55000u + static_cast<unsigned>(v));
    Signal s = Signal::Seconds(1, 1.4);

    AddNoiseHit(s, rng, 0.0, Type::HighPass, 2500.0f, 0.7f, 1.0f, 0.012f, 0.0002f);  // the strike
    AddNoiseHit(s, rng, 0.0, Type::BandPass, 6000.0f, 1.0f, 0.8f, 0.03f);
    AddNoiseHit(s, rng, 0.0, Type::HighPass, 6500.0f, 0.7f, 0.45f, 0.09f, 0.001f);  // shimmer
    AddThud(s, 0.0, 300.0f, 0.2f, 0.02f);
    // The pane rings briefly before it gives way.
    for (int m = 0; m < 6; ++m)
        AddDampedSine(s, 0.0, rng.Range(2800.0f, 7500.0f), rng.Range(0.05f, 0.12f), rng.Range(0.06f, 0.25f));
    // Secondary breaks as large pieces crack apart.
    for (int b = 0; b < 2 + v; ++b)
        AddNoiseHit(s, rng, rng.Range(0.04f, 0.25f), Type::HighPass, 3500.0f, 0.7f, rng.Range(0.3f, 0.55f),
                    0.015f, 0.0003f);
    // The shower: many shards, each a pair of bright partials and a tiny click, thinning out.
    const int shards = 45 + 12 * v;
    for (int i = 0; i < shards; ++i) {
        // Each shard is timed from the strike, not from the previous shard as in AddGrains, so
        // they crowd towards the start. The cap gathers rare late draws at 1.05 s, ahead of the
        // 0.25 s fade-out at the end of the 1.4 s buffer.
        const float t0 = std::min(0.008f + rng.Exponential(0.13f + 0.03f * v), 1.05f);
        const float amp = rng.Range(0.15f, 1.0f) * std::exp(-t0 / 0.35f) * 0.35f;
        const float f = rng.Range(2200.0f, 9500.0f);
        const float tau = rng.Range(0.008f, 0.06f);
        AddDampedSine(s, t0, f, amp, tau);
        AddDampedSine(s, t0, f * rng.Range(1.3f, 2.2f), amp * 0.5f, tau * 0.6f);
        AddNoiseHit(s, rng, t0, Type::HighPass, 5000.0f, 0.7f, amp * 0.8f, 0.0006f, 0.0001f);
    }
    return Finish(std::move(s), 0.5f, 0.18f, 250.0f, 14000.0f, 0.25, 0.85f);
}

}  // namespace sfx
