#pragma once

#include <coroutine>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Scene;
class World;
struct TypeInfo;

/// Base of every component. Lifecycle calls arrive in the frame order of the World; physics messages
/// arrive after the fixed step that caused them. Copying a component (templates) copies the derived
/// class's fields but none of the engine state (owner, routines, started flags).
class Component : public Object {
public:
    Component() = default;
    Component(const Component& other) : Object(other), m_enabled(other.m_enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *m_owner; }
    Transform& transform() const;
    Scene& scene() const;
    World& world() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// True once removal of the component (or its object) was asked for.
    bool removed() const { return m_removed; }
    bool awake() const { return m_awake; }
    bool started() const { return m_started; }

    /// The registered type of this component, or null when it was never registered.
    const TypeInfo* type() const { return m_type; }

    // Lifecycle, in frame order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// This object or an ancestor was re-parented.
    virtual void OnTransformParentChanged() {}

    // Physics messages.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    /// A joint of this object broke under `breakForce` (force units).
    virtual void OnJointBreak(float /*breakForce*/) {}

    /// Starts a routine owned by this component; its first step runs at once. Returns an id for StopRoutine.
    int StartRoutine(Routine routine);
    void StopRoutine(int id);
    void StopAllRoutines();
    /// True while routine `id` of this component has not ended (by finishing, being stopped, or its
    /// object being hidden or removed). Ids are never reused, so a stale id reads as ended.
    bool IsRoutineRunning(int id) const;

    /// Calls the registered operation `op` (no argument) after `seconds` of game time.
    void Invoke(const std::string& op, float seconds);
    void CancelInvoke();
    void CancelInvoke(const std::string& op);
    bool IsInvoking(const std::string& op) const;

private:
    friend class GameObject;
    friend class Scene;
    friend class World;

    GameObject* m_owner = nullptr;
    const TypeInfo* m_type = nullptr;
    int m_order = 0;               // execution order of its class
    std::uint64_t m_sequence = 0;  // creation order within the scene
    bool m_enabled = true;
    bool m_awake = false;
    bool m_started = false;
    bool m_onEnableCalled = false;  // OnEnable delivered and OnDisable still owed
    bool m_removed = false;
    bool m_startQueued = false;
    int m_routineCount = 0;  // live routines it owns, so stopping none costs nothing
};

}  // namespace eng
