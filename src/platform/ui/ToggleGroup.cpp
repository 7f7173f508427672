/*
 * Makes a set of toggles exclusive. Toggles register themselves, and one that goes on calls
 * NotifyToggleOn, which switches the others off. When switching off is not allowed, Start turns a
 * member on if no active one is.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/core/Reflect.h"
#include "platform/ui/Toggle.h"

namespace eng {

void ToggleGroup::Reflect(TypeBuilder<ToggleGroup>& t) {
    t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .OpFn("SetAllTogglesOff", ArgKind::None, [](ToggleGroup& g, const OpArg&) { g.SetAllTogglesOff(true); });
}

void ToggleGroup::Register(Toggle& t) {
    for (const Ref<Toggle>& r : m_members.toggles)
        if (r.Get() == &t) return;
    m_members.toggles.emplace_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) {
    // Also sweeps out references whose toggle is gone.
    std::erase_if(m_members.toggles, [&](const Ref<Toggle>& r) { return !r || r.Get() == &t; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const Ref<Toggle>& r : m_members.toggles)
        if (Toggle* t = r.Get(); t && t->isOn() && t->isActiveAndEnabled()) out.push_back(t);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
    // Iterates over a copy, since a handler run below may enable, disable or regroup toggles and
    // so change the list.
    const std::vector<Ref<Toggle>> members = m_members.toggles;
    for (const Ref<Toggle>& r : members) {
        Toggle* t = r.Get();
        if (!t || t == &on || !t->isOn()) continue;
        // Writes the state directly instead of through Set, so the rule that keeps the last toggle
        // on is not consulted.
        t->m_isOn = false;
        t->ShowGraphic();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    if (!allowSwitchOff) return;
    const std::vector<Ref<Toggle>> members = m_members.toggles;
    for (const Ref<Toggle>& r : members)
        if (Toggle* t = r.Get()) t->Set(false, notify);
}

void ToggleGroup::Start() {
    // A group that needs one toggle on gets its first one on when none is.
    if (allowSwitchOff || AnyTogglesOn()) return;
    for (const Ref<Toggle>& r : m_members.toggles)
        if (Toggle* t = r.Get(); t && t->isActiveAndEnabled()) {
            // Goes through Set, so members that are on but inactive, which AnyTogglesOn does not
            // count, are switched off too, without events.
            t->SetIsOnWithoutNotify(true);
            break;
        }
}

}  // namespace eng
