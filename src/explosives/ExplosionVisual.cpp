#include "explosives/ExplosionVisual.h"

#include "platform/core/Scene.h"
#include "settings/scenesettings.h"

void ExplosionVisual::Start() {
    // Without published scene settings both switches read as on, their initial state.
    const scenesettings* ss = scenesettings::SS.Get();
    if (ss && !ss->Smoke)
        for (auto& part : smokeObj)
            if (part) scene().Destroy(part.Get());
    if (ss && !ss->Light)
        for (auto& part : lightObj)
            if (part) scene().Destroy(part.Get());
}
