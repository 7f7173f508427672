/*
 * A stored flag carries the tutorial's state between runs: TutorEnd writes it and the next Awake
 * reads it, while a missing store leaves the panel as it was.
 */
#include "controls/PlayerController.h"

#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

void PlayerController::Awake() {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (prefs && prefs->GetInt("Tut", 0) == 1 && tutor) tutor->SetActive(false);
}

void PlayerController::TutorEnd() {
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt("Tut", 1);
}
