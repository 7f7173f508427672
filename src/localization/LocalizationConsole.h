#pragma once

#include <string>
#include <vector>

namespace eng {
class AutomationConsole;
class Scene;
class World;
}  // namespace eng

/// A text that is shown in some language without a translation.
struct MissingTranslation {
    std::string object;
    std::string text;
    std::vector<int> languages;  ///< language indices without an entry
};

/// Texts under `scene` (inactive ones too) that show words and lack a translation in any language:
/// those without a translation component, and those whose list has empty entries. Numbers, empty texts
/// and the string table's multilang names are not counted.
std::vector<MissingTranslation> FindMissingTranslations(eng::Scene& scene);

/// A text that does not fit its rectangle, or has characters no installed font can show.
struct TextOverflow {
    std::string object;
    std::string text;
    int language = 0;
    float width = 0.0f, height = 0.0f;          ///< what the text needs (layout units)
    float rectWidth = 0.0f, rectHeight = 0.0f;  ///< what its rectangle offers
    int missingGlyphs = 0;
    int brokenWords = 0;  ///< line ends inside a word
    std::string reason;
    std::string path;     ///< the object's place in the scene, for finding it
};

/// Lays out every text under `scene` (inactive ones too) in each language of `languages` at the current
/// screen size and lists those that do not fit: a line wider than the rectangle, lines taller than a
/// truncating rectangle (after best fit), a word broken across lines, letters reaching past the
/// rectangle's sides, or missing glyphs. Texts are shown as before afterwards. With `shownOnly` only
/// texts whose objects are active count.
std::vector<TextOverflow> FindOverflows(eng::Scene& scene, const std::vector<int>& languages, bool shownOnly = false);

/// True when `text` needs no translation: empty, only digits and signs, or listed as multilang.
bool NeedsNoTranslation(const std::string& text);

/// Console requests: "lang.author" (SwapAll, Refresh, SetText on a named object) and "lang.missing".
void AddLocalizationCommands(eng::AutomationConsole& console, eng::World& world);
