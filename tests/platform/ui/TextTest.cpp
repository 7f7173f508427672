// Text layout: Japanese and Chinese through the CJK fallback faces, wrapping, alignment, truncation and
// best fit; glyph quads in the draw list land inside the text's rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "UiFixture.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"

namespace {

using eng::Rect;
using eng::TextLayout;
using eng::TextLayoutResult;
using eng::TextSettings;

class TextTest : public ::testing::Test {
protected:
    TextLayoutResult Lay(const std::string& text, Rect rect, int size = 20) {
        TextSettings s;
        s.text = text;
        s.fontSize = size;
        s.alignment = align;
        s.horizontalOverflow = wrap;
        s.verticalOverflow = vertical;
        s.bestFit = bestFit;
        s.bestFitMinSize = 8;
        s.bestFitMaxSize = 60;
        return TextLayout::Layout(fonts, atlas, s, rect);
    }
    // Sum of coverage under a glyph's atlas rectangle.
    long Ink(const eng::LaidGlyph& g) {
        const auto& page = atlas.pages().at(static_cast<std::size_t>(g.page));
        const int x0 = static_cast<int>(g.uv.x * eng::GlyphAtlas::kPageSize), y0 = static_cast<int>(g.uv.y * eng::GlyphAtlas::kPageSize);
        const int w = static_cast<int>(std::lround(g.uv.width * eng::GlyphAtlas::kPageSize));
        const int h = static_cast<int>(std::lround(g.uv.height * eng::GlyphAtlas::kPageSize));
        long sum = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) sum += page.pixels[static_cast<std::size_t>(y) * eng::GlyphAtlas::kPageSize + x];
        return sum;
    }

    eng::FontLibrary fonts;
    eng::GlyphAtlas atlas;
    eng::TextAnchor align = eng::TextAnchor::UpperLeft;
    eng::HorizontalWrapMode wrap = eng::HorizontalWrapMode::Wrap;
    eng::VerticalWrapMode vertical = eng::VerticalWrapMode::Truncate;
    bool bestFit = false;
};

TEST_F(TextTest, JapaneseAndChineseProduceInkedGlyphsFromTheCjkFaces) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t characters;
        bool japanese;
        const char* family;
    };
    const Case cases[] = {
        {"Japanese", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE4\xB8\x96\xE7\x95\x8C", 7, true, "Noto Sans CJK JP"},  // こんにちは世界
        {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", 4, false, "Noto Sans CJK SC"},  // 你好世界
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayoutResult r = Lay(c.text, Rect(0, 0, 1000, 100));
        EXPECT_EQ(r.missingGlyphs, 0);
        ASSERT_EQ(r.glyphs.size(), c.characters);
        for (const eng::LaidGlyph& g : r.glyphs) {
            EXPECT_GT(g.rect.width, 4.0f);
            EXPECT_GT(Ink(g), 1000) << "U+" << std::hex << g.codepoint;
        }
        // CJK characters are about one em wide each.
        EXPECT_NEAR(r.lines.at(0).width, 20.0f * static_cast<float>(c.characters), 2.0f * static_cast<float>(c.characters));
        EXPECT_NE(fonts.Describe(fonts.CjkFace(c.japanese, false)).find(c.family), std::string::npos);
    }
    // 世 drawn for Japanese text and for Chinese text comes from two different faces.
    EXPECT_NE(fonts.CjkFace(true, false), fonts.CjkFace(false, false));
}

TEST_F(TextTest, MixedScriptsAndStylesFallBackPerCharacter) {
    const TextLayoutResult r = Lay("Play \xE5\xBC\x80\xE5\xA7\x8B \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", Rect(0, 0, 1000, 100));  // Play 开始 Игра
    EXPECT_EQ(r.missingGlyphs, 0);
    EXPECT_EQ(r.glyphs.size(), 4u + 2u + 4u);
    const int regular = fonts.ResolveFace("", false, false);
    const int bold = fonts.ResolveFace("", true, false);
    EXPECT_NE(regular, bold);
    EXPECT_TRUE(fonts.IsBold(bold));
    EXPECT_NE(fonts.Describe(regular).find("DejaVu Sans"), std::string::npos);
    // A character no font has is counted and drawn as the missing-glyph box.
    EXPECT_EQ(Lay("\xF3\xA0\x80\x80", Rect(0, 0, 100, 100)).missingGlyphs, 1);  // a private-use plane
}

TEST_F(TextTest, WrappingAlignmentTruncationAndBestFit) {
    const TextLayoutResult one = Lay("alpha beta gamma", Rect(0, 0, 1000, 100));
    ASSERT_EQ(one.lines.size(), 1u);
    const float full = one.lines[0].width;

    // Narrower than the whole: breaks at spaces, no line wider than the rectangle.
    const Rect narrow(0, 0, full * 0.7f, 200);
    const TextLayoutResult wrapped = Lay("alpha beta gamma", narrow);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    for (const eng::LaidLine& l : wrapped.lines) EXPECT_LE(l.width, narrow.width + 0.01f);
    EXPECT_GT(wrapped.lines[0].top, wrapped.lines[1].top);
    EXPECT_NEAR(wrapped.lines[0].top, 200.0f, 1e-3f);  // upper alignment: first line at the top

    // Overflow keeps one line.
    wrap = eng::HorizontalWrapMode::Overflow;
    EXPECT_EQ(Lay("alpha beta gamma", narrow).lines.size(), 1u);
    wrap = eng::HorizontalWrapMode::Wrap;

    // CJK text breaks between characters.
    const TextLayoutResult cjk = Lay("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", Rect(0, 0, 45, 200));  // 你好世界
    EXPECT_EQ(cjk.lines.size(), 2u);

    // Centre alignment puts the line's middle at the rectangle's middle.
    align = eng::TextAnchor::MiddleCenter;
    const TextLayoutResult c = Lay("alpha", Rect(10, 20, 300, 100));
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NEAR(c.lines[0].left + c.lines[0].width * 0.5f, 160.0f, 0.01f);
    EXPECT_NEAR(c.lines[0].top - c.lines[0].height * 0.5f, 70.0f, 0.01f);
    align = eng::TextAnchor::LowerRight;
    const TextLayoutResult lr = Lay("alpha", Rect(10, 20, 300, 100));
    EXPECT_NEAR(lr.lines[0].left + lr.lines[0].width, 310.0f, 0.01f);
    EXPECT_NEAR(lr.lines[0].top - lr.lines[0].height, 20.0f, 0.01f);
    align = eng::TextAnchor::UpperLeft;

    // Truncation drops lines that do not fit; overflow keeps them.
    const TextLayoutResult cut = Lay("a\nb\nc\nd", Rect(0, 0, 100, 50));
    EXPECT_EQ(cut.lines.size(), 2u);  // two lines of about 23 units fit in 50
    vertical = eng::VerticalWrapMode::Overflow;
    EXPECT_EQ(Lay("a\nb\nc\nd", Rect(0, 0, 100, 50)).lines.size(), 4u);
    vertical = eng::VerticalWrapMode::Truncate;

    // Best fit picks the largest size at which everything fits.
    bestFit = true;
    const TextLayoutResult fit = Lay("alpha beta gamma delta", Rect(0, 0, 150, 60));
    EXPECT_GE(fit.fontSize, 8);
    EXPECT_LT(fit.fontSize, 60);
    EXPECT_LE(fit.preferredHeight, 60.0f + 0.01f);
    const TextLayoutResult bigger = Lay("alpha beta gamma delta", Rect(0, 0, 300, 120));
    EXPECT_GT(bigger.fontSize, fit.fontSize);
}

// Best fit never cuts a word in two while a smaller size would hold it on one line: "ПОСТАВИТЬ" in a
// button used to come out as "ПОСТАВИ" over "ТЬ" at the largest size where two lines fit the height.
// A word that no size can hold, and any broken word without best fit, is counted for the layout check.
TEST_F(TextTest, BestFitShrinksALongWordInsteadOfBreakingIt) {
    const struct {
        const char* name;
        std::string text;
        Rect rect;
        bool bestFit;
        std::size_t lines;  // 0: more than one
        int brokenWords;    // -1: at least one
    } cases[] = {
        {"long word, best fit", "\xD0\x9F\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x90\xD0\x92\xD0\x98\xD0\xA2\xD0\xAC", Rect(0, 0, 100, 60), true, 1, 0},
        {"long word, fixed size", "\xD0\x9F\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x90\xD0\x92\xD0\x98\xD0\xA2\xD0\xAC", Rect(0, 0, 100, 200), false, 0, -1},
        {"two words break at the space", "Kamera wackeln", Rect(0, 0, 200, 200), false, 2, 0},
        {"two words, best fit keeps both whole", "Kamera wackeln", Rect(0, 0, 90, 60), true, 0, 0},
        {"CJK breaks between characters", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", Rect(0, 0, 90, 200), false, 2, 0},
        {"no size holds the word", "Donaudampfschifffahrtsgesellschaft", Rect(0, 0, 40, 200), true, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bestFit = c.bestFit;
        const TextLayoutResult r = Lay(c.text, c.rect, 40);
        if (c.lines) {
            EXPECT_EQ(r.lines.size(), c.lines);
        } else {
            EXPECT_GT(r.lines.size(), 1u);
        }
        if (c.brokenWords >= 0) {
            EXPECT_EQ(r.brokenWords, c.brokenWords);
        } else {
            EXPECT_GT(r.brokenWords, 0);
        }
        if (c.bestFit && c.brokenWords == 0) {
            EXPECT_LE(r.preferredHeight, c.rect.height + 0.01f);
            for (const eng::LaidLine& l : r.lines) EXPECT_LE(l.width, c.rect.width + 0.01f);
        }
    }
    // The word kept whole is still as large as it can be: one size up it no longer fits the width.
    bestFit = true;
    const std::string word = cases[0].text;
    const int size = Lay(word, cases[0].rect).fontSize;
    EXPECT_GT(size, 8);
    bestFit = false;
    EXPECT_EQ(Lay(word, cases[0].rect, size).brokenWords, 0);
    EXPECT_GT(Lay(word, cases[0].rect, size + 1).brokenWords, 0);
}

// A kerning pair moves its second letter: the gap between "a" and "b" is the same in "Tab" as in
// "ab", whatever the font does with "Ta" (drawing the pair's kerning one letter late spread "Tab" out
// as "Ta b").
TEST_F(TextTest, KerningMovesTheSecondLetterOfThePair) {
    for (const char* word : {"Tab", "AVb", "Yab"}) {
        SCOPED_TRACE(word);
        const std::string w(word);
        const TextLayoutResult whole = Lay(w, Rect(0, 0, 400, 60), 40);
        const TextLayoutResult tail = Lay(w.substr(1), Rect(0, 0, 400, 60), 40);
        ASSERT_EQ(whole.glyphs.size(), 3u);
        ASSERT_EQ(tail.glyphs.size(), 2u);
        EXPECT_NEAR(whole.glyphs[2].rect.x - whole.glyphs[1].rect.x, tail.glyphs[1].rect.x - tail.glyphs[0].rect.x, 0.01f);
    }
}

TEST_F(TextTest, CaretStopsFollowTheCharactersAndMalformedUtf8IsReplaced) {
    const TextLayoutResult r = Lay("ab\xE4\xB8\x96", Rect(0, 0, 500, 100));
    ASSERT_EQ(r.stops.size(), 4u);
    EXPECT_EQ(r.stops[0].byteOffset, 0u);
    EXPECT_EQ(r.stops[2].byteOffset, 2u);
    EXPECT_EQ(r.stops[3].byteOffset, 5u);
    for (std::size_t i = 1; i < r.stops.size(); ++i) EXPECT_GT(r.stops[i].x, r.stops[i - 1].x);

    std::vector<char32_t> cps;
    std::vector<std::size_t> offsets;
    eng::DecodeUtf8("a\xC3(\xE4\xB8\xFF\xF0\x9F\x98\x80", cps, offsets);  // bad continuation, cut sequence, emoji
    EXPECT_EQ(cps, (std::vector<char32_t>{U'a', 0xFFFD, U'(', 0xFFFD, 0xFFFD, 0xFFFD, 0x1F600}));
    std::string back;
    eng::AppendUtf8(back, 0x1F600);
    EXPECT_EQ(back, "\xF0\x9F\x98\x80");
}

class TextElementTest : public uitest::UiFixture {};

TEST_F(TextElementTest, GlyphQuadsOfAWrappedTextStayInsideItsScreenRectangle) {
    eng::Canvas* canvas = MakeCanvas(1.5f);
    eng::RectTransform* rt = MakeRect(canvas->gameObject(), "Label", {0, 0}, {0, 0}, {0, 0}, {40, 100}, {120, 80});
    auto* t = rt->gameObject().AddComponent<eng::Text>();
    t->text = "Destroy everything in sight";
    t->fontSize = 16;
    t->color = {1, 0, 0, 1};
    Frame();
    EXPECT_GE(t->Layout().lines.size(), 2u);
    EXPECT_EQ(t->Layout().fontSize, 16);
    const eng::Rect screen = rt->ScreenRect();  // (60, 150) .. (240, 270)
    const eng::UiDrawList& dl = ui.BuildDrawList();
    int glyphVertices = 0;
    for (const eng::UiVertex& v : dl.vertices) {
        if (v.mode != 1.0f) continue;
        ++glyphVertices;
        EXPECT_EQ(v.color, eng::Vec4(1, 0, 0, 1));
        EXPECT_GE(v.position.x, screen.x - 1.0f);
        EXPECT_LE(v.position.x, screen.xMax() + 1.0f);
        EXPECT_GE(v.position.y, screen.y - 1.0f);
        EXPECT_LE(v.position.y, screen.yMax() + 1.0f);
        EXPECT_NEAR(v.position.x, std::round(v.position.x), 1e-3f) << "glyphs are snapped to whole pixels";
    }
    EXPECT_EQ(glyphVertices, 4 * static_cast<int>(t->Layout().glyphs.size()));
    // Rasterised at the canvas scale: a 16-unit text is drawn at 24 pixels.
    const float capital = static_cast<float>(t->Layout().glyphs.front().rect.height) * canvas->scaleFactor();
    EXPECT_NEAR(capital, 24.0f * 0.73f, 3.0f);  // the height of "D" is about 0.73 em
}

}  // namespace
