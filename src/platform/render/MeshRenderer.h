#pragma once

#include "platform/core/Component.h"
#include "platform/core/Material.h"
#include "platform/core/Reflect.h"
#include "platform/core/Ref.h"

namespace eng {

class RenderSystem;
class MeshFilter;

/// Draws the object's MeshFilter geometry with a material. Objects whose geometry and material look
/// agree are drawn together in one instanced batch.
class MeshRenderer final : public Component {
public:
    /// The material drawn; shared with every object that names it. Null draws a neutral grey.
    MaterialPtr sharedMaterial;
    bool castShadows = true;
    bool receiveShadows = true;

    MeshRenderer() = default;
    /// Copies the settings (the material reference included), not the registration.
    MeshRenderer(const MeshRenderer& other);

    /// This object's own copy of its material, made on first read from sharedMaterial and named after
    /// it plus " (Instance)"; it then replaces sharedMaterial. A copy nobody changed draws in the same
    /// batch as its source. Null when there is no material.
    MaterialPtr material();
    /// Gives this object its own material (used as the per-object copy from now on).
    void SetMaterial(MaterialPtr m);
    /// True once material() made (or SetMaterial gave) this object's own copy.
    bool hasOwnMaterial() const { return m_ownMaterial; }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<MeshRenderer>& t);

private:
    friend class RenderRegistry;
    friend class RenderSystem;
    bool m_ownMaterial = false;
    int m_slot = -1;  // index in the registry
    Ref<MeshFilter> m_filter;  // looked up once by the renderer
};

}  // namespace eng
