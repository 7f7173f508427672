#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

namespace eng {

/// Screen effects: filmic tone mapping with exposure, a cheap ambient-occlusion darkening of creases
/// (from the depth buffer), a vignette and a saturation tweak. The effect is on while an active,
/// enabled PostProcess exists in the running scene (the first one found is used) and the quality
/// level allows post-processing; otherwise the scene is drawn straight to the screen.
class PostProcess final : public Component {
public:
    float exposure = 1.0f;
    /// 0 (none) .. 1 (strong) darkening of creases and contact areas.
    float ambientOcclusion = 0.6f;
    /// 0 (none) .. 1 (strong) darkening towards the corners.
    float vignette = 0.25f;
    /// 1 keeps colours; above 1 makes them richer.
    float saturation = 1.05f;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<PostProcess>& t);

private:
    friend class RenderSystem;
    int m_slot = -1;
};

}  // namespace eng
