#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/RenderOverlay.h"

namespace eng {

class RenderSystem;
class UiSystem;

/// Draws the interface toolkit's draw list over the 3D view: sprite-atlas quads with rounded corners
/// and glyph-coverage text, with per-command scissor clipping. Uploads atlas pages when their
/// versions change.
class UiOverlay final : public RenderOverlay {
public:
    explicit UiOverlay(UiSystem& ui);
    ~UiOverlay() override;
    UiOverlay(const UiOverlay&) = delete;
    UiOverlay& operator=(const UiOverlay&) = delete;

    void Draw(int width, int height) override;

    /// Installs an overlay for `ui` on `render` (windowed only) and tells `ui` the screen size and the
    /// cameras' lenses. Returns false headless, where only the providers are installed.
    static bool Install(RenderSystem& render, UiSystem& ui);

private:
    bool Init();

    UiSystem& m_ui;
    bool m_ready = false;
    unsigned m_program = 0;
    unsigned m_vao = 0, m_vbo = 0, m_ibo = 0;
    unsigned m_sprites = 0;
    std::uint64_t m_spriteVersion = 0;
    std::vector<unsigned> m_glyphPages;
    std::vector<std::uint64_t> m_glyphVersions;
    std::uint64_t m_glyphGeneration = 0;
    int m_locScreen = -1, m_locSprites = -1, m_locGlyphs = -1;
};

}  // namespace eng
