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
}  // namespace

Signal Shot() {
    Rng rng(0x5407u);
    Signal dry = Signal::Seconds(1, 1.3);
    const int frames = dry.frames();
    Biquad crackHp(Type::HighPass, 1500.0f, 0.7f, kRate);
    Biquad bodyBp(Type::BandPass, 900.0f, 0.8f, kRate);
    Biquad tailLp;
    double boomPhase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const float t = i / kRate;
        const float white = rng.Bipolar();
        // The muzzle's shock front: a short N-shaped pressure swing.
        const float nwave = t < 0.0016f ? 1.0f - 2.0f * t / 0.0016f : 0.0f;
        const float crack = crackHp.Process(white) * std::exp(-t / 0.004f);
        const float body = bodyBp.Process(white) * Attack(t, 0.0004f) * std::exp(-t / 0.028f);
        const float boomHz = 55.0f + 95.0f * std::exp(-t / 0.03f);
        boomPhase += kTwoPi * boomHz / kRate;
        const float boom = static_cast<float>(std::sin(boomPhase)) * Attack(t, 0.001f) * std::exp(-t / 0.08f);
        if (i % 32 == 0) tailLp.Set(Type::LowPass, 300.0f + 2200.0f * std::exp(-t / 0.12f), 0.7f, kRate);
        const float tail = tailLp.Process(white) * Attack(t, 0.01f) * std::exp(-t / 0.25f);
        dry.At(i) = 0.9f * nwave + 0.8f * crack + 2.2f * body + 0.9f * boom + 0.22f * tail;
    }
    dry.NormalizePeak(1.0f);
    for (float& v : dry.data()) v = Saturate(v, 1.2f);

    Signal out = dry;
    out.Mix(Echoes(dry, {{0.16f, 0.4f, 1600.0f}, {0.34f, 0.25f, 1200.0f}, {0.6f, 0.14f, 900.0f}}), 1.0f);
    Reverb room(0.75f, 0.5f);
    out.Mix(room.Process(dry), 0.08f * 3.0f);
    out.LowPass(11000.0f);
    out.HighPass(30.0f);
    out.FadeIn(0.0003);
    out.FadeOut(0.3);
    out.NormalizePeak(0.9f);
    return out;
}

Signal RocketHiss() {
    // Two seconds that repeat without a seam: the noise is one period long, every modulation makes a
    // whole number of cycles in it, and the filters run over the period several times so that their
    // state at the start is the state they end in.
    Rng rng(0x50CE7u);
    constexpr double kSeconds = 2.0;
    Signal out = Signal::Seconds(1, kSeconds);
    const int n = out.frames();
    const std::vector<float> white = WhiteNoise(n, rng);
    Biquad hissHp(Type::HighPass, 900.0f, 0.7f, kRate);
    Biquad hissBp;
    Biquad roarLp1(Type::LowPass, 180.0f, 0.7f, kRate);
    Biquad roarLp2(Type::LowPass, 260.0f, 0.7f, kRate);
    float brown = 0.0f;
    constexpr int kPasses = 3;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const auto cycle = [t](double perLoop) {
                return static_cast<float>(std::sin(kTwoPi * perLoop * t / kSeconds));
            };
            if (i % 16 == 0) hissBp.Set(Type::BandPass, 3000.0f * std::pow(2.0f, 0.35f * cycle(1.0)), 0.6f, kRate);
            const float hiss = hissBp.Process(hissHp.Process(white[i])) *
                               (0.85f + 0.1f * cycle(14.0) + 0.05f * cycle(26.0));
            brown = 0.99f * brown + 0.1f * white[(i * 7 + 13) % n];
            const float roar = roarLp2.Process(roarLp1.Process(brown)) * (0.8f + 0.2f * cycle(6.0));
            if (pass == kPasses - 1) out.At(i) = 1.6f * hiss + 1.1f * roar;
        }
    }
    // Crackle of the burning charge, wrapped around the loop's ends.
    Signal crackle(1, n);
    for (int g = 0; g < 70; ++g) {
        const long first = static_cast<long>(rng.Uniform() * n);
        Biquad bp(Type::BandPass, rng.Range(1200.0f, 2600.0f), 2.5f, kRate);
        const float amp = rng.Range(0.2f, 1.0f);
        for (int i = 0; i < static_cast<int>(0.02f * kRate); ++i) {
            const float t = i / kRate;
            crackle.AddWrapped(first + i, 0, amp * bp.Process(rng.Bipolar()) * std::exp(-t / 0.003f));
        }
    }
    crackle.NormalizePeak(1.0f);
    out.NormalizePeak(1.0f);
    out.Mix(crackle, 0.18f);
    out.NormalizePeak(0.8f);
    return out;
}

Signal QuakeRumble() {
    // Four seconds that repeat without a seam, built like the rocket's hiss: one period of noise, every
    // modulation a whole number of cycles per loop, filters run over the period until they settle.
    Rng rng(0x9A4Eu);
    constexpr double kSeconds = 4.0;
    Signal out = Signal::Seconds(1, kSeconds);
    const int n = out.frames();
    const std::vector<float> white = WhiteNoise(n, rng);
    // The ground's roar: brown noise darkened to below 120 Hz, with the sub-bass lifted out of it.
    Biquad roarLp1(Type::LowPass, 110.0f, 0.7f, kRate);
    Biquad roarLp2(Type::LowPass, 140.0f, 0.7f, kRate);
    Biquad roarHp(Type::HighPass, 28.0f, 0.7f, kRate);
    // Grinding of rock on rock: band-passed noise around 180-320 Hz, swelling and fading.
    Biquad grindBp;
    float brown = 0.0f;
    double tonePhase = 0.0, subPhase = 0.0;
    constexpr int kPasses = 4;
    for (int pass = 0; pass < kPasses; ++pass) {
        tonePhase = subPhase = 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const auto cycle = [t](double perLoop, double phase = 0.0) {
                return static_cast<float>(std::sin(kTwoPi * perLoop * t / kSeconds + phase));
            };
            brown = 0.995f * brown + 0.05f * white[i];
            // Slow heaves (three and seven per loop) make the roar surge like shifting ground.
            const float heave = 0.7f + 0.18f * cycle(3.0) + 0.12f * cycle(7.0, 1.3);
            const float roar = roarHp.Process(roarLp2.Process(roarLp1.Process(brown))) * heave;
            if (i % 16 == 0) grindBp.Set(Type::BandPass, 240.0f * std::pow(2.0f, 0.4f * cycle(2.0, 0.5)), 1.2f, kRate);
            const float grindLevel = std::max(0.0f, cycle(5.0, 2.0)) * 0.6f + 0.1f;
            const float grind = grindBp.Process(white[(i * 11 + 7) % n]) * grindLevel;
            // A deep hum under the noise: 38 and 19 Hz make whole numbers of cycles in the loop.
            tonePhase += kTwoPi * 38.0 / kRate;
            subPhase += kTwoPi * 19.0 / kRate;
            const float hum = static_cast<float>(0.6 * std::sin(tonePhase) + 0.4 * std::sin(subPhase)) *
                              (0.75f + 0.25f * cycle(4.0, 0.7));
            if (pass == kPasses - 1) out.At(i) = 2.4f * roar + 0.35f * grind + 0.25f * hum;
        }
    }
    // Thuds of rock settling, wrapped around the loop's ends.
    Signal thuds(1, n);
    for (int k = 0; k < 9; ++k) {
        const long first = static_cast<long>(rng.Uniform() * n);
        const float hz = rng.Range(45.0f, 75.0f);
        const float amp = rng.Range(0.4f, 1.0f);
        double phase = 0.0;
        for (int i = 0; i < static_cast<int>(0.35f * kRate); ++i) {
            const float t = i / kRate;
            phase += kTwoPi * hz / kRate;
            thuds.AddWrapped(first + i, 0, amp * static_cast<float>(std::sin(phase)) * Attack(t, 0.01f) * std::exp(-t / 0.09f));
        }
    }
    out.NormalizePeak(1.0f);
    thuds.NormalizePeak(1.0f);
    out.Mix(thuds, 0.3f);
    for (float& v : out.data()) v = Saturate(v, 1.1f);
    out.NormalizePeak(0.85f);
    return out;
}

Signal UiClick() {
    Rng rng(0xC11Cu);
    Signal s = Signal::Seconds(1, 0.06);
    Biquad tickHp(Type::HighPass, 5000.0f, 0.7f, kRate);
    double phase = 0.0;
    for (int i = 0; i < s.frames(); ++i) {
        const float t = i / kRate;
        const float f = 1650.0f + 250.0f * std::exp(-t / 0.002f);
        phase += kTwoPi * f / kRate;
        const float rise = Attack(t, 0.0004f);
        const float ping = static_cast<float>(std::sin(phase)) * std::exp(-t / 0.006f);
        const float overtone = static_cast<float>(std::sin(phase * 2.24)) * 0.4f * std::exp(-t / 0.0025f);
        const float body = static_cast<float>(std::sin(kTwoPi * 520.0 * t)) * 0.35f * std::exp(-t / 0.009f);
        const float tick = tickHp.Process(rng.Bipolar()) * 0.5f * std::exp(-t / 0.0006f);
        s.At(i) = rise * (ping + overtone + body) + tick;
    }
    s.HighPass(200.0f);
    s.FadeIn(0.0003);
    s.FadeOut(0.01);
    s.NormalizePeak(0.7f);
    return s;
}

}  // namespace sfx
