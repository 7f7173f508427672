#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/MathTypes.h"

namespace eng {

/// Settings of one playing voice, in the engine's frame (x right, y up, z forward).
struct VoiceParams {
    float gain = 1.0f;
    /// Playback rate; 0 holds the voice where it is.
    float pitch = 1.0f;
    bool loop = false;
    /// False: heard from the listener's own position (2D).
    bool positional = false;
    Vec3 position{0.0f};
};

/// The OpenAL side of the audio system: one device and context, a pool of voices (sources) and one
/// buffer per clip. Distance attenuation is computed by the AudioSystem, so the device runs without a
/// distance model and without Doppler; it only pans positional voices. Only the AudioSystem uses it.
class AudioDevice {
public:
    /// Opens the platform's default output; null with `error` set when none opens.
    static std::unique_ptr<AudioDevice> OpenDefault(std::string& error);
    /// Opens a device that renders stereo float samples into memory on request (RenderLoopback).
    static std::unique_ptr<AudioDevice> OpenLoopback(int sampleRate, std::string& error);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    const std::string& name() const { return m_name; }
    bool loopback() const { return m_loopback; }
    int loopbackRate() const { return m_loopbackRate; }

    /// A free voice, or -1 when the device has no more sources.
    int AcquireVoice();
    /// Stops the voice and returns it to the pool.
    void ReleaseVoice(int voice);
    /// Starts `clip` on `voice` from `offsetSeconds` with `params`; false when the clip cannot be loaded.
    bool Start(int voice, const std::shared_ptr<const AudioClip>& clip, float offsetSeconds, const VoiceParams& params);
    /// Applies changed settings to a started voice (a pitch of 0 pauses it, a positive pitch resumes it).
    void Update(int voice, const VoiceParams& params);
    void Pause(int voice);
    void Resume(int voice);
    /// True while the voice plays or is paused (it has not reached its end).
    bool Active(int voice) const;
    /// Playback position in seconds of the clip.
    float Offset(int voice) const;
    void SetOffset(int voice, float seconds);

    void SetListener(float gain, Vec3 position, Vec3 forward, Vec3 up);
    /// Renders `frames` stereo frames (interleaved floats) on a loopback device.
    void RenderLoopback(std::span<float> out, int frames);

private:
    AudioDevice() = default;
    bool CreateContext(const int* attributes, std::string& error);
    void Bind() const;
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);

    struct Voice {
        unsigned source = 0;
        bool inUse = false;
        bool held = false;  // paused because its pitch is 0
        bool paused = false;  // paused on request
    };

    void* m_device = nullptr;   // ALCdevice*
    void* m_context = nullptr;  // ALCcontext*
    std::string m_name;
    bool m_loopback = false;
    int m_loopbackRate = 0;
    void* m_renderSamples = nullptr;  // alcRenderSamplesSOFT
    std::vector<Voice> m_voices;
    bool m_poolExhausted = false;
    std::unordered_map<std::shared_ptr<const AudioClip>, unsigned> m_buffers;
};

}  // namespace eng
