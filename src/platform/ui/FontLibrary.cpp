/*
 * Turns a family name, a style or a single character into a numbered font face, then measures and
 * rasterises glyphs of that face. A lookup goes through a cache, then through Match, which asks
 * fontconfig for a font file, then through Open, which loads the file with FreeType and appends it
 * to the face list. Measuring and rendering first select the pixel size on the shared FreeType
 * face, so what they read from it holds only until its next size change or glyph load. Failed
 * lookups are cached as -1 like successful ones, so a missing font is not searched for again.
 */
#include "platform/ui/FontLibrary.h"

#include <cstring>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <spdlog/spdlog.h>

namespace eng {

struct FontLibrary::Impl {
    struct Face {
        std::string file;
        std::string family;
        int index = 0;
        FT_Face ft = nullptr;
        bool bold = false;
        bool italic = false;
        // Pixel size last set on ft; -1 matches no real size, so the first SetSize call reaches
        // FreeType.
        int size = -1;
    };

    FT_Library lib = nullptr;
    bool ftFailed = false;
    FcConfig* fc = nullptr;
    bool fcFailed = false;
    // A face's number is its index here. Entries are appended and not removed, so a number stays
    // valid for the library's life, but a Face pointer may not survive the next Open, which can
    // move the vector's storage.
    std::vector<Face> faces;
    std::unordered_map<std::string, int> byFile;
    // Shared by ResolveFace and CjkFace; the second puts cjk| in front of its keys to keep the two
    // apart.
    std::unordered_map<std::string, int> resolved;
    std::unordered_map<std::uint64_t, int> fallback;
    std::unordered_map<std::uint64_t, float> advances;
    bool loggedNoFont = false;

    ~Impl() {
        // Faces belong to the FreeType library and must be released before it; in the other order
        // FT_Done_Face would touch freed memory.
        for (Face& f : faces)
            if (f.ft) FT_Done_Face(f.ft);
        if (lib) FT_Done_FreeType(lib);
        if (fc) FcConfigDestroy(fc);
    }

    bool EnsureFt() {
        if (lib) return true;
        if (ftFailed) return false;
        if (FT_Init_FreeType(&lib) != 0) {
            ftFailed = true;
            // The destructor and the test at the top both read a non-null lib as a started
            // library, so it is reset after a failure.
            lib = nullptr;
            spdlog::error("ui: FreeType could not start; texts are not drawn");
            return false;
        }
        return true;
    }

    bool EnsureFc() {
        if (fc) return true;
        if (fcFailed) return false;
        fc = FcInitLoadConfigAndFonts();
        if (!fc) {
            fcFailed = true;
            spdlog::error("ui: fontconfig could not load its configuration; texts are not drawn");
            return false;
        }
        return true;
    }

    Face* Get(int id) { return id >= 0 && id < static_cast<int>(faces.size()) ? &faces[id] : nullptr; }

    int Open(const std::string& file, int index, bool bold, bool italic, const std::string& family) {
        // One file can hold several faces, so the key needs the index too: face 2 of a.ttc becomes
        // a.ttc#2. A second request for the same pair gets the first one's number, with the style
        // and family recorded then.
        const std::string key = file + "#" + std::to_string(index);
        if (auto it = byFile.find(key); it != byFile.end()) return it->second;
        if (!EnsureFt()) return -1;
        FT_Face ft = nullptr;
        if (FT_New_Face(lib, file.c_str(), index, &ft) != 0 || !ft) {
            spdlog::warn("ui: font file {} (face {}) could not be opened", file, index);
            byFile[key] = -1;
            return -1;
        }
        if (!FT_IS_SCALABLE(ft)) {
            spdlog::warn("ui: font file {} is not scalable; skipped", file);
            FT_Done_Face(ft);
            byFile[key] = -1;
            return -1;
        }
        FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
        faces.push_back(Face{file, family, index, ft, bold, italic, -1});
        const int id = static_cast<int>(faces.size()) - 1;
        byFile[key] = id;
        return id;
    }

    // Takes ownership of `pat`.
    int Match(FcPattern* pat) {
        if (!EnsureFc()) {
            FcPatternDestroy(pat);
            return -1;
        }
        // fontconfig expects both substitutions before a match: the configured rules first, then
        // defaults for whatever the pattern leaves open. The match is the nearest font and not
        // necessarily a fitting one, which is why CjkFace and FallbackFace probe the result with
        // GlyphIndex.
        FcConfigSubstitute(fc, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(fc, pat, &result);
        FcPatternDestroy(pat);
        if (!match) return -1;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        int id = -1;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            FcPatternGetString(match, FC_FAMILY, 0, &family);
            // The file and family strings live inside match, so Open has to copy them before match
            // is destroyed below. Demi-bold and heavier count as bold, and an oblique slant counts
            // as italic, so Render adds no synthetic style on top of them.
            id = Open(reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_DEMIBOLD, slant != FC_SLANT_ROMAN,
                      family ? reinterpret_cast<const char*>(family) : "");
        }
        FcPatternDestroy(match);
        return id;
    }

    static FcPattern* Pattern(const std::string& family, bool bold, bool italic) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        return pat;
    }

    bool SetSize(Face& f, int px) {
        if (f.size == px) return true;
        if (FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(px)) != 0) return false;
        f.size = px;
        return true;
    }
};

FontLibrary::FontLibrary() : m(std::make_unique<Impl>()) {}
FontLibrary::~FontLibrary() = default;

// Looks in the cache, then asks fontconfig, then retries once with the default family. The key
// carries the style: DejaVu Sans in bold upright is "DejaVu Sans|bn".
int FontLibrary::ResolveFace(const std::string& familyIn, bool bold, bool italic) {
    const std::string family = familyIn.empty() ? kDefaultFamily : familyIn;
    const std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "n");
    if (auto it = m->resolved.find(key); it != m->resolved.end()) return it->second;
    int id = m->Match(Impl::Pattern(family, bold, italic));
    // The recursion ends after one step, because the inner call has the default family and fails
    // this test.
    if (id < 0 && family != kDefaultFamily) id = ResolveFace(kDefaultFamily, bold, italic);
    if (id < 0 && !m->loggedNoFont) {
        m->loggedNoFont = true;
        spdlog::error("ui: no font found for '{}'; texts are not drawn", family);
    }
    // Stored under the family asked for, even when the default family supplied the face.
    m->resolved[key] = id;
    return id;
}

int FontLibrary::CjkFace(bool japanese, bool bold) {
    const std::string family = japanese ? "Noto Sans CJK JP" : "Noto Sans CJK SC";
    const std::string key = "cjk|" + family + (bold ? "|b" : "|r");
    if (auto it = m->resolved.find(key); it != m->resolved.end()) return it->second;
    FcPattern* pat = Impl::Pattern(family, bold, false);
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(japanese ? "ja" : "zh-cn"));
    int id = m->Match(pat);
    // A probe character tells whether the match really covers the script.
    const char32_t probe = japanese ? U'\u3042' : U'\u4E2D';
    // Without a CJK font installed fontconfig still offers some nearest face; glyph index 0 shows
    // that it lacks the script.
    if (id >= 0 && GlyphIndex(id, probe) == 0) id = -1;
    m->resolved[key] = id;
    return id;
}

int FontLibrary::FallbackFace(char32_t cp, bool bold, bool italic) {
    // The character sits above two style bits: U+4E2D in bold gives 0x4E2D * 4 + 1 = 0x138B5.
    const std::uint64_t key = (static_cast<std::uint64_t>(cp) << 2) | (bold ? 1u : 0u) | (italic ? 2u : 0u);
    if (auto it = m->fallback.find(key); it != m->fallback.end()) return it->second;
    FcPattern* pat = Impl::Pattern("sans-serif", bold, italic);
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, static_cast<FcChar32>(cp));
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    // The pattern holds its own reference to the set, so the local one is given up here.
    FcCharSetDestroy(cs);
    int id = m->Match(pat);
    if (id >= 0 && GlyphIndex(id, cp) == 0) id = -1;
    m->fallback[key] = id;
    return id;
}

unsigned FontLibrary::GlyphIndex(int face, char32_t cp) {
    Impl::Face* f = m->Get(face);
    return f ? FT_Get_Char_Index(f->ft, static_cast<FT_ULong>(cp)) : 0u;
}

float FontLibrary::Advance(int face, unsigned glyph, int px, bool bold) {
    Impl::Face* f = m->Get(face);
    if (!f) return 0.0f;
    // Synthetic emboldening widens the advance by whole pixels, about a 24th of the size.
    const float extra = bold && !f->bold ? static_cast<float>(px / 24) : 0.0f;
    // Glyph in the low 32 bits, size from bit 32, face from bit 48. Boldness is left out because
    // the cached value excludes the extra width: a bold and a regular request share one entry. The
    // extra uses integer division, so it is 0 at 20 px, 1 at 32 px and 2 at 48 px.
    const std::uint64_t key = (static_cast<std::uint64_t>(face) << 48) ^ (static_cast<std::uint64_t>(px) << 32) ^ glyph;
    if (auto it = m->advances.find(key); it != m->advances.end()) return it->second + extra;
    float adv = 0.0f;
    // These load flags match those in Render, so layout measures the same hinted glyph that is
    // drawn later. If loading fails, an advance of 0 is cached.
    if (m->SetSize(*f, px) && FT_Load_Glyph(f->ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0)
        adv = static_cast<float>(f->ft->glyph->advance.x) / 64.0f;
    m->advances[key] = adv;
    return adv + extra;
}

float FontLibrary::Kerning(int face, unsigned left, unsigned right, int px) {
    Impl::Face* f = m->Get(face);
    if (!f || !FT_HAS_KERNING(f->ft) || !m->SetSize(*f, px)) return 0.0f;
    FT_Vector v{0, 0};
    if (FT_Get_Kerning(f->ft, left, right, FT_KERNING_DEFAULT, &v) != 0) return 0.0f;
    // FreeType gives distances in 64ths of a pixel: -96 becomes -1.5.
    return static_cast<float>(v.x) / 64.0f;
}

FaceMetrics FontLibrary::Metrics(int face, int px) {
    FaceMetrics out;
    Impl::Face* f = m->Get(face);
    if (!f || !m->SetSize(*f, px)) return out;
    // This refers to the face's current size, so it may be read only after SetSize has succeeded.
    const FT_Size_Metrics& sm = f->ft->size->metrics;
    out.ascender = static_cast<float>(sm.ascender) / 64.0f;
    out.descender = static_cast<float>(sm.descender) / 64.0f;
    out.lineHeight = static_cast<float>(sm.height) / 64.0f;
    // Some fonts give no line height. The descender is negative, so an ascender of 15 and a
    // descender of -4 make 19.
    if (out.lineHeight <= 0.0f) out.lineHeight = out.ascender - out.descender;
    return out;
}

bool FontLibrary::Render(int face, unsigned glyph, int px, bool bold, bool italic, GlyphBitmap& out) {
    Impl::Face* f = m->Get(face);
    if (!f || !m->SetSize(*f, px)) return false;
    if (FT_Load_Glyph(f->ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_GlyphSlot slot = f->ft->glyph;
    // Both synthetic styles reshape the loaded outline and therefore come before FT_Render_Glyph,
    // which replaces it with a bitmap.
    if (italic && !f->italic) FT_GlyphSlot_Oblique(slot);
    if (bold && !f->bold) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // The bitmap belongs to the glyph slot and is overwritten by the next load, so the pixels are
    // copied out.
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return out.width == 0 || out.height == 0;
    for (int y = 0; y < out.height; ++y) {
        // The pitch is the byte distance between rows and may exceed the width, so rows are copied
        // one at a time. A negative pitch means the bottom row is stored first: with 3 rows and a
        // pitch of -4, the top row starts at byte 8.
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + y * bm.pitch : bm.buffer + (out.height - 1 - y) * -bm.pitch;
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * out.width], row, static_cast<std::size_t>(out.width));
    }
    return true;
}

bool FontLibrary::IsBold(int face) const {
    const Impl::Face* f = m->Get(face);
    return f && f->bold;
}

bool FontLibrary::IsItalic(int face) const {
    const Impl::Face* f = m->Get(face);
    return f && f->italic;
}

std::string FontLibrary::Describe(int face) const {
    const Impl::Face* f = m->Get(face);
    return f ? f->family + " (" + f->file + ")" : std::string("none");
}

std::size_t FontLibrary::faceCount() const { return m->faces.size(); }

}  // namespace eng
