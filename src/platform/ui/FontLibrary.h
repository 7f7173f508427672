#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

/// A rendered glyph: 8-bit coverage rows, its placement from the pen position on the baseline (pixels,
/// y up) and the advance.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  ///< from the pen to the bitmap's left edge
    int top = 0;   ///< from the baseline up to the bitmap's top row
    float advance = 0.0f;
    std::vector<std::uint8_t> pixels;  ///< width × height, top row first
};

/// Vertical metrics of a face at a pixel size (pixels, ascender up, descender negative).
struct FaceMetrics {
    float ascender = 0.0f;
    float descender = 0.0f;
    float lineHeight = 0.0f;
};

/// Fonts found through fontconfig and rasterised with FreeType. Faces are numbered from 0; -1 means
/// none could be opened. Main thread only.
class FontLibrary {
public:
    /// The family used when a text names none.
    static constexpr const char* kDefaultFamily = "DejaVu Sans";

    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// The face fontconfig picks for a family and style (fontconfig's nearest match when the family
    /// is not installed); -1 when no font can be opened at all.
    int ResolveFace(const std::string& family, bool bold, bool italic);
    /// The Noto CJK face for Japanese (or Simplified Chinese) in a style; -1 when not installed.
    int CjkFace(bool japanese, bool bold);
    /// A face that has a glyph for `codepoint` (fontconfig's choice for that character), or -1.
    int FallbackFace(char32_t codepoint, bool bold, bool italic);

    /// Glyph index of a character in a face; 0 when the face lacks it.
    unsigned GlyphIndex(int face, char32_t codepoint);
    /// Horizontal advance of a glyph at `pixelSize`, in pixels (wider when bold is synthesised).
    float Advance(int face, unsigned glyph, int pixelSize, bool bold = false);
    /// Kerning between two glyphs of one face, in pixels.
    float Kerning(int face, unsigned left, unsigned right, int pixelSize);
    FaceMetrics Metrics(int face, int pixelSize);
    /// Rasterises a glyph; bold and italic are synthesised when the face itself lacks the style.
    bool Render(int face, unsigned glyph, int pixelSize, bool bold, bool italic, GlyphBitmap& out);

    /// True when the face is of a bold (italic) design.
    bool IsBold(int face) const;
    bool IsItalic(int face) const;
    /// File and family name of a face (for logs and tests).
    std::string Describe(int face) const;
    std::size_t faceCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace eng
