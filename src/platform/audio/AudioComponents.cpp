/*
 * Adds the two audio component types to the shared type registry under the names given as strings.
 */
#include "platform/audio/AudioComponents.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflect.h"

namespace eng {

void RegisterAudioComponents() {
    TypeRegistry::Instance().Add<AudioSource>("AudioSource");
    TypeRegistry::Instance().Add<AudioListener>("AudioListener");
}

}  // namespace eng
