#include "platform/physics/Collider.h"

#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

Collider::Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
    if (m_world) m_world->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Rigidbody is final: comparing the exact type is the cast, without walking class hierarchies for
    // every component up the chain (this runs for every trigger message).
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (Component* p = c.get(); p && typeid(*p) == typeid(Rigidbody)) {
                auto* rb = static_cast<Rigidbody*>(p);
                if (rb->isActiveAndEnabled()) return rb;
            }
    return nullptr;
}

void Collider::Refresh() {
    if (m_world) m_world->RefreshCollider(*this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(*this)) w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (m_world) m_world->RemoveCollider(*this);
}

void Collider::OnTransformParentChanged() {
    if (m_world) m_world->ColliderMoved(*this);
}

}  // namespace eng
