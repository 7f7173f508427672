/*
 * Keeps rasterised glyphs in a few shared texture pages and hands out where each one lies. Get
 * looks a glyph up by face, size and style; on a miss it has FontLibrary render it, finds room
 * with Place, copies the pixels and raises the page's version. When no page has room, everything
 * is dropped and the glyph is placed in a fresh page.
 */
#include "platform/ui/GlyphAtlas.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/ui/FontLibrary.h"

namespace eng {

namespace {
constexpr int kPadding = 1;

// From the top: 12 bits of face, 10 of pixel size, one each for bold and italic, then the glyph
// index in the low bits.
std::uint64_t Key(int face, unsigned glyph, int px, bool bold, bool italic) {
    return (static_cast<std::uint64_t>(face & 0xFFF) << 52) | (static_cast<std::uint64_t>(px & 0x3FF) << 42) |
           (static_cast<std::uint64_t>(bold) << 41) | (static_cast<std::uint64_t>(italic) << 40) | glyph;
}
}  // namespace

Rect GlyphAtlas::UvOf(const AtlasGlyph& g) {
    const float s = 1.0f / static_cast<float>(kPageSize);
    return Rect(g.x * s, g.y * s, g.width * s, g.height * s);
}

void GlyphAtlas::Clear() {
    m_glyphs.clear();
    m_pages.clear();
    // Clearing destroys the entries that earlier Get calls returned pointers to; the new
    // generation tells holders to fetch them again.
    ++m_generation;
}

// Fills shelves from left to right and stacks them downwards. A 10 x 12 glyph on a new page lands
// at (1, 1) and moves shelfX to 12; the next shelf starts at y = 14 if nothing taller joins it.
bool GlyphAtlas::Place(int w, int h, int& page, int& x, int& y) {
    // This test also bounds the recursion below: whatever passes it fits on an empty page.
    if (w + 2 * kPadding > kPageSize || h + 2 * kPadding > kPageSize) return false;
    const int pw = w + kPadding, ph = h + kPadding;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        Page& p = m_pages[i];
        if (p.shelfX + pw > kPageSize) {  // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfX = kPadding;
            p.shelfHeight = 0;
        }
        if (p.shelfY + ph > kPageSize) continue;
        x = p.shelfX;
        y = p.shelfY;
        p.shelfX += pw;
        p.shelfHeight = std::max(p.shelfHeight, ph);
        page = static_cast<int>(i);
        return true;
    }
    if (static_cast<int>(m_pages.size()) >= kMaxPages) return false;
    Page p;
    p.pixels.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
    p.shelfX = kPadding;
    p.shelfY = kPadding;
    m_pages.push_back(std::move(p));
    return Place(w, h, page, x, y);
}

const AtlasGlyph* GlyphAtlas::Get(FontLibrary& fonts, int face, unsigned glyph, int px, bool bold, bool italic) {
    if (face < 0) return nullptr;
    const std::uint64_t key = Key(face, glyph, px, bold, italic);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return &it->second;
    GlyphBitmap bm;
    if (!fonts.Render(face, glyph, px, bold, italic, bm)) return nullptr;
    AtlasGlyph g;
    g.left = bm.left;
    g.top = bm.top;
    g.advance = bm.advance;
    g.width = bm.width;
    g.height = bm.height;
    // Glyphs without ink take no room but are still cached, with page -1, for their advance.
    if (bm.width > 0 && bm.height > 0) {
        int page = -1, x = 0, y = 0;
        if (!Place(bm.width, bm.height, page, x, y)) {
            if (bm.width + 2 * kPadding > kPageSize || bm.height + 2 * kPadding > kPageSize) {
                spdlog::warn("ui: glyph of {} px is larger than an atlas page; not drawn", px);
                return nullptr;
            }
            Clear();  // every page is full: start over; layouts notice the new generation
            if (!Place(bm.width, bm.height, page, x, y)) return nullptr;
        }
        Page& p = m_pages[static_cast<std::size_t>(page)];
        for (int row = 0; row < bm.height; ++row)
            std::memcpy(&p.pixels[static_cast<std::size_t>(y + row) * kPageSize + x],
                        &bm.pixels[static_cast<std::size_t>(row) * bm.width], static_cast<std::size_t>(bm.width));
        ++p.version;
        g.page = page;
        g.x = x;
        g.y = y;
    }
    // Later insertions do not move map entries, so the pointer holds until Clear.
    return &m_glyphs.emplace(key, g).first->second;
}

}  // namespace eng
