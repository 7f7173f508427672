/*
 * Holds the playback state of one sound and passes changes on to the world's AudioSystem, which
 * owns the device voices and advances the time. Play resolves the clip, keeps it in m_playback,
 * resets the state and only then asks the system to start. The flags and m_time are kept here
 * whether or not a voice exists, so a source behaves the same without sound. While m_playing is
 * set, m_playback is not null.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"

namespace eng {

// System, slot, voice and playback state keep their defaults, as they belong to one registration;
// a copied voice index would let the copy release the original's voice.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      pitch(other.pitch),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      spatialBlend(other.spatialBlend),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance) {}

AudioSource::~AudioSource() {
    if (m_system) m_system->Unregister(*this);
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause);
}

// Registers on demand, so Play does not depend on OnEnable having registered the source before.
AudioSystem* AudioSource::FindSystem() {
    if (m_system) return m_system;
    if (AudioSystem* system = world().GetSystem<AudioSystem>()) {
        system->Register(*this);
        return system;
    }
    return nullptr;
}

std::shared_ptr<const AudioClip> AudioSource::GetClip() {
    AudioSystem* system = m_system ? m_system : world().GetSystem<AudioSystem>();
    if (!system) return nullptr;
    // A null result is remembered too. Adding a clip or search folder raises the generation, which
    // makes the next call look the name up again.
    if (m_resolvedName != clip || m_resolvedGeneration != system->m_clipGeneration) {
        m_resolved = system->GetClip(clip);
        m_resolvedName = clip;
        m_resolvedGeneration = system->m_clipGeneration;
    }
    return m_resolved;
}

float AudioSource::clipLength() {
    const std::shared_ptr<const AudioClip> c = GetClip();
    return c ? c->length() : 0.0f;
}

void AudioSource::Play() {
    AudioSystem* system = FindSystem();
    if (!system) {
        static bool warned = false;
        if (!warned) spdlog::warn("audio: a source played in a world without an AudioSystem; it stays silent");
        warned = true;
        return;
    }
    std::shared_ptr<const AudioClip> c = GetClip();
    if (!c) {
        // Ends a sound still running from an earlier Play.
        Stop();
        return;
    }
    m_playback = std::move(c);
    m_playing = true;
    m_paused = false;
    m_time = 0.0;
    // Without a voice, time is counted from this moment; it is set before StartSource so that no
    // time from before Play is added.
    m_lastReal = world().time.realtimeSinceStartup;
    system->StartSource(*this);
}

void AudioSource::Stop() {
    if (m_system) m_system->StopSource(*this);
    m_playing = false;
    m_paused = false;
    m_time = 0.0;
    m_playback.reset();
}

void AudioSource::Pause() {
    if (!m_playing || m_paused) return;
    m_paused = true;
    if (m_system) m_system->PauseSource(*this, true);
}

void AudioSource::UnPause() {
    if (!m_playing || !m_paused) return;
    m_paused = false;
    // Leaves out the time between the last frame and this call, which was spent paused.
    m_lastReal = world().time.realtimeSinceStartup;
    if (m_system) m_system->PauseSource(*this, false);
}

float AudioSource::time() const {
    if (!m_playing) return 0.0f;
    return m_system ? m_system->SourceTime(*this) : static_cast<float>(m_time);
}

void AudioSource::SetTime(float seconds) {
    // std::clamp does not catch NaN, so values that are not finite are refused before it.
    if (!m_playing || !std::isfinite(seconds)) return;
    m_time = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(m_playback->length()));
    if (m_system) m_system->SeekSource(*this, static_cast<float>(m_time));
}

void AudioSource::OnEnable() {
    FindSystem();
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    // Comes before Unregister, which frees the voice but leaves m_playing and the held clip
    // untouched.
    Stop();
    if (m_system) m_system->Unregister(*this);
}

void AudioSource::OnDestroy() {
    if (m_system) m_system->Unregister(*this);
}

}  // namespace eng
