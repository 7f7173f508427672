/*
 * Keeps one string table for the whole process and translates either from a base text or from a
 * text already shown in some language. Load builds a complete new table and swaps it in once the
 * checks have passed; Tr and Retranslate read it and also note which row a shown text came from.
 * Since even these lookups write to the table and nothing locks it, calls from several threads
 * need ordering from outside.
 */
#include "platform/ui/TextCatalog.h"

#include <algorithm>

namespace eng {

TextCatalog::Table& TextCatalog::table() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static Table t;
    return t;
}

bool TextCatalog::Load(const nlohmann::json& doc, std::string& error) {
    if (!doc.is_object() || !doc.contains("strings") || !doc["strings"].is_object()) {
        error = "the string table needs a \"strings\" object";
        return false;
    }
    Table next;
    // The language outlives a reload, while the notes in shownBase start empty, as their bases may
    // have no row in the new table.
    next.language = table().language;
    for (auto it = doc["strings"].begin(); it != doc["strings"].end(); ++it) {
        const nlohmann::json& row = it.value();
        if (!row.is_array() || row.size() != kLanguages) {
            error = "string \"" + it.key() + "\" needs " + std::to_string(kLanguages) + " entries";
            return false;
        }
        std::vector<std::string> entries;
        for (const auto& e : row) {
            if (!e.is_string()) {
                error = "string \"" + it.key() + "\" has an entry that is not text";
                return false;
            }
            entries.push_back(e.get<std::string>());
        }
        // Entry 0 has to be the key itself, so Tr in language 0 gives the base text back.
        if (entries[0] != it.key()) {
            error = "string \"" + it.key() + "\" has another English entry";
            return false;
        }
        // emplace keeps the first row that holds a text. Empty entries mean a missing translation
        // and must not lead to a row. This loop has to run before entries is moved into rows.
        for (const std::string& e : entries)
            if (!e.empty()) next.baseOf.emplace(e, it.key());
        next.keys.push_back(it.key());
        next.rows.emplace(it.key(), std::move(entries));
    }
    if (doc.contains("multilang")) {
        if (!doc["multilang"].is_array()) {
            error = "\"multilang\" must be a list of texts";
            return false;
        }
        // Entries that are not text are skipped here, whereas in a row they refuse the document.
        for (const auto& e : doc["multilang"])
            if (e.is_string()) next.multilang.push_back(e.get<std::string>());
    }
    table() = std::move(next);
    return true;
}

void TextCatalog::Clear() {
    const int lang = table().language;
    table() = Table{};
    table().language = lang;
}

bool TextCatalog::Has(const std::string& base) { return table().rows.count(base) > 0; }

const std::vector<std::string>* TextCatalog::Row(const std::string& base) {
    auto it = table().rows.find(base);
    return it == table().rows.end() ? nullptr : &it->second;
}

bool TextCatalog::IsMultilang(const std::string& text) {
    const auto& m = table().multilang;
    return std::find(m.begin(), m.end(), text) != m.end();
}

const std::vector<std::string>& TextCatalog::Keys() { return table().keys; }

// Clamped so that Tr can index a row without a check: 99 becomes 7 and -1 becomes 0.
void TextCatalog::SetLanguage(int index) { table().language = std::clamp(index, 0, kLanguages - 1); }

int TextCatalog::language() { return table().language; }

std::string TextCatalog::Tr(const std::string& base, std::initializer_list<std::string> args) {
    return Tr(base, std::vector<std::string>(args));
}

std::string TextCatalog::Tr(const std::string& base, const std::vector<std::string>& args) {
    std::string out = base;
    if (const auto* row = Row(base)) {
        const std::string& e = (*row)[static_cast<std::size_t>(table().language)];
        if (!e.empty()) out = e;
        // Rows may share a translation ("FIRE" and "FIRED" are both 発射): remember which base this
        // text came from, so a later change of language goes back through the same row.
        if (args.size() == 0) table().shownBase[out] = base;
    }
    int i = 0;
    for (const std::string& a : args) {
        // "Wave {0} of {1}" with "3" and "10" becomes "Wave 3 of 10". The search goes on behind
        // the inserted text, so an argument holding its own mark does not loop; a mark of a later
        // argument inside it is still replaced.
        std::string mark = std::to_string(i++);
        mark.insert(mark.begin(), '{');
        mark.push_back('}');
        for (std::size_t p = out.find(mark); p != std::string::npos; p = out.find(mark, p + a.size()))
            out.replace(p, mark.size(), a);
    }
    return out;
}

std::string TextCatalog::Retranslate(const std::string& shown, int index) {
    if (index < 0 || index >= kLanguages) return {};
    Table& t = table();
    std::string base;
    if (auto s = t.shownBase.find(shown); s != t.shownBase.end()) base = s->second;
    else if (auto b = t.baseOf.find(shown); b != t.baseOf.end()) base = b->second;
    else return {};
    // The row is there, because both maps name only rows of the current table and are replaced
    // together with it.
    std::string out = t.rows.at(base)[static_cast<std::size_t>(index)];
    if (!out.empty()) t.shownBase[out] = base;
    return out;
}

}  // namespace eng
