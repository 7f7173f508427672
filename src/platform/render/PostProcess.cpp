/*
 * Exposes the effect's four settings by field name and keeps the component in the world's
 * RenderRegistry while it is enabled, with m_slot as its index there.
 */
#include "platform/render/PostProcess.h"

#include "platform/core/World.h"
#include "platform/render/RenderRegistry.h"

namespace eng {

void PostProcess::Reflect(TypeBuilder<PostProcess>& t) {
    t.Field("exposure", &PostProcess::exposure)
        .Field("ambientOcclusion", &PostProcess::ambientOcclusion)
        .Field("vignette", &PostProcess::vignette)
        .Field("saturation", &PostProcess::saturation);
}

void PostProcess::OnEnable() {
    // Without a registry nothing happens here; the RenderSystem collects the component when it
    // attaches.
    if (auto* r = world().Service<RenderRegistry>()) RenderRegistry::Add(r->postProcesses, this, m_slot);
}

void PostProcess::OnDisable() {
    if (auto* r = world().Service<RenderRegistry>())
        RenderRegistry::Remove(r->postProcesses, this, m_slot, [](PostProcess& c) -> int& { return c.m_slot; });
}

}  // namespace eng
