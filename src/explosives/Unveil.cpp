/*
 * Switches off the enabled renderers, particle systems and lights below an object when it wakes,
 * then measures in late updates how far the object is from its wake position. On reaching
 * `distance` it switches the recorded components back on and destroys itself.
 */
#include "explosives/Unveil.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace {

template <class T>
void HideAll(eng::GameObject& root, std::vector<eng::Ref<eng::Component>>& hidden) {
    for (T* c : root.GetComponentsInChildren<T>()) {
        // What was already disabled is not recorded, so Show() cannot turn on something that was
        // off before.
        if (!c->enabled()) continue;
        c->SetEnabled(false);
        hidden.emplace_back(c);
    }
}

}  // namespace

void Unveil::Awake() {
    m_origin = transform().position();
    if (!std::isfinite(distance) || distance <= 0.0f) return;
    m_hiding = true;
    HideAll<eng::MeshRenderer>(gameObject(), m_hidden);
    HideAll<eng::ParticleSystem>(gameObject(), m_hidden);
    HideAll<eng::Light>(gameObject(), m_hidden);
}

void Unveil::LateUpdate() {
    if (!m_hiding) {
        scene().Destroy(this);
        return;
    }
    const eng::Vec3 p = transform().position();
    // A NaN would make the distance comparison false at every update, so a non-finite x ends the
    // hiding.
    if (!std::isfinite(p.x) || glm::length(p - m_origin) >= distance) {
        Show();
        scene().Destroy(this);
    }
}

void Unveil::OnDestroy() {
    // Removed alone (not with its projectile): leave nothing switched off.
    if (!gameObject().removing()) Show();
}

void Unveil::Show() {
    if (!m_hiding) return;
    m_hiding = false;
    for (eng::Ref<eng::Component>& c : m_hidden)
        if (eng::Component* comp = c.Get(); comp && !comp->removed()) comp->SetEnabled(true);
    m_hidden.clear();
}
