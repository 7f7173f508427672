/*
 * Keeps a light listed in the render registry while it is enabled and works out its present
 * brightness. Update ages it by game time, and the brightness is read from that age.
 */
#include "platform/render/Light.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/RenderRegistry.h"

namespace eng {

// m_age and m_slot keep their defaults of 0 and -1, so a copy starts its own fade.
Light::Light(const Light& other)
    : Component(other),
      type(other.type),
      color(other.color),
      intensity(other.intensity),
      range(other.range),
      shadows(other.shadows),
      fadeTime(other.fadeTime) {}

// A negative or non-finite intensity counts as 0. With intensity 4, fadeTime 2 and age 0.5 the
// result is 4 * 0.75 = 3.
float Light::currentIntensity() const {
    const float base = std::isfinite(intensity) ? std::max(intensity, 0.0f) : 0.0f;
    if (!(fadeTime > 0.0f)) return base;
    return base * std::clamp(1.0f - m_age / fadeTime, 0.0f, 1.0f);
}

void Light::Update() { m_age += world().time.deltaTime; }

void Light::OnEnable() {
    if (auto* r = world().Service<RenderRegistry>()) RenderRegistry::Add(r->lights, this, m_slot);
}

void Light::OnDisable() {
    if (auto* r = world().Service<RenderRegistry>())
        RenderRegistry::Remove(r->lights, this, m_slot, [](Light& l) -> int& { return l.m_slot; });
}

void Light::Reflect(TypeBuilder<Light>& t) {
    // "type" names the component class in content files, so the light kind is "lightType".
    t.Field("lightType", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("shadows", &Light::shadows)
        .Field("fadeTime", &Light::fadeTime);
}

}  // namespace eng
