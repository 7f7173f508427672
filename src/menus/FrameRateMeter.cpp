/*
 * Measures a frame rate over intervals held by the caller and formats it as a whole number.
 */
#include "menus/FrameRateMeter.h"

#include <cmath>

bool FrameRateMeter::Count(int& frames, double& lastInterval, float& fps, float updateInterval, double now) {
    frames += 1;
    if (!(lastInterval + static_cast<double>(updateInterval) < now)) return false;
    // Divides by the time that really passed, not by updateInterval: 30 frames over 0.6 s give 50.
    fps = static_cast<float>(static_cast<double>(frames) / (now - lastInterval));
    frames = 0;
    lastInterval = now;
    return true;
}

std::string FrameRateMeter::Format(float fps) {
    if (!std::isfinite(fps)) return "0";
    // Truncation toward zero; the clamp keeps absurd rates from overflowing the integer.
    const double t = std::trunc(static_cast<double>(fps));
    const long long v = t > 1e12 ? 1000000000000LL : t < -1e12 ? -1000000000000LL : static_cast<long long>(t);
    return std::to_string(v);
}
