/*
 * Renders a fixed eight-bar stereo loop. MusicLoop walks the bars and schedules notes in beats;
 * the instruments turn beats into frames and write sample by sample into shared buses, where a
 * tail that runs past the end lands on the start. The reverb and delay buses then go through
 * effects that also run around the loop, and their output joins the dry bus before saturation and
 * levelling. The loop stays seamless only while each stage either wraps or treats samples one by
 * one; a plain fade or filter over the finished mix would expose the seam.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "sfx/Biquad.h"
#include "sfx/Dsp.h"
#include "sfx/Recipes.h"
#include "sfx/Reverb.h"

namespace sfx {

namespace {

using Type = Biquad::Type;
constexpr float kRate = static_cast<float>(Signal::kRate);
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// 8 bars of 4/4 at 90 beats per minute: 21 1/3 seconds, a whole number of frames per beat.
constexpr int kBars = 8;
// Integer division: the rate times 60 must divide by 90, or the beat is cut short and the tempo
// drifts from 90.
constexpr int kBeatFrames = Signal::kRate * 60 / 90;
constexpr int kLoopFrames = kBars * 4 * kBeatFrames;

long BeatFrame(double beat) { return static_cast<long>(std::lround(beat * kBeatFrames)); }
float BeatSeconds(double beats) { return static_cast<float>(beats * kBeatFrames / kRate); }

// A minor: Am9, Fmaj7, Cadd9, G6, Am9, Fmaj9, Dm7, E7 (with a suspended fourth that resolves).
struct Chord {
    // MIDI note numbers. The pad holds four or five notes, and the arpeggio in MusicLoop copes
    // with either.
    int bass;
    std::vector<int> pad;
};
const std::array<Chord, kBars> kChords = {{
    {45, {57, 60, 64, 67, 71}},
    {41, {53, 57, 60, 64}},
    {48, {55, 60, 62, 64}},
    {43, {55, 59, 62, 64}},
    {45, {57, 60, 64, 67, 71}},
    {41, {53, 57, 60, 64, 67}},
    {38, {53, 57, 60, 62}},
    {40, {52, 56, 59, 62, 64}},
}};

// One melody entry. Length is the time the note is held; Bell adds a release after it, so the last
// note, ending on beat 32, rings on into bar 1.
struct Note {
    double beat;    // start, in beats from the loop's start
    double length;  // in beats
    int midi;
};

// The bell melody, leading back into bar 1 from the dominant of bar 8.
const std::vector<Note> kMelody = {
    {0.0, 1.5, 76},  {1.5, 0.5, 79},  {2.0, 1.0, 81},  {3.0, 0.5, 79},  {3.5, 0.5, 76},   // Am9
    {4.0, 2.0, 72},  {6.0, 1.0, 76},  {7.0, 1.0, 74},                                      // Fmaj7
    {8.0, 1.0, 76},  {9.0, 1.0, 79},  {10.0, 0.5, 74}, {10.5, 1.5, 76},                    // Cadd9
    {12.0, 1.5, 74}, {13.5, 0.5, 71}, {14.0, 2.0, 74},                                     // G6
    {16.0, 1.0, 76}, {17.0, 1.0, 81}, {18.0, 1.0, 83}, {19.0, 0.5, 81}, {19.5, 0.5, 79},  // Am9
    {20.0, 1.5, 81}, {21.5, 0.5, 79}, {22.0, 2.0, 76},                                     // Fmaj9
    {24.0, 1.0, 77}, {25.0, 1.0, 76}, {26.0, 1.0, 74}, {27.0, 1.0, 72},                    // Dm7
    {28.0, 2.0, 71}, {30.0, 1.0, 68}, {31.0, 1.0, 71},                                     // E7
};

// Stereo buses the instruments write into; all writes wrap around the loop.
struct Buses {
    Signal dry{2, kLoopFrames};
    Signal reverb{2, kLoopFrames};
    Signal delay{2, kLoopFrames};
    // Adds one sample at a frame that may lie past the loop's end. The sends are scaled copies at
    // the same pan, and a send of zero skips its bus.
    void Put(long frame, float v, float pan, float reverbSend, float delaySend) {
        dry.AddPanned(frame, v, pan, true);
        if (reverbSend > 0.0f) reverb.AddPanned(frame, v * reverbSend, pan, true);
        if (delaySend > 0.0f) delay.AddPanned(frame, v * delaySend, pan, true);
    }
};

// Correction that rounds off the jump of a sawtooth to reduce aliasing. t is the phase in 0..1 and
// dt the phase step per sample; the result is zero except within one step of the wrap. It runs
// from 0 up to 1 just before the wrap and from -1 back to 0 just after. Subtracted from the raw
// saw, it turns the leap from 1 to -1 into a passage through 0. dt must stay below 0.5 or the two
// zones would overlap.
float PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}

// Warm pad: three detuned saws spread across the stereo field under a slowly breathing low-pass.
void Pad(Buses& b, double beat, double beats, int midi, float amp) {
    const float attack = 0.9f;
    const float release = 1.6f;
    const float hold = BeatSeconds(beats);
    const long first = BeatFrame(beat);
    // The release is added to the held time: four beats are 2.67 s, plus 1.6 s, so each chord
    // fades out underneath the next one, and the last bar's chord fades under bar 1.
    const int n = static_cast<int>((hold + release) * kRate);
    constexpr float kDetune[3] = {-0.07f, 0.0f, 0.07f};  // semitones
    constexpr float kPan[3] = {-0.7f, 0.0f, 0.7f};
    for (int voice = 0; voice < 3; ++voice) {
        const double f = MidiHz(static_cast<float>(midi) + kDetune[voice]);
        const double dt = f / kRate;
        // Starting phases of 0, 0.37 and 0.74 keep the three saws from jumping together at the
        // note's start.
        double phase = 0.37 * voice;
        Biquad lp1, lp2;
        for (int i = 0; i < n; ++i) {
            const float t = i / kRate;
            if (i % 64 == 0) {
                // The filter breathes once per loop, in step with the loop position so it stays seamless.
                const double loopPos = static_cast<double>((first + i) % kLoopFrames) / kLoopFrames;
                // 900 Hz at the loop's start and end, 1600 Hz in the middle.
                const float fc = 900.0f + 700.0f * static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * loopPos));
                lp1.Set(Type::LowPass, fc, 0.7f, kRate);
                lp2.Set(Type::LowPass, fc, 0.7f, kRate);
            }
            phase += dt;
            if (phase >= 1.0) phase -= 1.0;
            const float saw = static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, dt);
            float env = std::min(1.0f, t / attack);
            // Smoothstep: flat at both ends, so the swell has no audible corner. A quarter of the
            // way in, 0.25 becomes about 0.16.
            env = env * env * (3.0f - 2.0f * env);
            if (t > hold) env *= std::max(0.0f, 1.0f - (t - hold) / release);
            const float v = lp2.Process(lp1.Process(saw)) * env * amp;
            b.Put(first + i, v, kPan[voice], 0.6f, 0.0f);
        }
    }
}

// Round bass: sine with a touch of second harmonic, soft plucked envelope, gently saturated.
void Bass(Buses& b, double beat, double beats, int midi, float amp) {
    const float hold = BeatSeconds(beats);
    const long first = BeatFrame(beat);
    const int n = static_cast<int>((hold + 0.12f) * kRate);
    const double f = MidiHz(static_cast<float>(midi));
    Biquad lp(Type::LowPass, 900.0f, 0.7f, kRate);
    for (int i = 0; i < n; ++i) {
        const float t = i / kRate;
        // The pitch is constant, so phase can come straight from time, unlike in Bell and Kick,
        // where it moves.
        const double ph = kTwoPi * f * t;
        float env = Attack(t, 0.006f) * (0.6f + 0.4f * std::exp(-t / 0.25f));
        if (t > hold) env *= std::max(0.0f, 1.0f - (t - hold) / 0.12f);
        const float raw = static_cast<float>(std::sin(ph) + 0.3 * std::sin(2.0 * ph) + 0.1 * std::sin(3.0 * ph));
        // amp is applied after Saturate, so loud and quiet notes get the same colour. The low-pass
        // also tames the harmonics that saturation adds.
        b.Put(first + i, lp.Process(Saturate(raw * env, 1.4f)) * amp, 0.0f, 0.05f, 0.0f);
    }
}

// Plucked string (Karplus–Strong): a noise burst circulating in a tuned, slightly lossy delay loop.
void Pluck(Buses& b, Rng& rng, double beat, int midi, float amp, float pan, float decay) {
    const double period = kRate / MidiHz(static_cast<float>(midi));
    // Loop delay = N samples + the averaging filter's half sample + an all-pass for the fraction.
    const int n = std::max(2, static_cast<int>(period - 0.6));
    const double frac = period - 0.5 - n;
    const float c = static_cast<float>((1.0 - frac) / (1.0 + frac));
    // Gain per trip round the loop, chosen so that the level falls to 0.001 (-60 dB) after decay
    // seconds. At 440 Hz and 1.3 s there are 572 trips, giving about 0.988.
    const float loss = std::pow(0.001f, 1.0f / (decay * static_cast<float>(kRate / period)));
    std::vector<float> line(static_cast<std::size_t>(n));
    float soft = 0.0f;
    // Draws one random value per sample of the line, so a note's pitch sets how far the shared
    // generator advances, and changing it alters all later noise.
    for (float& v : line) {
        soft = 0.55f * soft + 0.45f * rng.Bipolar();  // a softer pick than raw noise
        v = soft;
    }
    const long first = BeatFrame(beat);
    const int total = static_cast<int>(decay * 1.1f * kRate);
    float prev = 0.0f, apX = 0.0f, apY = 0.0f;
    std::size_t pos = 0;
    for (int i = 0; i < total; ++i) {
        const float out = line[pos];
        const float avg = 0.5f * (out + prev);
        prev = out;
        // First-order all-pass: it delays by a fraction of a sample without changing the level, so
        // high notes stay in tune.
        const float ap = c * avg + apX - c * apY;
        apX = avg;
        apY = ap;
        line[pos] = loss * ap;
        if (++pos == line.size()) pos = 0;
        const float t = i / kRate;
        // The string still rings faintly at decay, so the extra tenth of the time fades it to
        // zero.
        const float fade = t > decay ? std::max(0.0f, 1.0f - (t - decay) / (0.1f * decay)) : 1.0f;
        b.Put(first + i, out * amp * fade * Attack(t, 0.002f), pan, 0.45f, 0.35f);
    }
}

// Soft bell / electric-piano tone: two-operator FM whose brightness fades after the strike.
void Bell(Buses& b, double beat, double beats, int midi, float amp) {
    const float hold = BeatSeconds(beats);
    const long first = BeatFrame(beat);
    const int n = static_cast<int>((hold + 0.6f) * kRate);
    const double f = MidiHz(static_cast<float>(midi));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const float t = i / kRate;
        // Vibrato bends the frequency, not the phase, so its sudden entry at 0.3 s makes no click.
        const float vibrato = t > 0.3f ? 0.004f * std::sin(static_cast<float>(kTwoPi) * 4.5f * t) : 0.0f;
        phase += kTwoPi * f * (1.0 + vibrato) / kRate;
        const float index = 1.6f * std::exp(-t / 0.3f) + 0.25f;
        // Both modulators run at whole multiples of the carrier's phase, so the partials stay
        // harmonic. The index falls from 1.85 to 0.25, which mellows the tone, and the 7x part
        // lasts only for the strike.
        const double mod = index * std::sin(2.0 * phase) + 0.15 * std::exp(-t / 0.08f) * std::sin(7.0 * phase);
        float env = Attack(t, 0.004f) * (0.35f + 0.65f * std::exp(-t / 0.7f));
        if (t > hold) env *= std::exp(-(t - hold) / 0.15f);
        b.Put(first + i, static_cast<float>(std::sin(phase + mod)) * env * amp, 0.2f, 0.6f, 0.4f);
    }
}

void Kick(Buses& b, Rng& rng, double beat, float amp) {
    const long first = BeatFrame(beat);
    Biquad clickHp(Type::HighPass, 3000.0f, 0.7f, kRate);
    double phase = 0.0;
    for (int i = 0; i < static_cast<int>(0.9f * kRate); ++i) {
        const float t = i / kRate;
        phase += kTwoPi * (48.0f + 112.0f * std::exp(-t / 0.04f)) / kRate;
        const float body = static_cast<float>(std::sin(phase)) * Attack(t, 0.001f) * std::exp(-t / 0.22f);
        const float click = clickHp.Process(rng.Bipolar()) * std::exp(-t / 0.002f) * 0.15f;
        // Here amp goes in before Saturate, so harder kicks are also driven harder, unlike in
        // Bass.
        b.Put(first + i, Saturate((body + click) * amp, 1.2f), 0.0f, 0.05f, 0.0f);
    }
}

void Snare(Buses& b, Rng& rng, double beat, float amp) {
    const long first = BeatFrame(beat);
    Biquad bp(Type::BandPass, 1800.0f, 0.8f, kRate);
    Biquad hp(Type::HighPass, 5000.0f, 0.7f, kRate);
    for (int i = 0; i < static_cast<int>(0.6f * kRate); ++i) {
        const float t = i / kRate;
        // One noise sample feeds both filters, so the generator advances once per frame.
        const float white = rng.Bipolar();
        const float v = 1.4f * bp.Process(white) * std::exp(-t / 0.09f) + 0.5f * hp.Process(white) * std::exp(-t / 0.04f) +
                        0.5f * static_cast<float>(std::sin(kTwoPi * 185.0 * t)) * std::exp(-t / 0.05f);
        b.Put(first + i, v * Attack(t, 0.0008f) * amp, -0.05f, 0.55f, 0.0f);
    }
}

void Rim(Buses& b, Rng& rng, double beat, float amp) {
    const long first = BeatFrame(beat);
    Biquad bp(Type::BandPass, 2500.0f, 2.0f, kRate);
    for (int i = 0; i < static_cast<int>(0.15f * kRate); ++i) {
        const float t = i / kRate;
        const float v = 1.5f * bp.Process(rng.Bipolar()) * std::exp(-t / 0.015f) +
                        0.6f * static_cast<float>(std::sin(kTwoPi * 820.0 * t)) * std::exp(-t / 0.02f);
        b.Put(first + i, v * Attack(t, 0.0005f) * amp, -0.15f, 0.45f, 0.0f);
    }
}

// tau sets the decay and also the length, at nine times tau: 0.025 gives a closed tick of 0.225 s
// and 0.07 an open hat of 0.63 s.
void Hat(Buses& b, Rng& rng, double beat, float amp, float tau, float pan) {
    const long first = BeatFrame(beat);
    Biquad hp(Type::HighPass, 7000.0f, 0.7f, kRate);
    Biquad peak(Type::Peak, 10000.0f, 1.0f, kRate, 6.0f);
    for (int i = 0; i < static_cast<int>(tau * 9.0f * kRate); ++i) {
        const float t = i / kRate;
        b.Put(first + i, peak.Process(hp.Process(rng.Bipolar())) * std::exp(-t / tau) * Attack(t, 0.0005f) * amp, pan,
              0.15f, 0.0f);
    }
}

void Shaker(Buses& b, Rng& rng, double beat, float amp) {
    const long first = BeatFrame(beat);
    Biquad bp(Type::BandPass, 6000.0f, 1.2f, kRate);
    for (int i = 0; i < static_cast<int>(0.2f * kRate); ++i) {
        const float t = i / kRate;
        b.Put(first + i, bp.Process(rng.Bipolar()) * Attack(t, 0.008f) * std::exp(-t / 0.03f) * amp, -0.35f, 0.2f,
              0.0f);
    }
}

// Ping-pong echo of a dotted eighth, darkened on each repeat, run around the loop until it has died away.
Signal PingPong(const Signal& send) {
    const int delay = kBeatFrames * 3 / 4;
    constexpr float kFeedback = 0.38f;
    Signal out(2, kLoopFrames);
    std::vector<float> lineL(static_cast<std::size_t>(delay), 0.0f), lineR(static_cast<std::size_t>(delay), 0.0f);
    Biquad lpL(Type::LowPass, 3200.0f, 0.7f, kRate), lpR(Type::LowPass, 3200.0f, 0.7f, kRate);
    std::size_t pos = 0;
    // The delay lines, filters and position carry over from pass to pass while out is overwritten,
    // so the last pass already holds the echoes that cross the seam.
    for (int pass = 0; pass < 3; ++pass)
        for (int f = 0; f < kLoopFrames; ++f) {
            const float l = lineL[pos];
            const float r = lineR[pos];
            const float in = 0.5f * (send.At(f, 0) + send.At(f, 1));
            // Input enters on the left; each channel feeds the other.
            lineL[pos] = lpL.Process(in + r * kFeedback);
            lineR[pos] = lpR.Process(l * kFeedback);
            if (++pos == lineL.size()) pos = 0;
            out.At(f, 0) = l;
            out.At(f, 1) = r;
        }
    return out;
}

}  // namespace

Signal MusicLoop() {
    Rng rng(0x5EA50Au);
    Buses b;
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kChords[static_cast<std::size_t>(bar)];
        const double at = bar * 4.0;
        // Pad: the chord held through the bar; in the last bar a suspended fourth resolves halfway.
        for (int midi : chord.pad) {
            // Note 56 is the chord's third. It is replaced by 57 for two beats and then enters
            // itself, so changing this chord's notes means changing this test too.
            if (bar == kBars - 1 && midi == 56) {
                Pad(b, at, 2.0, 57, 0.05f);
                Pad(b, at + 2.0, 2.0, 56, 0.05f);
            } else {
                Pad(b, at, 4.0, midi, 0.05f);
            }
        }
        // Bass: root, octave push, root, fifth pickup.
        Bass(b, at, 1.25, chord.bass, 0.32f);
        Bass(b, at + 1.5, 0.4, chord.bass + 12, 0.22f);
        Bass(b, at + 2.0, 1.25, chord.bass, 0.3f);
        Bass(b, at + 3.5, 0.4, chord.bass + 7, 0.22f);
        // Arpeggio in eighths over the chord an octave up, alternating sides.
        constexpr int kPattern[8] = {0, 2, 1, 3, 2, 4, 3, 1};
        for (int step = 0; step < 8; ++step) {
            // The modulo lets the pattern's index 4 work on four-note chords, where it falls back
            // to the lowest note. The octave is the 12 semitones added.
            const int tone = chord.pad[static_cast<std::size_t>(kPattern[step]) % chord.pad.size()] + 12;
            Pluck(b, rng, at + 0.5 * step, tone, step % 2 == 0 ? 0.3f : 0.2f, step % 2 == 0 ? -0.35f : 0.35f, 1.3f);
        }
        // Drums: light in the first half, fuller in the second.
        Kick(b, rng, at, 0.6f);
        Kick(b, rng, at + 2.0, 0.5f);
        // An extra kick leads out of the fourth and eighth bars.
        if (bar == 3 || bar == 7) Kick(b, rng, at + 3.5, 0.35f);
        for (int step = 0; step < 8; ++step)
            Hat(b, rng, at + 0.5 * step, step % 2 ? 0.085f : 0.05f, step == 7 ? 0.07f : 0.025f, 0.25f);
        if (bar < 4) {
            Rim(b, rng, at + 3.0, 0.14f);
        } else {
            Snare(b, rng, at + 1.0, 0.22f);
            Snare(b, rng, at + 3.0, 0.24f);
            for (int step = 0; step < 16; ++step) Shaker(b, rng, at + 0.25 * step, step % 2 ? 0.03f : 0.045f);
        }
    }
    for (const Note& note : kMelody) Bell(b, note.beat, note.length, note.midi, 0.16f);

    Signal mix = b.dry;
    Reverb hall(0.86f, 0.45f);
    // The bus is processed as a loop, so the hall's tail from bar 8 is already sounding at bar 1.
    mix.Mix(hall.ProcessLoop(b.reverb), 0.3f * 3.0f);
    mix.Mix(PingPong(b.delay), 0.35f);
    mix.NormalizePeak(1.0f);
    // Normalising first gives a known drive level. Saturate works on single samples and has no
    // memory, so it leaves the seam intact; the peak is then set again.
    for (float& v : mix.data()) v = Saturate(v, 1.3f);
    mix.NormalizePeak(0.89f);
    return mix;
}

}  // namespace sfx
