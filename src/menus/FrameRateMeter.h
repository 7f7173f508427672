#pragma once

#include <string>

/// The frame-rate measurement shared by the statistics bar and the frame-rate label: frames are
/// counted and, once more than `updateInterval` seconds of real time have passed since the interval
/// began, averaged over it. The fields are the owner's own, so the arithmetic is a free-standing step.
class FrameRateMeter {
public:
    /// Counts one frame at real time `now`. When the interval is over, sets `fps` to frames per
    /// second over it (computed in double), restarts the interval at `now` and returns true.
    static bool Count(int& frames, double& lastInterval, float& fps, float updateInterval, double now);

    /// The rate as shown: truncated toward zero, plain decimal.
    static std::string Format(float fps);
};
