#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/ui/Rect.h"

namespace eng {

/// One vertex of the interface overlay. Positions are screen pixels (origin bottom-left, y up).
struct UiVertex {
    Vec2 position{0.0f};
    Vec2 uv{0.0f};          ///< into the sprite atlas (mode 0) or a glyph page (mode 1); v down
    Vec4 color{1.0f};       ///< straight (not premultiplied) colour
    Vec2 local{0.0f};       ///< position relative to the quad's centre, pixels (rounded corners)
    Vec2 halfSize{0.0f};    ///< half the quad's size, pixels
    float radius = 0.0f;    ///< corner radius in pixels; 0 for square corners
    float mode = 0.0f;      ///< 0: colour × sprite atlas texel; 1: colour × glyph coverage
};

/// A run of triangles drawn with one glyph page (or none) and one scissor rectangle.
struct UiDrawCommand {
    int glyphPage = -1;
    bool clip = false;
    Rect clipRect;  ///< screen pixels, origin bottom-left
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

/// Everything the interface draws in one frame, back to front: vertices, triangle indices and draw
/// commands. Built without GL; the overlay renderer submits it.
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiDrawCommand> commands;
    Vec2 screenSize{0.0f};
    std::uint64_t frame = 0;

    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    std::size_t quadCount() const { return indices.size() / 6; }
};

}  // namespace eng
