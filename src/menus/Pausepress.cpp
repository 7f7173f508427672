/*
 * Start hands scene set-up to the PauseMenu; afterwards cancel presses reach it through Paus and
 * Cont, which also switch the panel object.
 */
#include "menus/Pausepress.h"

#include "menus/PauseMenu.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

namespace {

PauseMenu* MenuOf(const eng::Ref<eng::GameObject>& menu) { return menu ? menu->GetComponent<PauseMenu>() : nullptr; }

}  // namespace

void Pausepress::Start() {
    if (PauseMenu* pm = MenuOf(menu)) pm->Begin();
}

void Pausepress::Update() {
    const eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (!input || !input->GetButtonDown("Cancel")) return;
    // The flag flips only after both tests: a press that opens the panel still has paused false at
    // the second, so it cannot close it again at once.
    if (!paused && menu && !menu->activeSelf()) Paus();
    if (paused && menu && menu->activeSelf()) Cont();
    paused = !paused;
}

void Pausepress::Paus() {
    if (menu) menu->SetActive(true);
    if (PauseMenu* pm = MenuOf(menu)) pm->Pause();
}

void Pausepress::Cont() {
    if (PauseMenu* pm = MenuOf(menu)) pm->Contine();
    if (menu) menu->SetActive(false);
}
