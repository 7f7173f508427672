/*
 * Turns a text's settings into glyph quads and keeps the latest layout in a cache. The size
 * queries and Populate both go through LayoutFor, which lays out again only when the rectangle, a
 * setting, the pixel scale or the glyph atlas generation has changed. The reference it returns
 * points into that cache, so a later call may overwrite what it shows.
 */
#include "platform/ui/Text.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDrawBuilder.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void Text::Reflect(TypeBuilder<Text>& t) {
    ReflectGraphic(t);
    t.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
}

TextSettings Text::CurrentSettings(float ppu) const {
    TextSettings s;
    s.text = text;
    s.font = font;
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.bestFit = resizeTextForBestFit;
    s.bestFitMinSize = resizeTextMinSize;
    s.bestFitMaxSize = resizeTextMaxSize;
    // Being part of the compared settings, a new canvas scale alone is enough to force a new
    // layout.
    s.pixelsPerUnit = ppu;
    return s;
}

float Text::PixelsPerUnit() const {
    const Canvas* c = canvas();
    // The scale comes from the root canvas, also under a nested one; without a canvas one unit is
    // one pixel.
    return c ? c->rootCanvas()->scaleFactor() : 1.0f;
}

const TextLayoutResult& Text::LayoutFor(const Rect& rect, float ppu) {
    Cache& c = *m_cache;
    UiSystem* ui = world().GetSystem<UiSystem>();
    if (!ui) {
        c = Cache{};
        return c.result;
    }
    TextSettings s = CurrentSettings(ppu);
    // Cached glyphs hold texture coordinates into the atlas, which no longer hold once its
    // generation moves on.
    if (!c.valid || c.rect != rect || c.result.atlasGeneration != ui->glyphs().generation() || !(c.settings == s)) {
        c.result = TextLayout::Layout(ui->fonts(), ui->glyphs(), s, rect);
        c.settings = std::move(s);
        c.rect = rect;
        c.valid = true;
    }
    return c.result;
}

const TextLayoutResult& Text::Layout() {
    const RectTransform* rt = rectTransform();
    return LayoutFor(rt ? rt->rect() : Rect(), PixelsPerUnit());
}

float Text::preferredWidth() { return Layout().preferredWidth; }
float Text::preferredHeight() { return Layout().preferredHeight; }

void Text::Populate(UiDrawBuilder& b, const Rect& rect) {
    if (text.empty()) return;
    // Uses the builder's scale and the given rectangle; if Layout() works with others, the two
    // calls replace each other's cached result.
    const TextLayoutResult& r = LayoutFor(rect, b.scaleFactor());
    const bool hadClip = b.clipping();
    const Rect oldClip = b.clipRect();
    if (m_clipToRect) {
        const Rect own = b.ToScreenRect(rect);
        // The text's own rectangle can only narrow a clip already in force, never widen it.
        b.SetClip(true, hadClip ? own.Intersect(oldClip) : own);
    }
    const Vec4 c = drawColor();
    for (const LaidGlyph& g : r.glyphs) {
        Rect q = g.rect;
        // The shift touches only this copy of the rectangle, so scrolling needs no new layout.
        q.x -= *m_scrollX;
        b.AddGlyph(q, g.uv, c, g.page);
    }
    // Puts the earlier clip back, or whatever is drawn next would be cut to this text.
    if (m_clipToRect) b.SetClip(hadClip, oldClip);
}

}  // namespace eng
