/*
 * Keeps one weapon of a list selected and passes it to the launcher, the place button and the
 * label. Number keys and Tab both end in Select, which stores the index and calls Apply. Start
 * calls Apply directly, so the initial choice shows before any key.
 */
#include "arsenal/WeaponHand.h"

#include "explosives/SLite.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

void WeaponHand::Start() { Apply(); }

void WeaponHand::Update() {
    auto* input = world().GetSystem<eng::InputSystem>();
    if (!input) return;
    for (int i = 0; i < 9 && i < static_cast<int>(weapons.size()); ++i)
        if (input->GetKeyDown(static_cast<eng::Key>(static_cast<int>(eng::Key::Alpha1) + i))) Select(i);
    if (input->GetKeyDown(eng::Key::Tab)) Next();
}

void WeaponHand::Next() {
    if (weapons.empty()) return;
    // With three weapons, index 2 wraps to 0.
    Select((current + 1) % static_cast<int>(weapons.size()));
}

void WeaponHand::Select(int index) {
    if (index < 0 || index >= static_cast<int>(weapons.size())) return;
    current = index;
    Apply();
}

void WeaponHand::Apply() {
    if (weapons.empty()) return;
    // Start arrives here without Select's range check, so a bad initial index falls back to the
    // first weapon.
    if (current < 0 || current >= static_cast<int>(weapons.size())) current = 0;
    const HandWeapon& w = weapons[static_cast<std::size_t>(current)];
    if (SLite* launcher = SLite::SL.Get()) {
        launcher->launchPrefab = w.prefab;
        launcher->useType = w.useType;
    }
    if (eng::GameObject* place = placeButton.Get()) place->SetActive(w.useType == 1);
    if (eng::Text* t = label.Get()) t->text = w.name;
}

void RegisterArsenalComponents() { eng::TypeRegistry::Instance().Add<WeaponHand>("WeaponHand"); }
