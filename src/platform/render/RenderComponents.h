#pragma once

namespace eng {

/// Registers the renderer's components with the type registry: MeshFilter, MeshRenderer, Camera,
/// Light, ParticleSystem, PostProcess and Environment. Safe to call more than once.
void RegisterRenderComponents();

}  // namespace eng
