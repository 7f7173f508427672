#pragma once

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

/// The interface's string table: rows keyed by their base (language 0) text, each with one entry per
/// language index, and the language texts set by code are shown in. Class-wide, so it survives scene
/// loads; the localization layer fills it and follows the player's choice.
class TextCatalog {
public:
    /// Number of entries of every row.
    static constexpr int kLanguages = 8;

    /// Replaces the table by {"strings": {"<base>": ["<en>", "<ru>", ...], ...}, "multilang": [...]};
    /// false with a reason (and the table unchanged) for a malformed document.
    static bool Load(const nlohmann::json& doc, std::string& error);
    /// Empties the table (tests).
    static void Clear();
    /// True when the table holds a row for `base`.
    static bool Has(const std::string& base);
    /// The row of `base`, or null.
    static const std::vector<std::string>* Row(const std::string& base);
    /// True when `text` is listed as the same in every language (names, units).
    static bool IsMultilang(const std::string& text);
    /// Base texts of every row, in file order.
    static const std::vector<std::string>& Keys();

    /// Language texts set by code are shown in (0 until the localization layer sets it).
    static void SetLanguage(int index);
    static int language();

    /// `base` in the current language; the base itself when the row or its entry is missing. "{0}",
    /// "{1}", ... in the result are replaced by `args`.
    static std::string Tr(const std::string& base, std::initializer_list<std::string> args = {});
    static std::string Tr(const std::string& base, const std::vector<std::string>& args);
    /// A text shown in some language (any entry of any row) in language `index`; empty when the text is
    /// not in the table or the row has no entry for that language. A text that Tr or Retranslate gave
    /// goes back through the row it came from; any other through the first row holding it.
    static std::string Retranslate(const std::string& shown, int index);

private:
    struct Table {
        std::unordered_map<std::string, std::vector<std::string>> rows;
        std::unordered_map<std::string, std::string> baseOf;  // every entry -> its row's base
        std::unordered_map<std::string, std::string> shownBase;  // a text Tr or Retranslate gave -> its base
        std::vector<std::string> keys;
        std::vector<std::string> multilang;
        int language = 0;
    };
    static Table& table();
};

}  // namespace eng
