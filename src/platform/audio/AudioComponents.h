#pragma once

namespace eng {

/// Registers the audio components (AudioSource, AudioListener) with the type registry.
void RegisterAudioComponents();

}  // namespace eng
