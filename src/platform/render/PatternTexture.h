#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Material.h"

namespace eng {

/// Procedural surface patterns, made once at load. Each texel's red channel is brightness (0.5 is the
/// material's own colour), green the amount of mortar or groove colour, blue the specular mask. Every
/// pattern tiles seamlessly; one tile covers 1 / patternScale metres.
class PatternTexture {
public:
    /// RGBA8 texels of `pattern`, `size`×`size` (a power of two), rows from v = 0 upwards.
    static std::vector<std::uint8_t> Generate(TexturePattern pattern, int size);
    /// Soft round puff for particles: red is coverage, size×size RGBA8.
    static std::vector<std::uint8_t> Puff(int size);
};

}  // namespace eng
