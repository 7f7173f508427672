/*
 * Fills the two settings controls from the store without notifying their handlers, and writes each
 * change straight back.
 */
#include "menus/GamepadSettings.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

void GamepadSettings::Start() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    const float s = prefs->GetFloat(kSensKey, 1.0f);
    // A stored value that SetSensitivity would refuse shows as 1 instead.
    if (sensSlider) sensSlider->SetValueWithoutNotify(std::isfinite(s) && s > 0.0f ? s : 1.0f);
    if (invertToggle) invertToggle->SetIsOnWithoutNotify(prefs->HasKey(kInvertKey));
}

void GamepadSettings::SetSensitivity(float value) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs || !std::isfinite(value) || value <= 0.0f) return;
    prefs->SetFloat(kSensKey, value);
}

void GamepadSettings::SetInvertY(bool on) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    // The presence of the key is the setting, as Start tests only HasKey.
    if (on)
        prefs->SetString(kInvertKey, "");
    else if (prefs->HasKey(kInvertKey))
        prefs->DeleteKey(kInvertKey);
}
