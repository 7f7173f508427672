/*
 * Left clicks and the reflected Press operation share one path, which checks IsInteractable before
 * it invokes onClick; Start validates the bindings under the object's name.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"

namespace eng {

void Button::Reflect(TypeBuilder<Button>& t) {
    ReflectSelectable(t);
    t.Field("onClick", &Button::onClick).Op("Press", &Button::Press);
}

void Button::Start() { onClick.Validate("button '" + gameObject().name + "'"); }

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace eng
