#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/render/EnumCodec.h"

namespace eng {

enum class LightType { Directional, Point };

inline constexpr std::array<std::pair<const char*, LightType>, 2> kLightTypeNames{{
    {"directional", LightType::Directional},
    {"point", LightType::Point},
}};
template <>
struct FieldCodec<LightType> : NamedEnumCodec<LightType, kLightTypeNames> {};

/// A light. Directional: the sun, shining along its object's forward axis, casting the shadow map
/// (the first active one is used). Point: a local light at the object's position reaching `range`
/// metres; with `fadeTime` it dims to nothing over that many seconds of game time after it starts
/// (the flash of an explosion). The renderer uses the point lights nearest to the camera.
class Light final : public Component {
public:
    LightType type = LightType::Point;
    /// Linear RGB colour.
    Vec3 color{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    /// Reach of a point light in metres.
    float range = 10.0f;
    /// Directional lights only.
    bool shadows = true;
    /// Seconds over which the intensity falls linearly to 0; 0 keeps it steady.
    float fadeTime = 0.0f;

    Light() = default;
    Light(const Light& other);

    /// Intensity now, after fading.
    float currentIntensity() const;
    /// Seconds of game time since the light started.
    float age() const { return m_age; }

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Light>& t);

private:
    friend class RenderSystem;
    float m_age = 0.0f;
    int m_slot = -1;
};

}  // namespace eng
