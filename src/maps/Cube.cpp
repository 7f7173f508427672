/*
 * Gives a freshly placed box a short watch in which touching debris removes it. Start launches a
 * timer that removes this component, and until then the trigger handler finds the builder, reports
 * the loss and destroys the parent box.
 */
#include "maps/Cube.h"

#include "arsenal/Weaponer.h"
#include "maps/Builder.h"
#include "menus/PauseMenu.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"

void Cube::Start() { StartRoutine(Expire()); }

eng::Routine Cube::Expire() {
    co_await eng::WaitRealSeconds{kWatch};
    scene().Destroy(this);
}

Builder* Cube::FindBuilder(eng::Scene& scene) {
    // The builder sits on the scene object of the weapon browser (the player's viewpoint).
    if (Weaponer::W)
        if (Builder* b = Weaponer::W->gameObject().GetComponent<Builder>()) return b;
    if (PauseMenu::Player)
        if (Builder* b = PauseMenu::Player->GetComponent<Builder>()) return b;
    for (const auto& o : scene.objects())
        if (Builder* b = o->GetComponent<Builder>(); b && !o->removing()) return b;
    return nullptr;
}

void Cube::OnTriggerEnter(eng::Collider& other) {
    if (removed() || !other.gameObject().CompareTag("Debries")) return;
    eng::Transform* parent = transform().parent();
    // Keeps the count at one loss per box: a second debris piece arriving while the parent is
    // already being removed stops here.
    if (!parent || parent->gameObject().removing()) return;
    if (Builder* b = FindBuilder(scene())) b->BlockDead();
    scene().Destroy(&parent->gameObject());
}
