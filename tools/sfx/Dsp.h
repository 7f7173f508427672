#pragma once

#include <vector>

#include "sfx/Rng.h"
#include "sfx/Signal.h"

namespace sfx {

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
float MidiHz(float note);
/// Linear rise over `attack` seconds, then 1.
float Attack(float t, float attack);
/// tanh saturation that keeps ±1 at ±1.
float Saturate(float x, float drive);

/// Adds a sine starting at `start` seconds with exponential decay time `tau`, until it is inaudible.
void AddDampedSine(Signal& s, double start, float freq, float amp, float tau, float pan = 0.0f, bool wrap = false);

/// White noise, one value per frame.
std::vector<float> WhiteNoise(int frames, Rng& rng);
/// A smooth random curve around 0 (white noise low-passed at `hz`), scaled to a peak of 1.
std::vector<float> Wobble(int frames, float hz, Rng& rng, int rate = Signal::kRate);

/// One reflection of a sound: after `delay` seconds, `gain` of it, darkened to `lowpassHz`.
struct Echo {
    float delay;
    float gain;
    float lowpassHz;
};
/// The reflections of a mono `dry` signal (without the dry signal itself).
Signal Echoes(const Signal& dry, const std::vector<Echo>& echoes);

}  // namespace sfx
