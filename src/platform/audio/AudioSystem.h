#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/MathTypes.h"
#include "platform/core/WorldSystem.h"

namespace eng {

class AudioDevice;
class AudioListener;
class AudioSource;
class GameObject;
struct VoiceParams;

/// Where the audio system sends its sound.
enum class AudioOutput {
    Default,   ///< the platform's default output, or the null device when none opens
    Null,      ///< no device (headless): sources keep their state silently
    Loopback,  ///< rendered into memory on request (exact tests)
};

/// Placement of the listener in world space.
struct ListenerPose {
    Vec3 position{0.0f};
    Vec3 forward = kForward;
    Vec3 up = kUp;
};

/// The world's audio: the output device (or the null device), the clip cache, the listener and the
/// playing sources. Each frame, after the late updates, it moves the listener to the active
/// AudioListener (or the object tagged "MainCamera"), advances the sources and applies their settings.
/// Distance attenuation is computed here the same way with or without a device: a 3D source is heard
/// at minDistance ÷ (distance clamped to [minDistance, maxDistance]) of its volume.
class AudioSystem final : public WorldSystem {
public:
    /// Opens the output. A Default output that cannot open falls back to the null device; every choice
    /// writes one line to the engine log saying which device plays.
    explicit AudioSystem(AudioOutput output = AudioOutput::Default, int loopbackRate = 44100);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    int SystemOrder() const override { return 500; }
    void Render(World& world) override;

    /// True when sound reaches a device (a real output or the loopback).
    bool hasDevice() const { return m_device != nullptr; }
    /// Name of the output device, "null" without one.
    const std::string& deviceName() const { return m_deviceName; }

    /// The listener's gain, 0 to 1: scales everything heard.
    float masterVolume() const { return m_masterVolume; }
    /// Sets the listener's gain, clamped to [0, 1]; a value that is not a number is refused with a log line.
    void SetMasterVolume(float volume);

    // ---- clips ----
    /// Adds a folder searched for clips by name: "<folder>/<name>" and "<folder>/<name>.wav".
    void AddSearchFolder(const std::string& folder);
    /// The clip named `nameOrPath` (a path to a file or a name in the search folders), loaded once and
    /// kept. Null, with one log line giving the reason, when it cannot be found or read.
    std::shared_ptr<const AudioClip> GetClip(const std::string& nameOrPath);
    /// Adds (or replaces) an in-memory clip under `clip.name`; false, logged, when the clip is not playable.
    bool AddClip(AudioClip clip);
    /// Number of clips loaded.
    std::size_t clipCount() const;

    // ---- listener and loudness ----
    /// Where the listener is now: the active AudioListener, else the object tagged "MainCamera" (or
    /// what the listener fallback finds), else the world origin facing forward.
    ListenerPose CurrentListener(World& world) const;
    /// The object the listener follows, or null.
    GameObject* ListenerObject(World& world) const;
    /// Replaces the "MainCamera" tag lookup used when no AudioListener is enabled (for example with
    /// the renderer's own choice of main camera); an empty function restores the tag lookup.
    void SetListenerFallback(std::function<GameObject*(World&)> find) { m_listenerFallback = std::move(find); }
    /// Gain of `source` from its volume, spatial blend and distance to the listener (master volume not included).
    float SourceGain(const AudioSource& source) const;
    /// What the listener hears of `source`: master volume × SourceGain; 0 when it is not playing.
    float AudibleGain(const AudioSource& source) const;

    /// Number of registered sources that are playing.
    int playingCount() const;
    /// Number of playing sources that hold a device voice (the rest play without one).
    int voiceCount() const;

    /// Renders `frames` stereo frames (interleaved floats in [-1, 1]) of the loopback output.
    void RenderLoopback(std::span<float> out, int frames);

private:
    friend class AudioSource;
    friend class AudioListener;

    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    void Register(AudioListener& listener);
    void Unregister(AudioListener& listener);
    void StartSource(AudioSource& source);
    void StopSource(AudioSource& source);
    void PauseSource(AudioSource& source, bool paused);
    void SeekSource(AudioSource& source, float seconds);
    float SourceTime(const AudioSource& source) const;
    void Advance(AudioSource& source, double now, const ListenerPose& listener);
    void GiveVoice(AudioSource& source, const ListenerPose& listener);
    void FreeVoice(AudioSource& source);
    VoiceParams ParamsFor(const AudioSource& source, const ListenerPose& listener) const;
    float GainAt(const AudioSource& source, Vec3 listenerPosition) const;

    std::unique_ptr<AudioDevice> m_device;
    std::string m_deviceName = "null";
    float m_masterVolume = 1.0f;
    std::vector<std::string> m_folders;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> m_clips;  // null: lookup failed
    std::uint64_t m_clipGeneration = 1;  // changes when names may resolve differently
    std::vector<AudioSource*> m_sources;
    std::vector<AudioListener*> m_listeners;  // most recently enabled last
    ListenerPose m_lastListener;
    std::function<GameObject*(World&)> m_listenerFallback;
};

}  // namespace eng
