/*
 * Synthesises a sine wave in memory as 16-bit mono samples, so tests can play a clip without
 * reading a sound file.
 */
#pragma once

#include <cmath>
#include <numbers>
#include <string>

#include "platform/audio/AudioClip.h"

namespace eng::test {

/// A mono sine clip of `seconds` at `rate` with peak `amplitude` (0..1).
inline AudioClip ToneClip(const std::string& name, double seconds, int rate = 8000, float amplitude = 0.5f,
                          float hz = 441.0f) {
    AudioClip c;
    c.name = name;
    c.channels = 1;
    c.sampleRate = rate;
    // Adding 0.5 rounds to the nearest whole frame: 0.1 s at 44100 Hz gives 4410 even if the
    // product lands just below.
    const int frames = static_cast<int>(seconds * rate + 0.5);
    c.samples.resize(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        c.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            std::lround(32767.0 * amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
    return c;
}

}  // namespace eng::test
