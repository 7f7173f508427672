#pragma once

#include <cstddef>
#include <vector>

namespace sfx {

/// A block of float samples in [-1, 1], interleaved when stereo, at a fixed rate.
class Signal {
public:
    static constexpr int kRate = 44100;

    Signal(int channels, int frames, int rate = kRate)
        : m_channels(channels), m_rate(rate), m_data(static_cast<std::size_t>(channels) * frames, 0.0f) {}
    /// A signal long enough for `seconds`.
    static Signal Seconds(int channels, double seconds, int rate = kRate) {
        return Signal(channels, static_cast<int>(seconds * rate + 0.5), rate);
    }

    int channels() const { return m_channels; }
    int rate() const { return m_rate; }
    int frames() const { return static_cast<int>(m_data.size() / m_channels); }
    double seconds() const { return static_cast<double>(frames()) / m_rate; }
    std::vector<float>& data() { return m_data; }
    const std::vector<float>& data() const { return m_data; }

    float& At(int frame, int channel = 0) { return m_data[static_cast<std::size_t>(frame) * m_channels + channel]; }
    float At(int frame, int channel = 0) const {
        return m_data[static_cast<std::size_t>(frame) * m_channels + channel];
    }
    /// Adds to one sample; frames outside the signal are dropped.
    void Add(long frame, int channel, float v) {
        if (frame >= 0 && frame < frames()) At(static_cast<int>(frame), channel) += v;
    }
    /// Adds to one sample, wrapping frames around the ends (for seamless loops).
    void AddWrapped(long frame, int channel, float v) {
        const long n = frames();
        At(static_cast<int>(((frame % n) + n) % n), channel) += v;
    }
    /// Adds a mono value to every channel with an equal-power pan (-1 left … 1 right; mono ignores it).
    void AddPanned(long frame, float v, float pan, bool wrap);

    /// Adds `other` (same channel count) from `offset` frames on, scaled by `gain`.
    void Mix(const Signal& other, float gain, int offset = 0);
    /// Adds a mono signal to every channel with an equal-power pan.
    void MixMono(const Signal& mono, float gain, float pan = 0.0f);

    float Peak() const;
    float Rms() const;
    void Scale(float gain);
    /// Scales so that the largest magnitude becomes `peak` (silence stays silence).
    void NormalizePeak(float peak);
    /// Raised-cosine fades over the first / last `seconds`.
    void FadeIn(double seconds);
    void FadeOut(double seconds);
    /// Removes DC and sub-audible rumble (second-order high-pass at `hz`), per channel.
    void HighPass(float hz);
    /// Second-order low-pass at `hz` applied `passes` times, per channel.
    void LowPass(float hz, int passes = 1);

private:
    int m_channels;
    int m_rate;
    std::vector<float> m_data;
};

}  // namespace sfx
