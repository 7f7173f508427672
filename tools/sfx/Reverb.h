#pragma once

#include <vector>

#include "sfx/Signal.h"

namespace sfx {

/// A stereo room: eight damped feedback combs and four all-pass diffusers per channel (the classic
/// Schroeder–Moorer layout), the right channel's delays slightly longer for width. Returns the wet
/// signal only.
class Reverb {
public:
    /// `size` 0..1 sets the decay time, `damping` 0..1 how fast highs die, `rate` the sample rate.
    Reverb(float size, float damping, int rate = Signal::kRate);

    /// The room's response to `dry` (mono or stereo), as a signal of the same shape and length.
    Signal Process(const Signal& dry);
    /// The same for a looping signal: the room runs through the loop several times and the last pass is
    /// kept, so the tail of the end rings on into the start.
    Signal ProcessLoop(const Signal& dry);

private:
    struct Line {
        std::vector<float> buffer;
        std::size_t pos = 0;
        float store = 0.0f;  // comb damping state
    };
    void Run(const Signal& dry, Signal& wet);
    float Comb(Line& line, float in);
    static float AllPass(Line& line, float in);

    float m_feedback;
    float m_damp;
    std::vector<Line> m_combs[2];
    std::vector<Line> m_allpasses[2];
};

}  // namespace sfx
