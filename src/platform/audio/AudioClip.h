#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

/// A decoded sound: 16-bit samples, interleaved when stereo. Immutable once it is in a clip cache.
class AudioClip {
public:
    /// Cache name (file stem or the name it was added under).
    std::string name;
    /// Interleaved signed 16-bit samples, `frames() × channels` of them.
    std::vector<std::int16_t> samples;
    /// Frames per second.
    int sampleRate = 0;
    /// 1 (mono) or 2 (stereo, left first).
    int channels = 0;

    /// Number of sample frames (one sample per channel each).
    int frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
    /// Duration in seconds at pitch 1.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(static_cast<double>(frames()) / sampleRate) : 0.0f;
    }
    /// True when the clip holds at least one frame in a format the engine plays.
    bool valid() const {
        return (channels == 1 || channels == 2) && sampleRate > 0 && !samples.empty() &&
               samples.size() % static_cast<std::size_t>(channels) == 0;
    }
};

}  // namespace eng
