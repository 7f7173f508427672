/*
 * Forwards a component's calls to the GameObject that owns it and, through that, to its Scene and
 * World, which keep the routines and delayed calls. Most of these calls dereference the owner, so
 * the component must be attached first. Only SetEnabled changes state here.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const { return m_owner->transform(); }
Scene& Component::scene() const { return m_owner->scene(); }
World& Component::world() const { return m_owner->world(); }

bool Component::isActiveAndEnabled() const { return m_enabled && m_owner && m_owner->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    // Before Awake, in an inert scene or under an inactive object, only the flag changes and no
    // callback runs.
    if (!m_owner || !m_awake || m_owner->scene().inert() || !m_owner->activeInHierarchy()) return;
    if (enabled) {
        m_owner->scene().OnActivated(*this);
    } else if (m_onEnableCalled) {
        // Cleared before the call, so an OnDisable that deactivates its own object is not
        // delivered a second time.
        m_onEnableCalled = false;
        OnDisable();
    }
}

int Component::StartRoutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(int id) { world().StopRoutine(*this, id); }
void Component::StopAllRoutines() { world().StopRoutines(*this); }
// The owner test must precede world(), which dereferences it.
bool Component::IsRoutineRunning(int id) const { return id > 0 && m_owner && world().IsRoutineRunning(*this, id); }

void Component::Invoke(const std::string& op, float seconds) { world().Invoke(*this, op, seconds); }
void Component::CancelInvoke() { world().CancelInvoke(*this, nullptr); }
void Component::CancelInvoke(const std::string& op) { world().CancelInvoke(*this, &op); }
bool Component::IsInvoking(const std::string& op) const { return world().IsInvoking(*this, op); }

}  // namespace eng
