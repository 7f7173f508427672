/*
 * Lays a UTF-8 text out in a rectangle: decodes it, picks a face and glyph for each character,
 * measures, breaks lines and places glyphs, lines and caret stops. Faces are chosen once, while
 * measuring and breaking are repeated for each size that best fit tries. Both work in pixels, and
 * the results are divided by the pixels per unit. Measure has to run before Break, and the chosen
 * size has to be the last one run, because placing reads the advances it left behind.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/FontLibrary.h"
#include "platform/ui/GlyphAtlas.h"

namespace eng {

// Broken input never fails: a byte that starts no valid sequence gives one U+FFFD and decoding
// goes on at the next byte. offsets gets one entry more than cps, the length of the text, so that
// a caret behind the last character has an offset too. The bytes C3 A9 give cps {0xE9} and offsets
// {0, 2}.
void DecodeUtf8(const std::string& s, std::vector<char32_t>& cps, std::vector<std::size_t>& offsets) {
    cps.clear();
    offsets.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        offsets.push_back(i);
        const unsigned char c = p[i];
        // Stays zero for a stray continuation byte or a lead byte of 0xF8 and above, which makes
        // the sequence invalid.
        std::size_t need = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            cps.push_back(c);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, need = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, need = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, need = 3, min = 0x10000;
        }
        bool ok = need > 0 && i + need < n + 1;
        for (std::size_t k = 1; ok && k <= need; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // min is the smallest value that needs this many bytes, so overlong forms are refused: C0
        // 80 decodes to 0, which is below 0x80. Surrogates and values past U+10FFFF are refused as
        // well.
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        cps.push_back(ok ? cp : 0xFFFD);
        i += ok ? need + 1 : 1;
    }
    offsets.push_back(n);
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Values that UTF-8 cannot carry are replaced first, so what is appended is always well
    // formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // For example, 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// The first range takes in kana and the wide space too. Break allows a line to end on either side
// of these characters, and ChooseFaces tries the CJK face for them.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool IsKana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F); }

// The no-break space U+00A0 is not listed, so a line does not break at it.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

struct Shaped {
    char32_t cp = 0;
    int face = -1;
    unsigned glyph = 0;
    float advance = 0.0f;  // pixels, kerning with the previous character included
    float kern = 0.0f;     // that kerning: it moves this character itself, before it is drawn
    bool visible = false;  // has a glyph to draw
};

struct Line {
    std::size_t begin = 0, end = 0;  // characters [begin, end), newline excluded
    float width = 0.0f;             // pixels, trailing spaces excluded
    bool brokenWord = false;        // ends inside a word that was longer than the line
};

class Layouter {
public:
    // Holds references to the fonts and settings, so both must outlive the object. The order
    // counts: ChooseFaces needs the decoded characters, the primary face and the Japanese flag.
    Layouter(FontLibrary& f, const TextSettings& s) : fonts(f), settings(s) {
        DecodeUtf8(settings.text, cps, offsets);
        bold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
        italic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
        primary = fonts.ResolveFace(s.font, bold, italic);
        // A single kana anywhere selects the Japanese CJK face for the whole text.
        japanese = std::any_of(cps.begin(), cps.end(), IsKana);
        ChooseFaces();
    }

    void ChooseFaces() {
        shaped.resize(cps.size());
        for (std::size_t i = 0; i < cps.size(); ++i) {
            Shaped& sh = shaped[i];
            sh.cp = cps[i];
            // Skipped characters stay invisible and get no width; without a primary face that is
            // all of them.
            if (sh.cp == U'\n' || sh.cp == U'\r' || (sh.cp < 0x20 && sh.cp != U'\t') || primary < 0) continue;
            // Only the shaped copy becomes a space; cps keeps the tab, by which Measure knows to
            // widen it.
            if (sh.cp == U'\t') sh.cp = U' ';
            unsigned g = fonts.GlyphIndex(primary, sh.cp);
            int face = primary;
            // Glyph 0 means that the face lacks the character. The CJK face is asked before the
            // general fallback.
            if (g == 0 && IsCjk(sh.cp)) {
                const int cjk = fonts.CjkFace(japanese, bold);
                if (cjk >= 0 && (g = fonts.GlyphIndex(cjk, sh.cp)) != 0) face = cjk;
            }
            if (g == 0) {
                const int fb = fonts.FallbackFace(sh.cp, bold, italic);
                if (fb >= 0 && (g = fonts.GlyphIndex(fb, sh.cp)) != 0) face = fb;
            }
            // A character found in no face stays on the primary one with glyph 0 and is still
            // measured.
            if (g == 0 && !IsSpace(sh.cp)) ++missing;
            sh.face = face;
            sh.glyph = g;
            sh.visible = true;
        }
    }

    // Advances at pixel size px; tabs count as four spaces.
    void Measure(int px) {
        unsigned prevGlyph = 0;
        int prevFace = -1;
        for (std::size_t i = 0; i < shaped.size(); ++i) {
            Shaped& sh = shaped[i];
            if (!sh.visible) {
                sh.advance = 0.0f;
                // Also ends the kerning pair, so the first character after a newline is not kerned
                // with the last one before it.
                prevFace = -1;
                continue;
            }
            float adv = fonts.Advance(sh.face, sh.glyph, px, bold);
            if (cps[i] == U'\t') adv *= 4.0f;
            sh.kern = 0.0f;
            // Kerning needs two glyphs of the same face, since glyph numbers mean nothing across
            // faces.
            if (prevFace == sh.face && prevGlyph != 0 && sh.glyph != 0) sh.kern = fonts.Kerning(sh.face, prevGlyph, sh.glyph, px);
            sh.advance = adv + sh.kern;
            prevFace = sh.face;
            prevGlyph = sh.glyph;
        }
    }

    // Fills lines greedily. An empty text gives one empty line, and a newline at the end gives an
    // empty last line.
    std::vector<Line> Break(float limit, bool wrap) const {
        std::vector<Line> lines;
        const std::size_t n = shaped.size();
        // lastBreak is the index at which the next line would begin; SIZE_MAX means that this line
        // has no such place yet.
        std::size_t start = 0, lastBreak = SIZE_MAX;
        float pen = 0.0f;
        auto emit = [&](std::size_t b, std::size_t e) {
            Line l{b, e, 0.0f};
            // Trailing spaces stay in the range, so the caret can reach them, but not in the
            // width, so they do not shift centred or right-aligned lines.
            std::size_t last = e;
            while (last > b && IsSpace(shaped[last - 1].cp)) --last;
            for (std::size_t k = b; k < last; ++k) l.width += shaped[k].advance;
            lines.push_back(l);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const char32_t c = cps[i];
            if (c == U'\n') {
                emit(start, i);
                start = i + 1;
                pen = 0.0f;
                lastBreak = SIZE_MAX;
                continue;
            }
            const bool space = IsSpace(shaped[i].cp);
            const bool cjk = IsCjk(c);
            if (cjk && i > start && !IsSpace(shaped[i - 1].cp)) lastBreak = i;
            const float adv = shaped[i].advance;
            // Spaces may hang over the limit instead of wrapping. Requiring i > start gives every
            // line at least one character, so the loop moves on even with a limit of zero. The
            // 0.01 absorbs rounding.
            if (wrap && !space && i > start && pen + adv > limit + 0.01f) {
                const bool opportunity = lastBreak != SIZE_MAX && lastBreak > start;
                const std::size_t at = opportunity ? lastBreak : i;
                emit(start, at);
                lines.back().brokenWord = !opportunity;
                start = at;
                pen = 0.0f;
                // Characters after the break move to the new line, so their advances are summed
                // again. With a limit of 50 and 10 per character, "aaa bbbb" overflows at the
                // second b, breaks at index 4, and the pen restarts at 10 for the first b.
                for (std::size_t k = start; k < i; ++k) pen += shaped[k].advance;
                lastBreak = SIZE_MAX;
            }
            pen += adv;
            if (space || cjk) lastBreak = i + 1;
        }
        emit(start, n);
        return lines;
    }

    FontLibrary& fonts;
    const TextSettings& settings;
    std::vector<char32_t> cps;
    std::vector<std::size_t> offsets;
    std::vector<Shaped> shaped;
    int primary = -1;
    bool bold = false, italic = false, japanese = false;
    int missing = 0;
};

int PixelSize(int fontSize, float ppu) {
    // Rounded to whole pixels: size 14 at scale 1.5 gives 21. Infinity and NaN become 1, since
    // converting them to int is undefined.
    const float px = std::round(static_cast<float>(fontSize) * ppu);
    return std::clamp(static_cast<int>(std::isfinite(px) ? px : 1.0f), 1, 512);
}

float LineHeightPx(FontLibrary& fonts, int face, int px, float spacing, FaceMetrics& m) {
    m = fonts.Metrics(face, px);
    // Stands in for a face that reports no line height. A negative spacing below counts as zero,
    // and Layout then skips truncation.
    if (m.lineHeight <= 0.0f) m.lineHeight = static_cast<float>(px) * 1.2f, m.ascender = static_cast<float>(px);
    return m.lineHeight * std::max(spacing, 0.0f);
}

}  // namespace

TextLayoutResult TextLayout::Layout(FontLibrary& fonts, GlyphAtlas& atlas, const TextSettings& s, const Rect& rect) {
    TextLayoutResult out;
    Layouter L(fonts, s);
    out.missingGlyphs = L.missing;
    // The scale is a divisor further down, so zero, negative and non-finite values fall back to 1.
    const float ppu = std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 1e-4f ? s.pixelsPerUnit : 1.0f;
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float limitPx = std::max(rect.width, 0.0f) * ppu;

    int fontSize = std::max(s.fontSize, 1);
    std::vector<Line> lines;
    FaceMetrics metrics;
    float lineH = 0.0f;
    // Leaves lines, line height, metrics and advances for one size; the later steps read those of
    // the last size run.
    auto run = [&](int size) {
        const int px = PixelSize(size, ppu);
        L.Measure(px);
        lines = L.Break(limitPx, wrap);
        lineH = L.primary >= 0 ? LineHeightPx(fonts, L.primary, px, s.lineSpacing, metrics) : 0.0f;
    };
    // With `whole` set a size fits only when no word has to be broken across lines, which shrinking
    // always cures before it cures anything else: a long word in a narrow button shrinks until it
    // fits its width instead of being cut in two.
    auto fits = [&](bool whole) {
        if (lineH * static_cast<float>(lines.size()) > rect.height * ppu + 0.01f) return false;
        for (const Line& l : lines) {
            // Only unwrapped lines need a width test here; wrapped ones were already broken at the
            // limit.
            if (!wrap && l.width > limitPx + 0.01f) return false;
            if (whole && l.brokenWord) return false;
        }
        return true;
    };
    if (s.bestFit) {
        // A minimum above the maximum gives way to it: 40 and 10 try only size 10.
        const int low = std::max(1, std::min(s.bestFitMinSize, s.bestFitMaxSize)), high = std::max(low, s.bestFitMaxSize);
        auto largest = [&](bool whole) {
            int lo = low, hi = high, best = -1;
            // Binary search, which relies on every size below a fitting one fitting too. From 10
            // to 40 with 22 as the largest fit it tries 25, 17, 21, 23 and 22.
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                run(mid);
                if (fits(whole)) best = mid, lo = mid + 1;
                else hi = mid - 1;
            }
            return best;
        };
        // Whole words first; when even the smallest size has to break one, the largest size whose
        // lines fit the height (a word broken then is for the layout check to report).
        int best = largest(true);
        if (best < 0) best = largest(false);
        fontSize = best < 0 ? low : best;
    }
    // The search may have ended on a size other than the best one, so the chosen size is measured
    // and broken again.
    run(fontSize);
    out.fontSize = fontSize;
    const int px = PixelSize(fontSize, ppu);
    // Without a usable face the result has no lines or caret stops and only the font size and
    // missing count are filled in.
    if (L.primary < 0) return out;

    for (const Line& l : lines) {
        // For wrapped text this is the widest line after wrapping. Lines that truncation drops
        // below still count in both preferred sizes.
        out.preferredWidth = std::max(out.preferredWidth, l.width / ppu);
        if (l.brokenWord) ++out.brokenWords;
    }
    out.preferredHeight = lineH * static_cast<float>(lines.size()) / ppu;

    std::size_t shown = lines.size();
    if (s.verticalOverflow == VerticalWrapMode::Truncate && lineH > 0.0f) {
        // Only whole lines are shown: a height of 50 pixels with lines of 16 shows at most 3.
        const auto fitting = static_cast<std::size_t>(std::floor((rect.height * ppu + 0.01f) / lineH));
        shown = std::min(shown, fitting);
    }
    const float lh = lineH / ppu;
    const float blockH = lh * static_cast<float>(shown);
    // Alignment values run row by row, three to a row: 4 gives row 1 and column 1, centred both
    // ways.
    const int row = static_cast<int>(s.alignment) / 3, col = static_cast<int>(s.alignment) % 3;
    float top = rect.yMax();
    // y points up and top is the block's upper edge: in a height of 100, a block of 40 starts at
    // 70 and ends at 30.
    if (row == 1) top = rect.y + (rect.height + blockH) * 0.5f;
    if (row == 2) top = rect.y + blockH;
    const float glyphBox = metrics.ascender - metrics.descender;
    // Centres the glyph box in the line, so extra spacing is split above and below. With a line of
    // 20, ascender 12 and descender -4 the baseline lies 2 + 12 = 14 pixels down.
    const float ascent = ((lineH - glyphBox) * 0.5f + metrics.ascender) / ppu;

    // Fetching a glyph can make the atlas start over, which spoils the texture coordinates
    // collected before it in the same pass; hence the lists are cleared and filled again, at most
    // once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint64_t gen = atlas.generation();
        out.glyphs.clear();
        out.lines.clear();
        out.stops.clear();
        for (std::size_t li = 0; li < shown; ++li) {
            const Line& l = lines[li];
            LaidLine ll;
            ll.top = top - lh * static_cast<float>(li);
            ll.baseline = ll.top - ascent;
            ll.height = lh;
            ll.width = l.width / ppu;
            ll.left = rect.x;
            if (col == 1) ll.left = rect.x + (rect.width - ll.width) * 0.5f;
            if (col == 2) ll.left = rect.xMax() - ll.width;
            ll.firstChar = l.begin;
            ll.endChar = l.end;
            float pen = 0.0f;
            // Includes l.end, so each line has one caret stop more than it has characters. "ab\nc"
            // gives offsets 0, 1, 2 and then 3, 4. Where a line wraps without a newline, the same
            // offset ends one line and begins the next.
            for (std::size_t i = l.begin; i <= l.end; ++i) {
                // A pair's kerning moves the second character; the first of a line has none.
                const float kern = (i < l.end && i > l.begin) ? L.shaped[i].kern : 0.0f;
                pen += kern;
                out.stops.push_back(CaretStop{ll.left + pen / ppu, static_cast<int>(li), L.offsets[i]});
                if (i == l.end) break;
                const Shaped& sh = L.shaped[i];
                if (sh.visible && !IsSpace(sh.cp)) {
                    // A glyph without a picture in the atlas is left out, but the pen still
                    // advances past it.
                    if (const AtlasGlyph* g = atlas.Get(fonts, sh.face, sh.glyph, px, L.bold, L.italic); g && g->page >= 0) {
                        LaidGlyph lg;
                        // g->top is measured up from the baseline, so top minus height gives the
                        // lower edge that the rectangle starts from.
                        lg.rect = Rect(ll.left + (pen + static_cast<float>(g->left)) / ppu,
                                       ll.baseline + static_cast<float>(g->top - g->height) / ppu,
                                       static_cast<float>(g->width) / ppu, static_cast<float>(g->height) / ppu);
                        lg.uv = GlyphAtlas::UvOf(*g);
                        lg.page = g->page;
                        lg.codepoint = static_cast<std::uint32_t>(sh.cp);
                        out.glyphs.push_back(lg);
                    }
                }
                // The kerning was already added before the caret stop, so it is taken out here: an
                // advance of 9 with kerning -1 moves the pen by -1 first and by 10 now.
                pen += sh.advance - sh.kern;
            }
            out.lines.push_back(ll);
        }
        // Read after the last fetch, so that Text can tell when these coordinates have gone stale.
        out.atlasGeneration = atlas.generation();
        if (atlas.generation() == gen) break;  // the atlas started over mid-way: lay out once more
    }
    return out;
}

}  // namespace eng
