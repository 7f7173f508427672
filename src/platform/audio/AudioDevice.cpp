/*
 * Drives OpenAL for the audio system: it opens a device with its context, hands out sources as
 * voices known by index, and uploads each clip object once. A voice is acquired, started, updated
 * and finally released; its source is then reused, while buffers stay until the destructor. OpenAL
 * acts on whichever context is current, so the calls on voices and the listener bind this device's
 * context first. Two flags per voice keep a hold at pitch 0 apart from a requested pause, and a
 * voice runs only when both are off.
 */
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cassert>

#include <spdlog/spdlog.h>

namespace eng {

namespace {

// More voices than a scene audibly needs; OpenAL Soft's default limit is 256 sources.
constexpr std::size_t kMaxVoices = 128;

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }

// The engine's frame has z forward with x to the right; OpenAL's has z backward.
void ToAl(Vec3 v, ALfloat* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenDefault(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no audio output device could be opened";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used. From the next line on the object
    // owns the device, and its destructor closes it if CreateContext fails.
    std::unique_ptr<AudioDevice> d(new AudioDevice());
    d->m_device = device;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    d->m_name = name ? name : "default";
    if (!d->CreateContext(nullptr, error)) return nullptr;
    return d;
}

std::unique_ptr<AudioDevice> AudioDevice::OpenLoopback(int sampleRate, std::string& error) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "the OpenAL implementation has no loopback rendering";
        return nullptr;
    }
    // These functions belong to an extension, so their addresses are fetched at run time instead
    // of being linked.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) {
        error = "the loopback functions are missing";
        return nullptr;
    }
    ALCdevice* device = open(nullptr);
    if (!device) {
        error = "the loopback device could not be opened";
        return nullptr;
    }
    std::unique_ptr<AudioDevice> d(new AudioDevice());
    d->m_device = device;
    d->m_name = "loopback";
    d->m_loopback = true;
    d->m_loopbackRate = sampleRate;
    d->m_renderSamples = reinterpret_cast<void*>(render);
    // The list is pairs of key and value ended by 0. Stereo and float must match what
    // RenderLoopback writes into its buffer; HRTF filtering is switched off.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,            sampleRate,      ALC_HRTF_SOFT,        ALC_FALSE,
                                 0};
    if (!d->CreateContext(attributes, error)) return nullptr;
    return d;
}

bool AudioDevice::CreateContext(const int* attributes, std::string& error) {
    ALCcontext* context = alcCreateContext(Dev(m_device), attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        // m_context is not set yet, so the destructor would not destroy a context that was created
        // but could not be made current.
        if (context) alcDestroyContext(context);
        error = "the audio context could not be created on '" + m_name + "'";
        return false;
    }
    m_context = context;
    // Each voice's gain already contains the distance, so a model here would attenuate twice. Both
    // settings apply to the current context and therefore follow alcMakeContextCurrent.
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
    return true;
}

// The order matters: OpenAL refuses to delete a buffer that is still attached to a source, the
// context must not be current when it is destroyed, and the device can close only after its
// context is gone.
AudioDevice::~AudioDevice() {
    if (m_context) {
        alcMakeContextCurrent(static_cast<ALCcontext*>(m_context));
        for (Voice& v : m_voices) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
        }
        for (auto& [clip, buffer] : m_buffers) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_context));
    }
    if (m_device) alcCloseDevice(Dev(m_device));
}

void AudioDevice::Bind() const {
    // Several worlds (tests) may each hold a device; calls go to this one's context.
    if (alcGetCurrentContext() != m_context) alcMakeContextCurrent(static_cast<ALCcontext*>(m_context));
}

// Takes the first free voice and generates a new source only when there is none. The vector never
// shrinks, so an index stays valid for the life of the device.
int AudioDevice::AcquireVoice() {
    Bind();
    for (std::size_t i = 0; i < m_voices.size(); ++i)
        if (!m_voices[i].inUse) {
            m_voices[i].inUse = true;
            return static_cast<int>(i);
        }
    // Sources without a voice ask again on later frames; the flag spares them a failing OpenAL
    // call and a log line each time.
    if (m_poolExhausted || m_voices.size() >= kMaxVoices) return -1;
    // Clears any earlier error, so that the check below speaks for alGenSources alone.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        // The device's own limit: further sources play without a voice.
        m_poolExhausted = true;
        spdlog::info("audio: the device gives no more than {} voices", m_voices.size());
        return -1;
    }
    Voice v;
    v.source = source;
    v.inUse = true;
    m_voices.push_back(v);
    return static_cast<int>(m_voices.size() - 1);
}

void AudioDevice::ReleaseVoice(int voice) {
    Bind();
    assert(voice >= 0 && static_cast<std::size_t>(voice) < m_voices.size() && "released an unknown voice");
    Voice& v = m_voices[static_cast<std::size_t>(voice)];
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    // Keeps the OpenAL source and sets all flags back to false, which makes the voice free.
    v = Voice{v.source};
}

// The key is the clip object, not its name, so a clip that replaces another under the same name
// gets its own buffer. The map also keeps the clip alive. A result of 0 means failure and is not
// stored, so a later start tries again.
unsigned AudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    if (auto it = m_buffers.find(clip); it != m_buffers.end()) return it->second;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                 static_cast<ALsizei>(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        spdlog::warn("audio: clip '{}' could not be loaded into the device", clip->name);
        return 0;
    }
    m_buffers.emplace(clip, buffer);
    return buffer;
}

bool AudioDevice::Start(int voice, const std::shared_ptr<const AudioClip>& clip, float offsetSeconds,
                        const VoiceParams& params) {
    Bind();
    Voice& v = m_voices.at(static_cast<std::size_t>(voice));
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return false;
    // OpenAL does not allow changing the buffer of a source that is playing or paused.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    // Cleared before Update, which sets `held` again when the pitch is 0; the test after the
    // offset depends on that result.
    v.held = false;
    v.paused = false;
    Update(voice, params);
    alSourcef(v.source, AL_SEC_OFFSET, offsetSeconds);
    if (!v.held) alSourcePlay(v.source);
    else {
        // A voice started at pitch 0 waits, paused at its offset, until its pitch rises.
        alSourcePlay(v.source);
        // OpenAL ignores a pause on a source that is not playing, hence the play just before. Left
        // unstarted, the voice would look ended to Active.
        alSourcePause(v.source);
    }
    return true;
}

void AudioDevice::Update(int voice, const VoiceParams& params) {
    Bind();
    Voice& v = m_voices.at(static_cast<std::size_t>(voice));
    alSourcef(v.source, AL_GAIN, std::max(params.gain, 0.0f));
    alSourcei(v.source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
    ALfloat p[3] = {0.0f, 0.0f, 0.0f};
    if (params.positional) ToAl(params.position, p);
    // A voice that is not positional sits at zero relative to the listener, so it moves along with
    // it and is not panned.
    alSourcei(v.source, AL_SOURCE_RELATIVE, params.positional ? AL_FALSE : AL_TRUE);
    alSourcefv(v.source, AL_POSITION, p);
    // Written as a negation so that NaN holds the voice too.
    const bool hold = !(params.pitch > 0.0f);
    if (!hold) alSourcef(v.source, AL_PITCH, params.pitch);
    if (hold && !v.held) {
        v.held = true;
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) alSourcePause(v.source);
    } else if (!hold && v.held) {
        v.held = false;
        // After Pause, then pitch 0, then pitch 1, the voice stays silent until Resume clears the
        // other flag.
        if (!v.paused) alSourcePlay(v.source);
    }
}

void AudioDevice::Pause(int voice) {
    Bind();
    Voice& v = m_voices.at(static_cast<std::size_t>(voice));
    v.paused = true;
    alSourcePause(v.source);
}

void AudioDevice::Resume(int voice) {
    Bind();
    Voice& v = m_voices.at(static_cast<std::size_t>(voice));
    v.paused = false;
    // At pitch 0 only the flag changes; Update starts the voice once the pitch rises.
    if (!v.held) alSourcePlay(v.source);
}

bool AudioDevice::Active(int voice) const {
    Bind();
    const Voice& v = m_voices.at(static_cast<std::size_t>(voice));
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    // A paused voice must count as active, or the audio system would take it for finished and free
    // it.
    return state == AL_PLAYING || state == AL_PAUSED;
}

float AudioDevice::Offset(int voice) const {
    Bind();
    ALfloat seconds = 0.0f;
    alGetSourcef(m_voices.at(static_cast<std::size_t>(voice)).source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioDevice::SetOffset(int voice, float seconds) {
    Bind();
    alSourcef(m_voices.at(static_cast<std::size_t>(voice)).source, AL_SEC_OFFSET, seconds);
}

void AudioDevice::SetListener(float gain, Vec3 position, Vec3 forward, Vec3 up) {
    Bind();
    alListenerf(AL_GAIN, gain);
    ALfloat p[3];
    ToAl(position, p);
    alListenerfv(AL_POSITION, p);
    // OpenAL expects six floats here, the forward vector followed by the up vector.
    ALfloat orientation[6];
    ToAl(forward, orientation);
    ToAl(up, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioDevice::RenderLoopback(std::span<float> out, int frames) {
    Bind();
    assert(m_loopback && "RenderLoopback needs a loopback device");
    // Each frame takes two floats, so 480 frames need room for 960. Playback on a loopback device
    // advances only by the frames rendered here.
    assert(out.size() >= static_cast<std::size_t>(frames) * 2 && "loopback buffer too small for the frames asked");
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_renderSamples)(Dev(m_device), out.data(), frames);
}

}  // namespace eng
