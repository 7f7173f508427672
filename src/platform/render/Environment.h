#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"

namespace eng {

/// Sky, ambient light, fog and a default sun for scenes without a directional light. The renderer
/// uses the first active Environment of the running scene, else its own defaults.
struct EnvironmentSettings {
    /// Sky colour straight up, at the horizon, and of the ground far below the horizon (linear RGB).
    Vec3 skyTopColor{0.18f, 0.36f, 0.75f};
    Vec3 skyHorizonColor{0.66f, 0.77f, 0.90f};
    Vec3 groundColor{0.30f, 0.28f, 0.25f};
    /// Scale of the ambient light taken from the sky and ground colours.
    float ambientIntensity = 0.55f;
    /// Exponential-squared fog; 0 turns fog off. Fog takes the horizon colour.
    float fogDensity = 0.004f;
    /// Sun used when the scene has no active directional Light: direction the light travels.
    Vec3 sunDirection{-0.45f, -0.75f, 0.48f};
    Vec3 sunColor{1.0f, 0.95f, 0.86f};
    float sunIntensity = 2.2f;

    static void Reflect(StructBuilder<EnvironmentSettings>& t) {
        t.Field("skyTopColor", &EnvironmentSettings::skyTopColor)
            .Field("skyHorizonColor", &EnvironmentSettings::skyHorizonColor)
            .Field("groundColor", &EnvironmentSettings::groundColor)
            .Field("ambientIntensity", &EnvironmentSettings::ambientIntensity)
            .Field("fogDensity", &EnvironmentSettings::fogDensity)
            .Field("sunDirection", &EnvironmentSettings::sunDirection)
            .Field("sunColor", &EnvironmentSettings::sunColor)
            .Field("sunIntensity", &EnvironmentSettings::sunIntensity);
    }
};

/// Scene-authored environment settings (see EnvironmentSettings); its fields are read by name.
class Environment final : public Component, public EnvironmentSettings {
public:
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Environment>& t);

private:
    friend class RenderSystem;
    int m_slot = -1;
};

}  // namespace eng
