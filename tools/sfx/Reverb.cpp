/*
 * Runs each frame through parallel combs, whose outputs are summed, and then through all-passes in
 * series. The delay lines keep their contents between calls, so a second call begins with the
 * first one's tail. ProcessLoop depends on this, while an unrelated sound needs a fresh Reverb.
 */
#include "sfx/Reverb.h"

#include <algorithm>

namespace sfx {

namespace {
constexpr int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPasses[4] = {556, 441, 341, 225};
constexpr int kSpread = 23;
constexpr float kInputGain = 0.015f;
}  // namespace

// Feedback runs from 0.7 to 0.98 as size goes from 0 to 1. It must stay below 1 or the tail would
// never die.
Reverb::Reverb(float size, float damping, int rate) : m_feedback(0.7f + 0.28f * size), m_damp(0.4f * damping) {
    // The delays are given for 44100 Hz: at 48000 the first comb's 1116 samples become 1214.
    const double scale = static_cast<double>(rate) / 44100.0;
    for (int ch = 0; ch < 2; ++ch) {
        for (int d : kCombs)
            m_combs[ch].push_back(Line{std::vector<float>(static_cast<std::size_t>((d + ch * kSpread) * scale), 0.0f)});
        for (int d : kAllPasses)
            m_allpasses[ch].push_back(
                Line{std::vector<float>(static_cast<std::size_t>((d + ch * kSpread) * scale), 0.0f)});
    }
}

float Reverb::Comb(Line& line, float in) {
    const float out = line.buffer[line.pos];
    line.store = out * (1.0f - m_damp) + line.store * m_damp;
    line.buffer[line.pos] = in + line.store * m_feedback;
    if (++line.pos == line.buffer.size()) line.pos = 0;
    return out;
}

float Reverb::AllPass(Line& line, float in) {
    const float buffered = line.buffer[line.pos];
    line.buffer[line.pos] = in + buffered * 0.5f;
    if (++line.pos == line.buffer.size()) line.pos = 0;
    return buffered - in;
}

void Reverb::Run(const Signal& dry, Signal& wet) {
    const int chans = dry.channels();
    for (int f = 0; f < dry.frames(); ++f) {
        // Mono is doubled to match a stereo signal with two equal channels.
        const float in = (chans == 2 ? dry.At(f, 0) + dry.At(f, 1) : 2.0f * dry.At(f, 0)) * kInputGain;
        for (int ch = 0; ch < chans; ++ch) {
            float acc = 0.0f;
            for (Line& c : m_combs[ch]) acc += Comb(c, in);
            for (Line& a : m_allpasses[ch]) acc = AllPass(a, acc);
            wet.At(f, ch) = acc;
        }
    }
}

Signal Reverb::Process(const Signal& dry) {
    Signal wet(dry.channels(), dry.frames(), dry.rate());
    Run(dry, wet);
    return wet;
}

Signal Reverb::ProcessLoop(const Signal& dry) {
    // Enough passes that what is left of the first ones has died away (about eight seconds).
    const int passes = 1 + std::max(1, (8 * dry.rate() + dry.frames() - 1) / std::max(dry.frames(), 1));
    Signal wet(dry.channels(), dry.frames(), dry.rate());
    for (int i = 0; i < passes; ++i) Run(dry, wet);
    return wet;
}

}  // namespace sfx
