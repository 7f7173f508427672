/*
 * Keeps materials by name and fills that collection from JSON. LoadFile parses a file and passes
 * the document to LoadJson, which checks every entry before the first one goes through Add.
 * Lookups hand out shared pointers to the stored materials, so users of one name share one object;
 * MakeInstance makes a separate copy for a user that needs its own.
 */
#include "platform/content/MaterialCatalog.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace eng {

// A null material is ignored. A name already present is replaced in the catalogue, while holders
// of the earlier pointer keep the earlier material.
void MaterialCatalog::Add(MaterialPtr material) {
    if (!material) return;
    m_materials[material->name] = std::move(material);
}

MaterialPtr MaterialCatalog::Find(const std::string& name) const {
    auto it = m_materials.find(name);
    return it == m_materials.end() ? nullptr : it->second;
}

std::vector<std::string> MaterialCatalog::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, m] : m_materials) out.push_back(n);
    return out;
}

// Matching is exact and case-sensitive, so "Brick" is refused. When nothing matches, the output
// keeps its value.
static bool ParsePattern(const std::string& s, TexturePattern& out) {
    static const std::pair<const char*, TexturePattern> kNames[] = {
        {"none", TexturePattern::None},   {"concrete", TexturePattern::Concrete}, {"brick", TexturePattern::Brick},
        {"wood", TexturePattern::Wood},   {"metal", TexturePattern::Metal},       {"grass", TexturePattern::Grass},
        {"sand", TexturePattern::Sand}};
    for (const auto& [n, p] : kNames)
        if (s == n) return out = p, true;
    return false;
}

// Loading is all or nothing: if the fourth of five entries is bad, none is added. Keys left out
// keep the defaults of Material, and unknown keys are errors, so a typing mistake cannot pass
// unnoticed.
bool MaterialCatalog::LoadJson(const nlohmann::json& doc, std::string& error) {
    if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_array()) {
        error = "expected {\"materials\": [...]}";
        return false;
    }
    std::vector<MaterialPtr> loaded;
    const auto& list = doc["materials"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string where = "materials[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
            error = where + ": a material needs a non-empty \"name\"";
            return false;
        }
        auto m = std::make_shared<Material>();
        m->name = e["name"].get<std::string>();
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            const auto& v = it.value();
            if (k == "name") continue;
            if (k == "color") {
                if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
                    error = where + ".color: expected [r, g, b] or [r, g, b, a]";
                    return false;
                }
                // Only the components given are written: [1, 0, 0] sets indices 0 to 2 and leaves
                // index 3 at its default.
                for (std::size_t c = 0; c < v.size(); ++c) {
                    if (!v[c].is_number()) {
                        error = where + ".color: expected numbers";
                        return false;
                    }
                    m->color[static_cast<int>(c)] = v[c].get<float>();
                }
            } else if (k == "pattern") {
                if (!v.is_string() || !ParsePattern(v.get<std::string>(), m->pattern)) {
                    error = where + ".pattern: expected none, concrete, brick, wood, metal, grass or sand";
                    return false;
                }
            } else if (k == "patternScale" || k == "smoothness" || k == "emission") {
                if (!v.is_number()) {
                    error = where + "." + k + ": expected a number";
                    return false;
                }
                (k == "patternScale" ? m->patternScale : k == "smoothness" ? m->smoothness : m->emission) = v.get<float>();
            } else if (k == "transparent") {
                if (!v.is_boolean()) {
                    error = where + ".transparent: expected true or false";
                    return false;
                }
                m->transparent = v.get<bool>();
            } else {
                error = where + ": unknown key \"" + k + "\"";
                return false;
            }
        }
        loaded.push_back(std::move(m));
    }
    // Entries are added in list order, so if two share a name, the later one stays.
    for (auto& m : loaded) Add(std::move(m));
    return true;
}

// The path is opened as given, without a search through content folders. The path is put before
// the reason from LoadJson, giving for example: path: materials[2].color: expected numbers.
bool MaterialCatalog::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    if (!LoadJson(doc, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The copy is not entered in the catalogue, so Find does not return it. Its name, source and
// revision are set after copying because the copy starts with those of the original. An instance
// of an instance points to its direct source and gets the suffix twice.
MaterialPtr MaterialCatalog::MakeInstance(const MaterialPtr& source) {
    if (!source) return nullptr;
    auto copy = std::make_shared<Material>(*source);
    copy->name = source->name + " (Instance)";
    copy->source = source;
    copy->revision = 0;
    return copy;
}

}  // namespace eng
