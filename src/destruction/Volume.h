#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Sets a sound object's loudness from a per-object multiplier and the effects volume, and makes its
/// pitch follow the game speed so that sounds play slower and lower in slow motion.
class Volume : public eng::Component {
public:
    /// The audio source to control.
    eng::Ref<eng::AudioSource> AS;
    /// Volume multiplier, 0 to 1.
    float mult = 1.0f;

    /// `mult` <- newMult and the source's volume <- newMult x effects volume.
    void SetMultiplier(float newMult);

    void Awake() override;
    void Update() override;

    static void Reflect(eng::TypeBuilder<Volume>& t) {
        t.Field("AS", &Volume::AS).Field("mult", &Volume::mult).Op("SetMultiplier", &Volume::SetMultiplier);
    }
};
