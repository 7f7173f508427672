#include "menus/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "explosives/EarthQuake.h"
#include "explosives/Explosion.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

bool CameraShake::on = true;

void CameraShake::Awake() {
    if (const eng::PrefStore* prefs = world().Service<eng::PrefStore>()) on = !prefs->HasKey(kNoShake);
}

void CameraShake::AddShake(float amount) {
    if (!std::isfinite(amount) || amount <= 0.0f) return;
    *m_strength = std::min(1.0f, *m_strength + amount);
}

float CameraShake::BlastShake(float hit, float distance) const {
    if (!(reach > 0.0f) || !(fullHit > 0.0f) || !std::isfinite(hit) || !std::isfinite(distance)) return 0.0f;
    const float near = std::clamp(1.0f - distance / reach, 0.0f, 1.0f);
    const float power = std::clamp(hit / fullHit, 0.0f, 1.5f);
    // Falls off with the square of the closeness, so a far blast barely stirs the view.
    return std::min(1.0f, power * near * near);
}

void CameraShake::TakeOff() {
    if (*m_offset == eng::Vec3(0.0f)) return;
    transform().SetPosition(transform().position() - *m_offset);
    *m_offset = eng::Vec3(0.0f);
}

void CameraShake::OnDisable() {
    TakeOff();
    *m_strength = 0.0f;
}

void CameraShake::LateUpdate() {
    TakeOff();
    const eng::Vec3 eye = transform().position();

    // New blasts jolt once; a running earthquake holds a tremor. Both carry the "Explosion" tag.
    std::unordered_set<const void*> present;
    float hold = 0.0f;
    for (eng::GameObject* go : scene().FindGameObjectsWithTag("Explosion")) {
        const float d = glm::length(go->transform().position() - eye);
        if (go->GetComponent<EarthQuake>()) {
            hold = std::max(hold, quakeStrength * std::clamp(1.0f - d / reach, 0.0f, 1.0f));
        } else if (const Explosion* blast = go->GetComponent<Explosion>()) {
            present.insert(go);
            if (!m_seen->count(go)) AddShake(BlastShake(blast->Hit, d));
        }
    }
    *m_seen = std::move(present);

    const float dt = world().time.unscaledDeltaTime;
    *m_strength = std::max(hold, *m_strength - decay * dt);
    if (!on || *m_strength <= 0.0f || world().time.timeScale <= 0.0f) return;

    *m_phase += dt * frequency;
    const double p = *m_phase * 6.283185307179586;
    // Two incommensurate waves per axis read as a rough shake rather than a wobble.
    const eng::Vec3 wave(static_cast<float>(std::sin(p) * 0.6 + std::sin(p * 2.31 + 1.0) * 0.4),
                         static_cast<float>(std::sin(p * 1.13 + 2.0) * 0.6 + std::sin(p * 2.77) * 0.4),
                         static_cast<float>(std::sin(p * 0.87 + 4.0) * 0.5));
    // Strength squared: a light shake stays gentle, a near blast is a real jolt.
    *m_offset = wave * (maxOffset * *m_strength * *m_strength);
    transform().SetPosition(eye + *m_offset);
}
