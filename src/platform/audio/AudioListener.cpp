/*
 * Keeps the listener registered with the world's audio system while enabled; the destructor
 * unregisters too, since the system stores plain pointers.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"

namespace eng {

AudioListener::~AudioListener() {
    if (m_system) m_system->Unregister(*this);
}

void AudioListener::OnEnable() {
    if (AudioSystem* system = world().GetSystem<AudioSystem>()) system->Register(*this);
}

void AudioListener::OnDisable() {
    if (m_system) m_system->Unregister(*this);
}

}  // namespace eng
