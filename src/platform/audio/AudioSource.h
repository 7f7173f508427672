#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

namespace eng {

class AudioSystem;

/// Plays a clip from its object's position. The clip is named and resolved through the world's
/// AudioSystem clip cache. Playback time runs in real time multiplied by the pitch, so a clip plays
/// for length ÷ pitch real seconds (game speed does not slow it; set the pitch for that). With the
/// null device the same state is kept without sound: isPlaying turns false once the real time since
/// Play, times the pitch, reaches the clip's length, checked at the end of each frame. A pitch of 0
/// holds the sound where it is. Disabling the component or its object stops it.
class AudioSource : public Component {
public:
    AudioSource() = default;
    /// Copies the settings; the copy is not playing.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    /// Clip name (file stem in a sound folder, or a path); resolved when played.
    std::string clip;
    /// Loudness, 0 to 1 (values outside are clamped when heard).
    float volume = 1.0f;
    /// Playback rate: 2 plays twice as fast and an octave higher; 0 holds; negative counts as 0.
    float pitch = 1.0f;
    /// Restart from the beginning at the end of the clip.
    bool loop = false;
    /// Start playing when the component is enabled (at wake, and on every later enable).
    bool playOnAwake = true;
    /// 0: heard at full volume wherever it is (2D); 1: attenuated by distance and panned (3D);
    /// values between blend the attenuation.
    float spatialBlend = 0.0f;
    /// Distance in metres within which a 3D source is heard at full volume.
    float minDistance = 1.0f;
    /// Distance in metres beyond which a 3D source gets no quieter.
    float maxDistance = 500.0f;

    /// Plays the clip from its start (restarting it when already playing). Does nothing without a
    /// playable clip or without an AudioSystem in the world.
    void Play();
    /// Stops and rewinds.
    void Stop();
    /// Pauses a playing clip; UnPause continues it.
    void Pause();
    void UnPause();
    /// True from Play until the clip ends or is stopped; false while paused.
    bool isPlaying() const { return m_playing && !m_paused; }
    /// Playback position in seconds of the clip (0 when stopped).
    float time() const;
    /// Moves the playback position (clamped to the clip).
    void SetTime(float seconds);

    /// The clip named by `clip`, or null when it names none that loads.
    std::shared_ptr<const AudioClip> GetClip();
    /// Length in seconds of the clip named by `clip` (0 when none loads).
    float clipLength();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    friend class AudioSystem;

    AudioSystem* FindSystem();

    AudioSystem* m_system = nullptr;  // set while registered with the world's audio system
    std::size_t m_slot = 0;           // position in the system's source list
    std::shared_ptr<const AudioClip> m_resolved;  // clip resolved for m_resolvedName
    std::string m_resolvedName;
    std::uint64_t m_resolvedGeneration = 0;  // the cache generation it was resolved in
    std::shared_ptr<const AudioClip> m_playback;  // the clip being played
    bool m_playing = false;
    bool m_paused = false;
    double m_time = 0.0;      // position without a device voice
    double m_lastReal = 0.0;  // real time up to which m_time has advanced
    int m_voice = -1;         // device voice, -1 when none
};

}  // namespace eng
