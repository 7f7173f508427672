/*
 * Holds an on/off state and keeps its graphic, its group and its listeners in step with it. Clicks
 * and the SetIsOn calls end in Set, which may refuse the change, then stores it, shows it, lets
 * the group switch the other members off and runs the event last. Enabling joins the group and
 * disabling leaves it.
 */
#include "platform/ui/Toggle.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ToggleGroup.h"

namespace eng {

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    ReflectSelectable(t);
    // Bound to the member itself rather than to Set, so Awake and OnEnable call ShowGraphic to
    // match the graphic to the stored state.
    t.Field("isOn", &Toggle::m_isOn)
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Op("SetIsOn", &Toggle::SetIsOn)
        .Op("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

void Toggle::Awake() {
    Selectable::Awake();
    ShowGraphic();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group.Get()) g->Register(*this);
    ShowGraphic();
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group.Get()) g->Unregister(*this);
    Selectable::OnDisable();
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group.Get()) old->Unregister(*this);
    group = g;
    // A disabled toggle only remembers the group here; OnEnable registers it later.
    if (g && isActiveAndEnabled()) {
        g->Register(*this);
        // A toggle that joins while on wins over the member that was on.
        if (m_isOn) g->NotifyToggleOn(*this, true);
    }
}

void Toggle::Start() { onValueChanged.Validate("toggle '" + gameObject().name + "'"); }

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetAlphaMultiplier(m_isOn ? 1.0f : 0.0f);
}

void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    ToggleGroup* g = group.Get();
    if (g && !on && !g->allowSwitchOff && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // The last toggle that is on in a group that needs one stays on.
        bool othersOn = false;
        for (Toggle* t : g->ActiveToggles())
            if (t != this) othersOn = true;
        if (!othersOn) return;
    }
    m_isOn = on;
    ShowGraphic();
    if (g && on && g->isActiveAndEnabled() && isActiveAndEnabled()) g->NotifyToggleOn(*this, notify);
    if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

}  // namespace eng
