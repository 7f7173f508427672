#pragma once

#include <map>
#include <string>

#include <glm/vec3.hpp>

namespace mapgen {

/// What the map generator needs to know of one destructible block template.
struct BlockKind {
    std::string name;      ///< template file name without ".json", e.g. "stone"
    std::string instance;  ///< template name for "instance", e.g. "blocks/stone"
    glm::dvec3 size{0.0};  ///< collider size in metres, block-local x, y, z
    std::string material;  ///< the renderer's shared material
    int joinType = 0;      ///< the Destructer's join type
};

/// The block templates of a folder ("stone.json", "brick.json", ...), read so that the maps follow
/// the templates' sizes instead of a copy of them.
class BlockCatalog {
public:
    /// Reads every "<name>.json" of `dir` that holds a BoxCollider and a Destructer; templates under
    /// `prefix` ("blocks"). False with the reason when the folder or a block file is unreadable.
    bool Load(const std::string& dir, const std::string& prefix, std::string& error);
    /// Adds a kind by hand (tests).
    void Add(BlockKind kind) { m_kinds[kind.name] = std::move(kind); }
    /// The kind called `name`, or null.
    const BlockKind* Find(const std::string& name) const;

private:
    std::map<std::string, BlockKind> m_kinds;
};

}  // namespace mapgen
