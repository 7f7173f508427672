/*
 * Mixes, measures and reshapes the interleaved sample buffer in place. Mixing goes through Add or
 * AddWrapped, which decide whether frames beyond the ends are dropped or wrapped, while scaling,
 * fades and filters rewrite existing samples and keep the length. Mixing and filtering can change
 * the peak, so a level set by NormalizePeak holds only if it is the last such step.
 */
#include "sfx/Signal.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "sfx/Biquad.h"

namespace sfx {

void Signal::AddPanned(long frame, float v, float pan, bool wrap) {
    if (m_channels == 1) {
        wrap ? AddWrapped(frame, 0, v) : Add(frame, 0, v);
        return;
    }
    // Maps pan from [-1, 1] to an angle from 0 to a quarter turn, so the squares of the two gains
    // sum to 1. Pan 0 gives about 0.707 on both sides; -1 puts everything on the left.
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * static_cast<float>(std::numbers::pi / 4.0);
    const float l = std::cos(a) * v;
    const float r = std::sin(a) * v;
    if (wrap) {
        AddWrapped(frame, 0, l);
        AddWrapped(frame, 1, r);
    } else {
        Add(frame, 0, l);
        Add(frame, 1, r);
    }
}

void Signal::Mix(const Signal& other, float gain, int offset) {
    assert(other.m_channels == m_channels);
    // The target never grows: whatever lands past its end is dropped by Add, as are frames that a
    // negative offset puts before its start.
    for (int f = 0; f < other.frames(); ++f)
        for (int c = 0; c < m_channels; ++c) Add(f + offset, c, other.At(f, c) * gain);
}

void Signal::MixMono(const Signal& mono, float gain, float pan) {
    assert(mono.m_channels == 1);
    for (int f = 0; f < std::min(frames(), mono.frames()); ++f) AddPanned(f, mono.At(f) * gain, pan, false);
}

float Signal::Peak() const {
    float p = 0.0f;
    for (float v : m_data) p = std::max(p, std::fabs(v));
    return p;
}

float Signal::Rms() const {
    // Summed in double so that small squares are not lost against a large running total.
    double s = 0.0;
    for (float v : m_data) s += static_cast<double>(v) * v;
    return m_data.empty() ? 0.0f : static_cast<float>(std::sqrt(s / static_cast<double>(m_data.size())));
}

void Signal::Scale(float gain) {
    for (float& v : m_data) v *= gain;
}

void Signal::NormalizePeak(float peak) {
    const float p = Peak();
    if (p > 0.0f) Scale(peak / p);
}

void Signal::FadeIn(double seconds) {
    // A fade longer than the signal is cut to its length. When n is 0 the loop is skipped, so the
    // division by n is not reached.
    const int n = std::min(frames(), static_cast<int>(seconds * m_rate));
    for (int f = 0; f < n; ++f) {
        // For n = 4 the gains are 0, 0.15, 0.5 and 0.85, leading into the untouched frame after
        // them.
        const float g = 0.5f - 0.5f * std::cos(static_cast<float>(std::numbers::pi) * f / n);
        for (int c = 0; c < m_channels; ++c) At(f, c) *= g;
    }
}

void Signal::FadeOut(double seconds) {
    const int total = frames();
    const int n = std::min(total, static_cast<int>(seconds * m_rate));
    for (int i = 0; i < n; ++i) {
        const int f = total - n + i;
        // The i + 1 makes the very last frame reach zero: for n = 4 the gains are 0.85, 0.5, 0.15
        // and 0.
        const float g = 0.5f + 0.5f * std::cos(static_cast<float>(std::numbers::pi) * (i + 1) / n);
        for (int c = 0; c < m_channels; ++c) At(f, c) *= g;
    }
}

void Signal::HighPass(float hz) {
    for (int c = 0; c < m_channels; ++c) {
        // A filter carries state between samples, so each channel gets its own.
        Biquad hp(Biquad::Type::HighPass, hz, 0.707f, static_cast<float>(m_rate));
        for (int f = 0; f < frames(); ++f) At(f, c) = hp.Process(At(f, c));
    }
}

void Signal::LowPass(float hz, int passes) {
    for (int c = 0; c < m_channels; ++c)
        for (int p = 0; p < passes; ++p) {
            // Each pass starts with a fresh filter and runs over the previous pass's output, which
            // steepens the cut.
            Biquad lp(Biquad::Type::LowPass, hz, 0.707f, static_cast<float>(m_rate));
            for (int f = 0; f < frames(); ++f) At(f, c) = lp.Process(At(f, c));
        }
}

}  // namespace sfx
