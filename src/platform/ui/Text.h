#pragma once

#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Transient.h"

namespace eng {

/// A text in its rectangle: font family (fontconfig name; DejaVu Sans by default, Noto CJK for
/// Japanese and Chinese characters), size in canvas units, style, colour, alignment, wrapping,
/// truncation and best fit. Glyphs are rasterised at the canvas's pixel scale.
class Text : public Graphic {
public:
    Text() { color = Vec4(0.196f, 0.196f, 0.196f, 1.0f); }

    std::string text;
    std::string font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    /// The layout for the current rectangle and canvas scale (recomputed only when they or the
    /// settings change); empty without an interface system.
    const TextLayoutResult& Layout();
    /// Width and height the whole text needs, in canvas units.
    float preferredWidth();
    float preferredHeight();

    /// Horizontal scroll of the drawn text (input fields keep the caret in view with it).
    void SetScrollX(float x) { *m_scrollX = x; }
    float scrollX() const { return *m_scrollX; }
    /// Clips the drawn glyphs to the text's own rectangle.
    void SetClipToRect(bool clip) { m_clipToRect = clip; }

    void Populate(UiDrawBuilder& builder, const Rect& rect) override;

    static void Reflect(TypeBuilder<Text>& t);

private:
    struct Cache {
        bool valid = false;
        TextSettings settings;
        Rect rect;
        TextLayoutResult result;
    };
    TextSettings CurrentSettings(float pixelsPerUnit) const;
    float PixelsPerUnit() const;
    const TextLayoutResult& LayoutFor(const Rect& rect, float pixelsPerUnit);

    Transient<Cache> m_cache;
    Transient<float> m_scrollX;
    bool m_clipToRect = false;
};

}  // namespace eng
