#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"
#include "platform/core/Ref.h"

/// Keeps a fired projectile out of sight until it is `distance` metres from where it started: it is
/// launched from the eye, and seen from there its tail would cover the crosshair and its flame and
/// smoke would glow across the screen. Meshes, particle systems and lights under the object are
/// switched off when this wakes and on again once the object is far enough (or when this goes); the
/// component then removes itself.
class Unveil : public eng::Component {
public:
    /// Metres from the launch point at which the projectile shows.
    float distance = 1.5f;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// True while the projectile is still hidden.
    bool hiding() const { return m_hiding; }

    static void Reflect(eng::TypeBuilder<Unveil>& t) { t.Field("distance", &Unveil::distance); }

private:
    void Show();

    eng::Vec3 m_origin{0.0f};
    bool m_hiding = false;
    std::vector<eng::Ref<eng::Component>> m_hidden;
};
