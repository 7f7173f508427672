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
        // The burst went out at wake, before the charge set the scale: spread it to the new size (as
        // emitting it again would, without making a thousand explosions' particles twice).
        p->ScaleLive(p->transform().position(), s);
    }
    for (eng::Light* l : gameObject().GetComponentsInChildren<eng::Light>(true)) l->range *= s;
}
