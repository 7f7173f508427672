/*
 * Publishes the inherited settings by name for reflection and keeps the component in the world's
 * RenderRegistry while it is enabled; without that service, enabling and disabling do nothing.
 */
#include "platform/render/Environment.h"

#include "platform/core/World.h"
#include "platform/render/RenderRegistry.h"

namespace eng {

void Environment::Reflect(TypeBuilder<Environment>& t) {
    t.Field("skyTopColor", &Environment::skyTopColor)
        .Field("skyHorizonColor", &Environment::skyHorizonColor)
        .Field("groundColor", &Environment::groundColor)
        .Field("ambientIntensity", &Environment::ambientIntensity)
        .Field("fogDensity", &Environment::fogDensity)
        .Field("sunDirection", &Environment::sunDirection)
        .Field("sunColor", &Environment::sunColor)
        .Field("sunIntensity", &Environment::sunIntensity);
}

void Environment::OnEnable() {
    if (auto* r = world().Service<RenderRegistry>()) RenderRegistry::Add(r->environments, this, m_slot);
}

// The accessor gives Remove a writable reference to the private m_slot of an Environment it is
// handed.
void Environment::OnDisable() {
    if (auto* r = world().Service<RenderRegistry>())
        RenderRegistry::Remove(r->environments, this, m_slot, [](Environment& c) -> int& { return c.m_slot; });
}

}  // namespace eng
