#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Material.h"

namespace eng {

/// The named materials of the game ("Glass", "Stone", ...), loaded from content.
class MaterialCatalog {
public:
    /// Adds or replaces a material.
    void Add(MaterialPtr material);
    /// The material named `name`, or null.
    MaterialPtr Find(const std::string& name) const;
    std::vector<std::string> Names() const;

    /// Reads {"materials": [{"name": "Glass", "color": [r,g,b,a], "pattern": "none", "transparent": true,
    /// ...}]}; false with `error` naming the entry and the reason (nothing is added then).
    bool LoadJson(const nlohmann::json& doc, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

    /// A per-object copy of `source` named after it plus " (Instance)"; it remembers its source and
    /// draws like it until changed.
    static MaterialPtr MakeInstance(const MaterialPtr& source);

private:
    std::unordered_map<std::string, MaterialPtr> m_materials;
};

}  // namespace eng
