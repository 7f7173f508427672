/*
 * Drives one audio source: Awake and SetMultiplier write its volume, while Awake and then each
 * Update write its pitch from the time scale.
 */
#include "destruction/Volume.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "platform/core/World.h"
#include "settings/scenesettings.h"

void Volume::SetMultiplier(float newMult) {
    if (!std::isfinite(newMult)) {
        spdlog::warn("Volume: multiplier {} refused", newMult);
        return;
    }
    mult = newMult;
    if (eng::AudioSource* source = AS.Get()) source->volume = newMult * scenesettings::FXV;
}

void Volume::Awake() {
    eng::AudioSource* source = AS.Get();
    if (!source) return;
    source->volume = mult * scenesettings::FXV;
    // This raised pitch lasts until the first Update.
    source->pitch = world().time.timeScale * 1.3f;
}

void Volume::Update() {
    if (eng::AudioSource* source = AS.Get()) source->pitch = world().time.timeScale;
}
