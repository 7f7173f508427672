#include "controls/JoyController.h"

#include "controls/ViewpointLimits.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PrefStore.h"

namespace {

// The settings toggle bound to the stick's buttons switch, when the scene did not name it.
eng::Toggle* FindButtonsToggle(const eng::Scene& scene) {
    for (eng::Toggle* t : scene.FindObjectsOfType<eng::Toggle>(true))
        for (const eng::UiBinding& b : t->onValueChanged.bindings)
            if (b.op == "SetButsControl") return t;
    return nullptr;
}

}  // namespace

void JoyController::Awake() {
    // The stick and its toggle live in the interface layout, which the scene cannot reference into.
    if (!jostick)
        if (auto sticks = scene().FindObjectsOfType<VariableJoystick>(true); !sticks.empty()) jostick = sticks.front();
    if (!butsControl) butsControl = FindButtonsToggle(scene());
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    const bool b = prefs && prefs->HasKey("ButsControl");
    if (butsControl) butsControl->SetIsOn(b);
    if (jostick) jostick->SetButsControl(b);
}

void JoyController::Update() {
    const eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (!input || input->touchCount() < 1 || !jostick) return;
    const eng::Vec2 d = jostick->Direction();
    moveVector = eng::Vec3(0.5f * speed * d.x, 0.0f, 0.5f * speed * d.y);
    eng::Transform& t = transform();
    t.Translate(moveVector, eng::Space::Self);
    t.SetPosition(ViewpointLimits::Clamp(t.position()));
}
