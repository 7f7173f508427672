/*
 * Keeps a scene object's tag, layer, active state and components in step with its Scene. Setters
 * store the new value first and then tell the scene the old one, so its index can move the object.
 * Activation and re-parenting both end in PropagateActive, which compares the effective state
 * before and after and walks the subtree only when it differs.
 */
#include "platform/core/GameObject.h"

#include <cassert>

#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

namespace eng {

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), m_scene(&scene), m_transform(*this) {}

GameObject::~GameObject() = default;

World& GameObject::world() const { return m_scene->world(); }

void GameObject::SetTag(const std::string& tag) {
    if (tag == m_tag) return;
    // A copy, because the next line overwrites the tag that IndexTag still needs.
    const std::string old = m_tag;
    m_tag = tag;
    m_scene->IndexTag(*this, old);
}

void GameObject::SetLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "layers are 0..31");
    if (layer == m_layer) return;
    const int old = m_layer;
    m_layer = layer;
    m_scene->IndexLayer(*this, old);
}

bool GameObject::activeInHierarchy() const {
    // One inactive ancestor is enough to make the object inactive, whatever its own flag says.
    for (const Transform* t = &m_transform; t; t = t->parent())
        if (!t->gameObject().m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == m_activeSelf) return;
    // Must be read before the flag flips; under an inactive parent it is false both times and
    // nothing propagates.
    const bool was = activeInHierarchy();
    m_activeSelf = active;
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    const bool now = activeInHierarchy();
    if (now == wasActive || m_scene->inert()) return;
    // Visit this object and the descendants whose own flag lets the change through.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // Indexed with a fresh size check, since a callback may add components and reallocate the
        // vector.
        for (std::size_t i = 0; i < go->m_components.size(); ++i) {
            Component& c = *go->m_components[i];
            if (now) {
                m_scene->OnActivated(c);
            } else {
                if (c.m_onEnableCalled) {
                    c.m_onEnableCalled = false;
                    c.OnDisable();
                }
                // Routines end when their object is deactivated.
                m_scene->world().StopRoutines(c);
            }
        }
        // A child with its own flag off was inactive before and stays so, hence its whole branch
        // is skipped.
        for (Transform* ch : go->m_transform.children())
            if (ch->gameObject().m_activeSelf) stack.push_back(&ch->gameObject());
    }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // typeid on a reference to a polymorphic object yields the derived class, which the registry
    // lookup needs.
    const auto& ref = *raw;
    Attach(std::move(component), &typeid(ref));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component, const std::type_info* type) {
    Component& c = *component;
    c.m_owner = this;
    c.m_type = TypeRegistry::Instance().Find(std::type_index(*type));
    // Unregistered types run at order 0.
    c.m_order = c.m_type ? c.m_type->order : 0;
    m_components.push_back(std::move(component));
    m_scene->OnComponentAttached(c);
}

// Activation changes go out before the parent message, which reaches awake components throughout
// the subtree, inactive objects included.
void GameObject::OnParentChanged(bool wasActive) {
    PropagateActive(wasActive);
    if (m_scene->inert()) return;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        for (std::size_t i = 0; i < go->m_components.size(); ++i)
            if (go->m_components[i]->m_awake) go->m_components[i]->OnTransformParentChanged();
        for (Transform* ch : go->m_transform.children()) stack.push_back(&ch->gameObject());
    }
}

}  // namespace eng
