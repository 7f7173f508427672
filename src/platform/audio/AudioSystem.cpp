/*
 * Runs the sounds of a world: it caches clips, picks the listener, computes loudness and decides
 * which sources hold a device voice. Sources and listeners register themselves, and StartSource
 * tries to get a voice at once. Render then advances each playing source, by reading the device
 * when it has a voice and by counting real time otherwise. A source without a voice is offered one
 * again at each later Render. The lists hold plain pointers, so members unregister before they go,
 * and the destructor clears their pointers back to the system.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>

#include <spdlog/spdlog.h>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/WavReader.h"
#include "platform/core/World.h"

namespace eng {

namespace {

// The cap applies to device voices and to time counted here alike, so both reach the end of a clip
// at the same rate.
constexpr float kMaxPitch = 10.0f;
// Slack when comparing a clip position with its length, so that steps which add up to the length end it.
constexpr double kEndSlack = 1e-6;

// std::clamp lets NaN through, so NaN and infinity are turned into 0 before they can reach the
// device.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float PlayPitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 0.0f; }

}  // namespace

AudioSystem::AudioSystem(AudioOutput output, int loopbackRate) {
    std::string error;
    switch (output) {
        case AudioOutput::Null:
            spdlog::info("audio: headless, using the null device (no sound, sources keep their state)");
            // m_device stays null, the same state as after a failed open; the other methods test
            // for it.
            return;
        case AudioOutput::Loopback:
            m_device = AudioDevice::OpenLoopback(loopbackRate, error);
            break;
        case AudioOutput::Default:
            m_device = AudioDevice::OpenDefault(error);
            break;
    }
    if (m_device) {
        m_deviceName = m_device->name();
        spdlog::info("audio: playing on '{}'", m_deviceName);
        m_device->SetListener(m_masterVolume, Vec3(0.0f), kForward, kUp);
    } else {
        spdlog::info("audio: {}; using the null device (no sound, sources keep their state)", error);
    }
}

AudioSystem::~AudioSystem() {
    for (AudioSource* s : m_sources) {
        FreeVoice(*s);
        // A source may outlive the system; with the pointer cleared, its destructor does not call
        // back into it.
        s->m_system = nullptr;
        s->m_playing = false;
        s->m_playback.reset();
    }
    for (AudioListener* l : m_listeners) l->m_system = nullptr;
}

// ---- master volume ----

void AudioSystem::SetMasterVolume(float volume) {
    if (!std::isfinite(volume)) {
        spdlog::warn("audio: master volume {} refused (not a number); it stays {}", volume, m_masterVolume);
        return;
    }
    m_masterVolume = std::clamp(volume, 0.0f, 1.0f);
    // The device takes gain and pose together, so the pose of the last Render is sent again.
    if (m_device) m_device->SetListener(m_masterVolume, m_lastListener.position, m_lastListener.forward,
                                        m_lastListener.up);
}

// ---- clips ----

void AudioSystem::AddSearchFolder(const std::string& folder) {
    m_folders.push_back(folder);
    // Names that were not found may be found now.
    std::erase_if(m_clips, [](const auto& entry) { return entry.second == nullptr; });
    // AudioSource::GetClip compares this number and looks its clip up again when it has changed.
    ++m_clipGeneration;
}

std::shared_ptr<const AudioClip> AudioSystem::GetClip(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // The entry may be null, which marks a failed lookup; this saves searching the disk and
    // warning at each call.
    if (auto it = m_clips.find(nameOrPath); it != m_clips.end()) return it->second;

    namespace fs = std::filesystem;
    std::vector<std::string> candidates;
    std::error_code ec;
    // The name as a path comes first, then each folder in the order added, with the exact name
    // before ".wav". For "hit" and a folder "sfx" that is "hit", "sfx/hit", "sfx/hit.wav".
    if (fs::is_regular_file(nameOrPath, ec)) candidates.push_back(nameOrPath);
    for (const std::string& folder : m_folders) {
        candidates.push_back((fs::path(folder) / nameOrPath).string());
        candidates.push_back((fs::path(folder) / (nameOrPath + ".wav")).string());
    }
    std::shared_ptr<const AudioClip> found;
    bool seen = false;
    for (const std::string& path : candidates) {
        if (!fs::is_regular_file(path, ec)) continue;
        seen = true;
        AudioClip clip;
        std::string error;
        if (!WavReader::Load(path, clip, error)) {
            spdlog::warn("audio: clip '{}' refused: {}", nameOrPath, error);
            // The first file that exists decides. A broken one ends the search without trying
            // later folders, and `seen` keeps the "not found" warning away.
            break;
        }
        found = std::make_shared<const AudioClip>(std::move(clip));
        break;
    }
    if (!seen)
        spdlog::warn("audio: clip '{}' not found (searched {} folder{})", nameOrPath, m_folders.size(),
                     m_folders.size() == 1 ? "" : "s");
    m_clips[nameOrPath] = found;
    return found;
}

bool AudioSystem::AddClip(AudioClip clip) {
    if (clip.name.empty() || !clip.valid()) {
        spdlog::warn("audio: clip '{}' refused: {}", clip.name,
                     clip.name.empty() ? "it has no name" : "no samples or an unplayable format");
        return false;
    }
    // Copied first because the right side of the assignment below is evaluated before the left,
    // when clip.name has already been moved out.
    std::string name = clip.name;
    // Replaces a clip of the same name; sources playing the old one hold it through their own
    // pointer.
    m_clips[name] = std::make_shared<const AudioClip>(std::move(clip));
    ++m_clipGeneration;
    return true;
}

std::size_t AudioSystem::clipCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_clips.begin(), m_clips.end(), [](const auto& e) { return e.second != nullptr; }));
}

// ---- listener and loudness ----

GameObject* AudioSystem::ListenerObject(World& world) const {
    // Searched from the back, where the most recently registered listener stands; listeners in
    // other scenes are skipped.
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it)
        if ((*it)->isActiveAndEnabled() && &(*it)->scene() == &world.scene()) return &(*it)->gameObject();
    // When set, the fallback replaces the tag search entirely, even if it returns null.
    if (m_listenerFallback) return m_listenerFallback(world);
    return world.scene().FindWithTag("MainCamera");
}

ListenerPose AudioSystem::CurrentListener(World& world) const {
    ListenerPose pose;
    if (GameObject* go = ListenerObject(world)) {
        pose.position = go->transform().position();
        pose.forward = go->transform().forward();
        pose.up = go->transform().up();
    }
    return pose;
}

float AudioSystem::GainAt(const AudioSource& source, Vec3 listenerPosition) const {
    const float volume = Clamp01(source.volume);
    const float blend = Clamp01(source.spatialBlend);
    if (blend <= 0.0f) return volume;
    // The lower bound keeps the distance used as divisor above zero.
    const float minD = std::isfinite(source.minDistance) ? std::max(source.minDistance, 1e-3f) : 1.0f;
    // Never below minD, since std::clamp needs its lower limit not to exceed the upper.
    const float maxD = std::isfinite(source.maxDistance) ? std::max(source.maxDistance, minD) : minD;
    const float d = glm::length(source.transform().position() - listenerPosition);
    // Gain falls as minD over distance: with minD 1 and distance 4 it is 0.25, and a blend of 0.5
    // at volume 1 gives 0.5 + 0.5 × 0.25 = 0.625. Beyond maxD it stays constant.
    const float attenuation = minD / std::clamp(std::isfinite(d) ? d : maxD, minD, maxD);
    return volume * ((1.0f - blend) + blend * attenuation);
}

float AudioSystem::SourceGain(const AudioSource& source) const {
    return GainAt(source, CurrentListener(source.world()).position);
}

float AudioSystem::AudibleGain(const AudioSource& source) const {
    // The master volume is multiplied in only here, because voices get it through the listener's
    // gain and not through their own.
    return source.isPlaying() ? m_masterVolume * SourceGain(source) : 0.0f;
}

int AudioSystem::playingCount() const {
    // Paused sources are counted, as pausing leaves m_playing set.
    return static_cast<int>(
        std::count_if(m_sources.begin(), m_sources.end(), [](const AudioSource* s) { return s->m_playing; }));
}

int AudioSystem::voiceCount() const {
    return static_cast<int>(std::count_if(m_sources.begin(), m_sources.end(),
                                          [](const AudioSource* s) { return s->m_playing && s->m_voice >= 0; }));
}

// ---- frame ----

void AudioSystem::Render(World& world) {
    const ListenerPose listener = CurrentListener(world);
    // Kept for SetMasterVolume, which has no world to ask for the listener.
    m_lastListener = listener;
    if (m_device) m_device->SetListener(m_masterVolume, listener.position, listener.forward, listener.up);
    const double now = world.time.realtimeSinceStartup;
    for (AudioSource* s : m_sources) Advance(*s, now, listener);
}

void AudioSystem::Advance(AudioSource& s, double now, const ListenerPose& listener) {
    if (!s.m_playing) return;
    const double length = s.m_playback->length();
    if (s.m_voice >= 0) {
        // Active is true for paused voices, so false means that the clip has run to its end.
        if (!m_device->Active(s.m_voice)) {
            FreeVoice(s);
            s.m_playing = false;
            s.m_paused = false;
            s.m_time = 0.0;
            s.m_playback.reset();
            return;
        }
        // SourceTime falls back to this value if the voice ends before the next Render.
        s.m_time = m_device->Offset(s.m_voice);
        m_device->Update(s.m_voice, ParamsFor(s, listener));
        s.m_lastReal = now;
        return;
    }
    // Without a voice the position is kept here, in real time × pitch.
    if (!s.m_paused) s.m_time += std::max(now - s.m_lastReal, 0.0) * PlayPitch(s.pitch);
    // Updated while paused as well, so the pause is not added to the position later. With 0.5 s
    // since the last frame and pitch 2 the position moves by 1 s.
    s.m_lastReal = now;
    if (s.m_time + kEndSlack >= length) {
        if (s.loop && length > 0.0) {
            // A long frame may pass the end several times: at length 2, position 5 becomes 1. A
            // length of 0 is excluded above, as fmod would give NaN.
            s.m_time = std::fmod(s.m_time, length);
            // The slack lets a position just short of the end in here, and fmod leaves it
            // unchanged: at length 2, 1.9999995 is set to 0.
            if (length - s.m_time <= kEndSlack) s.m_time = 0.0;
        } else {
            s.m_playing = false;
            s.m_paused = false;
            s.m_time = 0.0;
            s.m_playback.reset();
            return;
        }
    }
    // A voice freed by another source lets this one be heard from where it is.
    if (m_device) GiveVoice(s, listener);
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& s, const ListenerPose& listener) const {
    VoiceParams p;
    p.gain = GainAt(s, listener.position);
    p.pitch = PlayPitch(s.pitch);
    p.loop = s.loop;
    // The device pans mono clips only; stereo clips always play as 2D.
    p.positional = Clamp01(s.spatialBlend) > 0.0f && s.m_playback && s.m_playback->channels == 1;
    p.position = s.transform().position();
    return p;
}

void AudioSystem::GiveVoice(AudioSource& s, const ListenerPose& listener) {
    // Returns early for a source that already has a voice, so a restart has to free the old one
    // first. If no voice can be had, the source stays on counted time.
    if (!m_device || s.m_voice >= 0 || !s.m_playing) return;
    const int voice = m_device->AcquireVoice();
    if (voice < 0) return;
    if (!m_device->Start(voice, s.m_playback, static_cast<float>(s.m_time), ParamsFor(s, listener))) {
        // Returned to the pool, since m_voice is not set yet and FreeVoice would not find it.
        m_device->ReleaseVoice(voice);
        return;
    }
    s.m_voice = voice;
    // Start sets the voice playing, so a source that is paused has to be paused again.
    if (s.m_paused) m_device->Pause(voice);
}

void AudioSystem::FreeVoice(AudioSource& s) {
    if (s.m_voice < 0) return;
    if (m_device) m_device->ReleaseVoice(s.m_voice);
    s.m_voice = -1;
}

// ---- called by sources and listeners ----

void AudioSystem::Register(AudioSource& s) {
    if (s.m_system == this) return;
    assert(!s.m_system && "an audio source is registered with another audio system");
    s.m_system = this;
    // The stored position lets Unregister remove the source without searching the list.
    s.m_slot = m_sources.size();
    m_sources.push_back(&s);
}

void AudioSystem::Unregister(AudioSource& s) {
    if (s.m_system != this) return;
    FreeVoice(s);
    const std::size_t slot = s.m_slot;
    assert(slot < m_sources.size() && m_sources[slot] == &s);
    // The last source fills the gap and learns its new slot: removing slot 0 of 3 moves slot 2 to
    // 0. For the last slot this assigns the source to itself. The order of sources changes, which
    // nothing here relies on.
    m_sources[slot] = m_sources.back();
    m_sources[slot]->m_slot = slot;
    m_sources.pop_back();
    s.m_system = nullptr;
}

void AudioSystem::Register(AudioListener& l) {
    // Removing it first avoids a double entry and moves a listener that is enabled again to the
    // end, where it counts as the newest.
    Unregister(l);
    l.m_system = this;
    m_listeners.push_back(&l);
}

void AudioSystem::Unregister(AudioListener& l) {
    // Keeps the order of the others, which ListenerObject depends on.
    std::erase(m_listeners, &l);
    if (l.m_system == this) l.m_system = nullptr;
}

void AudioSystem::StartSource(AudioSource& s) {
    if (m_device) {
        FreeVoice(s);
        GiveVoice(s, CurrentListener(s.world()));
    }
}

void AudioSystem::StopSource(AudioSource& s) { FreeVoice(s); }

void AudioSystem::PauseSource(AudioSource& s, bool paused) {
    // Without a voice the source's own m_paused is enough, as Advance reads it.
    if (s.m_voice < 0) return;
    if (paused) m_device->Pause(s.m_voice);
    else m_device->Resume(s.m_voice);
}

void AudioSystem::SeekSource(AudioSource& s, float seconds) {
    // Without a voice there is nothing to do, because SetTime has already stored the position in
    // m_time.
    if (s.m_voice >= 0) m_device->SetOffset(s.m_voice, seconds);
}

float AudioSystem::SourceTime(const AudioSource& s) const {
    // The voice may have ended since the last Render; the position stored then is returned
    // instead.
    if (s.m_voice >= 0 && m_device->Active(s.m_voice)) return m_device->Offset(s.m_voice);
    return static_cast<float>(s.m_time);
}

void AudioSystem::RenderLoopback(std::span<float> out, int frames) {
    // Callers must have opened the system with loopback output, and that open must have succeeded.
    assert(m_device && m_device->loopback() && "RenderLoopback needs an AudioSystem opened with AudioOutput::Loopback");
    m_device->RenderLoopback(out, frames);
}

}  // namespace eng
