#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

namespace eng {

/// Procedural surface pattern generated at load time by the renderer.
enum class TexturePattern : std::uint8_t { None, Concrete, Brick, Wood, Metal, Grass, Sand };

/// A surface description shared by everything drawn with it. Materials live in the content store's
/// catalogue; a renderer that hands out a per-object copy names it after the source plus " (Instance)".
struct Material {
    std::string name;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  ///< linear RGBA; alpha < 1 with `transparent` draws blended
    TexturePattern pattern = TexturePattern::None;
    float patternScale = 1.0f;  ///< pattern repeats per world unit
    bool transparent = false;   ///< glass-like: blended, no shadow casting
    float smoothness = 0.2f;    ///< 0 matte .. 1 glossy (specular strength)
    float emission = 0.0f;      ///< self-lit amount, 0..1

    /// The material this one was copied from (per-object copies), or null for catalogue entries.
    std::shared_ptr<const Material> source;
    /// Bumped on every change made through a per-object copy; a copy whose revision is 0 draws exactly
    /// like its source, so it may share the source's batch.
    std::uint32_t revision = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace eng
