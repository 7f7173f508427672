#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace eng {

template <class T>
class TypeBuilder;
class Toggle;

/// Keeps at most one of its toggles on (exactly one unless switching all off is allowed).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    /// Turns every toggle of the group off (when switching off is allowed).
    void SetAllTogglesOff(bool notify = true);
    std::vector<Toggle*> ActiveToggles() const;

    void Start() override;
    static void Reflect(TypeBuilder<ToggleGroup>& t);

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    /// `on` was switched on: the others go off.
    void NotifyToggleOn(Toggle& on, bool notify);

    struct Members {
        std::vector<Ref<Toggle>> toggles;
        Members() = default;
        Members(const Members&) {}
        Members& operator=(const Members&) { return *this; }
    } m_members;
};

}  // namespace eng
