/*
 * Turns a folder of JSON block templates into a lookup table of sizes, materials and join types,
 * keyed by file stem. Load parses each file, picks out the components it needs and stores one kind
 * per destructible block; Find then hands out pointers into that table. Load must therefore come
 * first, and the catalog must outlive whoever keeps those pointers.
 */
#include "mapgen/BlockCatalog.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace mapgen {

namespace {

// The result points into desc and is valid only as long as desc is. The first component of a type
// wins.
const nlohmann::json* FindComponent(const nlohmann::json& desc, const std::string& type) {
    if (!desc.contains("components") || !desc["components"].is_array()) return nullptr;
    for (const auto& c : desc["components"])
        if (c.is_object() && c.value("type", std::string()) == type) return &c;
    return nullptr;
}

}  // namespace

bool BlockCatalog::Load(const std::string& dir, const std::string& prefix, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir + ": not a folder";
        return false;
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // With exceptions off, bad or empty input yields a discarded value, which the next check
        // turns into an error.
        const nlohmann::json desc = nlohmann::json::parse(in, nullptr, false);
        if (desc.is_discarded() || !desc.is_object()) {
            error = entry.path().string() + ": not a JSON object";
            return false;
        }
        const nlohmann::json* box = FindComponent(desc, "BoxCollider");
        const nlohmann::json* destructer = FindComponent(desc, "Destructer");
        if (!box || !destructer) continue;  // not a destructible block
        const nlohmann::json& size = (*box)["size"];
        if (!size.is_array() || size.size() != 3 || !size[0].is_number() || !size[1].is_number() ||
            !size[2].is_number()) {
            error = entry.path().string() + ": BoxCollider.size must be three numbers";
            return false;
        }
        BlockKind kind;
        kind.name = entry.path().stem().string();
        kind.instance = prefix + "/" + kind.name;
        kind.size = {size[0].get<double>(), size[1].get<double>(), size[2].get<double>()};
        // A flat or negative size would give boxes that can neither touch nor overlap properly.
        if (kind.size.x <= 0.0 || kind.size.y <= 0.0 || kind.size.z <= 0.0) {
            error = entry.path().string() + ": BoxCollider.size must be positive";
            return false;
        }
        // Without a renderer the material stays empty; a renderer that names none gives "Default".
        if (const nlohmann::json* r = FindComponent(desc, "MeshRenderer"))
            kind.material = r->value("sharedMaterial", std::string("Default"));
        kind.joinType = destructer->value("joinType", 0);
        m_kinds[kind.name] = std::move(kind);
    }
    // A folder that fails to open gives an end iterator, so the loop is skipped and the reason
    // surfaces here.
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    return true;
}

const BlockKind* BlockCatalog::Find(const std::string& name) const {
    const auto it = m_kinds.find(name);
    return it == m_kinds.end() ? nullptr : &it->second;
}

}  // namespace mapgen
