#include "explosives/EffectScale.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

void EffectScale::Start() {
    const float s = std::abs(transform().lossyScale().x);
    if (!std::isfinite(s) || s <= 0.0f || s == 1.0f) return;
    for (eng::ParticleSystem* p : gameObject().GetComponentsInChildren<eng::ParticleSystem>(true)) {
        p->startSize *= s;
        p->endSize *= s;
        p->startSpeed *= s;
        p->shapeRadius *= s;
        p->gravity *= s;
        // The burst went out at wake, before the charge set the scale: send it again at the new size.
        if (p->isPlaying()) {
            p->Clear();
            p->Play();
        }
    }
    for (eng::Light* l : gameObject().GetComponentsInChildren<eng::Light>(true)) l->range *= s;
}
