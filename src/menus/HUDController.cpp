/*
 * Shows, hides and fades the HUD and sets the shared scenesettings::rate, which ApplyGameSpeed
 * then puts into effect. Awake records the image opacities, Start matches the optional slider and
 * crosshair to their stored flags, and HUDstat reads those flags again when the HUD returns.
 */
#include "menus/HUDController.h"

#include "menus/PauseMenu.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Slider.h"
#include "menus/GameSpeed.h"
#include "settings/scenesettings.h"

void HUDController::SetFlag(const char* key, bool set) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    if (set) prefs->SetString(key, "");
    else if (prefs->HasKey(key)) prefs->DeleteKey(key);
}

bool HUDController::HasFlag(const char* key) const {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    return prefs && prefs->HasKey(key);
}

void HUDController::Awake() {
    // Null images keep a slot of 1, so the indices match hudimg.
    imgA.assign(hudimg.size(), 1.0f);
    for (std::size_t i = 0; i < hudimg.size(); ++i)
        if (hudimg[i]) imgA[i] = hudimg[i]->color.a;
}

void HUDController::Start() {
    const bool speedOn = HasFlag("HUDgs");
    if (gamspeedTgl) gamspeedTgl->SetIsOnWithoutNotify(speedOn);
    if (hudGS) hudGS->SetActive(speedOn);
    // The flag is stored inverted: with nothing saved the crosshair shows.
    const bool crossOn = !HasFlag("NoCrosshair");
    if (crosshairTgl) crosshairTgl->SetIsOnWithoutNotify(crossOn);
    if (crosshair) crosshair->SetActive(crossOn);
}

void HUDController::PauseTime(bool pause) {
    // While this is set, SetGameSpeed ignores the slider and the rate stays 0.
    paused = pause;
    if (pause) {
        scenesettings::rate = 0.0f;
    } else {
        const eng::Slider* slider = hudGS ? hudGS->GetComponentInChildren<eng::Slider>(true) : nullptr;
        // Without its slider the HUD resumes at the speed the menu keeps.
        scenesettings::rate = slider ? slider->value() : PauseMenu::gams;
    }
    ApplyGameSpeed();
}

void HUDController::HUDstat(bool stat) {
    for (const auto& o : hudhide)
        if (o) o->SetActive(stat);
    // hudimg may have grown since Awake; the loop indexes imgA by the same i.
    if (imgA.size() < hudimg.size()) imgA.resize(hudimg.size(), 1.0f);
    // An image at 0.8 fades to 0.08; without this test a second hide would save 0.08 as the value
    // to restore.
    if (stat || !*m_faded) {
        for (std::size_t i = 0; i < hudimg.size(); ++i) {
            eng::Image* img = hudimg[i].Get();
            if (!img) continue;
            if (!stat) {
                imgA[i] = img->color.a;
                img->color.a = imgA[i] * kHiddenAlpha;
            } else {
                img->color.a = imgA[i];
            }
        }
        *m_faded = !stat;
    }
    // Runs after the hudhide loop, which may have switched these objects on against the player's
    // stored choice.
    if (stat && hudGS) hudGS->SetActive(HasFlag("HUDgs"));
    if (stat && crosshair) crosshair->SetActive(!HasFlag("NoCrosshair"));
    // Panels of other layouts (the weapon buttons) carry their own HUD controller with their own
    // objects: one hide toggle hides and shows them all.
    if (m_forwarding) return;
    // Set before the calls, because each controller called forwards in turn; skipping those
    // already forwarding ends the recursion.
    m_forwarding = true;
    for (HUDController* other : scene().FindObjectsOfType<HUDController>(false))
        if (other != this && !other->m_forwarding) other->HUDstat(stat);
    m_forwarding = false;
}

void HUDController::SetGameSpeed(float spd) {
    if (paused) return;
    scenesettings::rate = spd;
    ApplyGameSpeed();
}

void HUDController::HUDSpeed(bool stat) {
    if (hudGS) hudGS->SetActive(stat);
    SetFlag("HUDgs", stat);
}

void HUDController::Crosshair(bool stat) {
    if (crosshair) crosshair->SetActive(stat);
    SetFlag("NoCrosshair", !stat);
}
