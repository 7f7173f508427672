#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Rect.h"

namespace eng {

/// A named picture in the sprite atlas.
struct SpriteInfo {
    Rect uv;                 ///< texture coordinates (0..1, v down from the top row)
    int width = 0, height = 0;  ///< pixels
};

/// White-on-transparent interface pictures in one RGBA page, tinted by the image colour when drawn:
/// built-in shapes drawn at start ("White", "Circle", "Ring", "Checkmark", "Cross", "ArrowUp",
/// "ArrowDown", "ArrowLeft", "ArrowRight", "DPad", "Crosshair", "Pause", "Play", "Star") and pictures that code
/// registers. A renderer uploads the page when its version changes.
class SpriteAtlas {
public:
    static constexpr int kSize = 512;
    static constexpr int kShapeSize = 64;

    SpriteAtlas();

    const SpriteInfo* Find(const std::string& name) const;
    /// Adds (or replaces, when the size is the same) a picture from `width` × `height` RGBA pixels, top
    /// row first. False, with a logged reason, for bad sizes or when the page is full.
    bool Register(const std::string& name, int width, int height, const std::vector<std::uint8_t>& rgba);
    std::vector<std::string> names() const;

    /// Texture coordinates of an opaque white texel (for plain colour quads).
    Rect whiteUv() const { return m_white; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    std::uint64_t version() const { return m_version; }

private:
    bool Place(int w, int h, int& x, int& y);
    void Blit(int x, int y, int w, int h, const std::vector<std::uint8_t>& rgba);
    void AddShapes();

    std::vector<std::uint8_t> m_pixels;
    std::unordered_map<std::string, SpriteInfo> m_sprites;
    std::unordered_map<std::string, std::pair<int, int>> m_origins;  // pixel origin of each sprite
    Rect m_white;
    std::uint64_t m_version = 1;
    int m_shelfX = 0, m_shelfY = 0, m_shelfH = 0;
};

}  // namespace eng
