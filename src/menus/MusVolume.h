#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

namespace eng {
class AudioSource;
}

/// Puts a music source at the music volume when it starts, and again whenever the music volume
/// setting changes later, so every music source follows the settings panel's slider. The pause menu
/// also holds the scene's music source (the first one carrying this component) at that volume every
/// frame while it is open.
class MusVolume : public eng::Component {
public:
    /// The music source; the audio source on this object when not set.
    eng::Ref<eng::AudioSource> AS;

    /// The controlled source, or null.
    eng::AudioSource* Source() const;

    void Awake() override;
    void Start() override;
    void Update() override;

    static void Reflect(eng::TypeBuilder<MusVolume>& t);

private:
    /// The music volume last applied; -1 before the start.
    float m_applied = -1.0f;
};
