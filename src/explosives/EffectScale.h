#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

/// Makes an effect follow its object's scale: when it starts, the particle systems below it get their
/// sizes, speeds, emitting radius and gravity, and the lights their reach, multiplied by the object's
/// world scale (x axis), and bursts already emitted are spread to the new size. A charge scales
/// its visual explosion this way (its `sizer`), so a large charge's fireball is larger.
class EffectScale : public eng::Component {
public:
    void Start() override;

    static void Reflect(eng::TypeBuilder<EffectScale>&) {}
};
