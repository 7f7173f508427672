/*
 * Keeps a control's interactable and pressed state and turns it into one tint for the target
 * graphic. State changes call ApplyTint directly, and LateUpdate calls it again because the
 * selection is held by UiSystem and can change without this control being told.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void Selectable::SetInteractable(bool on) {
    if (m_interactable == on) return;
    m_interactable = on;
    if (!on) *m_pressed = false;
    ApplyTint();
}

bool Selectable::IsInteractable() const { return m_interactable && isActiveAndEnabled(); }

bool Selectable::IsSelected() const {
    const UiSystem* ui = world().GetSystem<UiSystem>();
    return ui && ui->selectedGameObject() == &gameObject();
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    *m_pressed = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    // Interactability is not checked here, so a release always clears the press.
    if (e.button != PointerEventData::InputButton::Left) return;
    *m_pressed = false;
    ApplyTint();
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
    *m_pressed = false;
    ApplyTint();
}

void Selectable::LateUpdate() { ApplyTint(); }

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (transition != Transition::ColorTint) {
        g->SetTint(Vec4(1.0f));
        return;
    }
    Vec4 c = colors.normalColor;
    // The first match wins: disabled, then pressed, then selected, then normal. The multiplier
    // scales alpha as well as colour.
    if (!m_interactable)
        c = colors.disabledColor;
    else if (*m_pressed)
        c = colors.pressedColor;
    else if (isActiveAndEnabled() && IsSelected())
        c = colors.selectedColor;
    g->SetTint(c * colors.colorMultiplier);
}

}  // namespace eng
