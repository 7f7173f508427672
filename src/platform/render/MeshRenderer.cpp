/*
 * Keeps an object's material, shared or its own, and enters the component in the world's
 * RenderRegistry on enable. An own copy takes the place of sharedMaterial, so only m_ownMaterial
 * tells the two apart.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/World.h"
#include "platform/render/RenderRegistry.h"

namespace eng {

// m_ownMaterial stays false in the copy, so its first material() call clones again instead of
// handing out the original's material.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      sharedMaterial(other.sharedMaterial),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows) {}

MaterialPtr MeshRenderer::material() {
    if (!m_ownMaterial && sharedMaterial) {
        auto copy = std::make_shared<Material>(*sharedMaterial);
        copy->name = sharedMaterial->name + " (Instance)";
        // Read before the move below, which overwrites the only pointer to the original here.
        copy->source = sharedMaterial;
        copy->revision = 0;
        sharedMaterial = std::move(copy);
        m_ownMaterial = true;
    }
    return sharedMaterial;
}

void MeshRenderer::SetMaterial(MaterialPtr m) {
    sharedMaterial = std::move(m);
    // Null clears the flag, so a sharedMaterial assigned later is cloned by material() again.
    m_ownMaterial = sharedMaterial != nullptr;
}

void MeshRenderer::OnEnable() {
    if (auto* r = world().Service<RenderRegistry>()) RenderRegistry::Add(r->renderers, this, m_slot);
}

void MeshRenderer::OnDisable() {
    if (auto* r = world().Service<RenderRegistry>())
        RenderRegistry::Remove(r->renderers, this, m_slot, [](MeshRenderer& m) -> int& { return m.m_slot; });
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

}  // namespace eng
