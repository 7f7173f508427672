#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/Rect.h"

namespace eng {

class FontLibrary;

/// A glyph placed in the atlas: its page, its pixel rectangle there (x, y from the page's top-left),
/// its bearing and advance in pixels.
struct AtlasGlyph {
    int page = -1;  ///< -1 for glyphs without ink (spaces)
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0;  ///< pen to bitmap left edge
    int top = 0;   ///< baseline up to the bitmap top
    float advance = 0.0f;
};

/// Rasterised glyphs packed into square 8-bit coverage pages (shelf packing). A renderer uploads pages
/// whose version changed. When every page is full the atlas starts over and its generation grows, so
/// layouts that point into the atlas know to lay out again.
class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 4;

    struct Page {
        std::vector<std::uint8_t> pixels;  ///< kPageSize × kPageSize, top row first
        std::uint64_t version = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };

    GlyphAtlas() = default;
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// The glyph at a pixel size and synthesised style, rasterised on first use; null when the font
    /// cannot render it.
    const AtlasGlyph* Get(FontLibrary& fonts, int face, unsigned glyph, int pixelSize, bool bold, bool italic);

    const std::vector<Page>& pages() const { return m_pages; }
    std::uint64_t generation() const { return m_generation; }
    /// Texture coordinates (0..1, v down from the top row) of a glyph's pixels.
    static Rect UvOf(const AtlasGlyph& g);
    /// Forgets every glyph (generation grows).
    void Clear();

private:
    bool Place(int w, int h, int& page, int& x, int& y);
    std::unordered_map<std::uint64_t, AtlasGlyph> m_glyphs;
    std::vector<Page> m_pages;
    std::uint64_t m_generation = 1;
};

}  // namespace eng
