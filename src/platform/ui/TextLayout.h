#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Rect.h"

namespace eng {

class FontLibrary;
class GlyphAtlas;

enum class FontStyle : int { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

/// Where text sits in its rectangle.
enum class TextAnchor : int {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int { Truncate = 0, Overflow = 1 };

/// Everything that decides how a text is laid out.
struct TextSettings {
    std::string text;
    std::string font;  ///< family; empty for the default
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    /// Screen pixels per layout unit (the canvas scale): glyphs are rasterised at fontSize × this.
    float pixelsPerUnit = 1.0f;

    bool operator==(const TextSettings&) const = default;
};

/// One glyph quad in the text rectangle's space.
struct LaidGlyph {
    Rect rect;  ///< layout units
    Rect uv;    ///< atlas texture coordinates (v down)
    int page = 0;
    std::uint32_t codepoint = 0;
};

/// A place the caret can stand: before character `index` (one past the last for the end).
struct CaretStop {
    float x = 0.0f;
    int line = 0;
    std::size_t byteOffset = 0;
};

struct LaidLine {
    float top = 0.0f;       ///< upper edge in layout units
    float baseline = 0.0f;
    float height = 0.0f;
    float left = 0.0f;      ///< x of the first character
    float width = 0.0f;     ///< without trailing spaces
    std::size_t firstChar = 0;  ///< index of the first character (into the codepoints)
    std::size_t endChar = 0;    ///< one past the last character shown on the line
};

/// The result of laying out a text.
struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;
    std::vector<LaidLine> lines;
    /// One stop per character boundary that is shown, in reading order (characters of lines cut by
    /// truncation have none).
    std::vector<CaretStop> stops;
    /// Size used (differs from fontSize with best fit).
    int fontSize = 0;
    /// Width of the widest line and height of all lines, in layout units (before truncation).
    float preferredWidth = 0.0f;
    float preferredHeight = 0.0f;
    /// Characters no installed font could show (drawn as the missing-glyph box).
    int missingGlyphs = 0;
    /// Line ends that fall inside a word because the word alone is wider than the rectangle (best
    /// fit shrinks to avoid them as far as its smallest size allows).
    int brokenWords = 0;
    /// The atlas generation the glyph quads point into.
    std::uint64_t atlasGeneration = 0;
};

/// Decodes UTF-8 (invalid bytes become U+FFFD) into codepoints with their byte offsets.
void DecodeUtf8(const std::string& s, std::vector<char32_t>& codepoints, std::vector<std::size_t>& offsets);
/// Encodes one codepoint as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

/// Breaks a text into lines inside a rectangle and turns it into glyph quads: wrapping at spaces and
/// between CJK characters, alignment, line spacing, truncation, best fit, and a fallback chain from the
/// chosen family to Noto CJK (Japanese faces when the text has kana, Simplified Chinese otherwise) to
/// whatever fontconfig offers for a character.
class TextLayout {
public:
    static TextLayoutResult Layout(FontLibrary& fonts, GlyphAtlas& atlas, const TextSettings& settings, const Rect& rect);
};

}  // namespace eng
