#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "mapgen/BlockCatalog.h"

namespace mapgen {

/// Quarter turns a block may be placed with; every placed box stays aligned with the world axes.
enum class Turn {
    None,
    Yaw90,    ///< about y: the block's x and z swap (a stretcher turned to run along z)
    Roll90,   ///< about z: the block's x and y swap (a pillar laid down along x, a brick stood on end)
    Pitch90,  ///< about x: the block's y and z swap
};

/// An axis-aligned box in metres.
struct Box {
    glm::dvec3 min{0.0};
    glm::dvec3 max{0.0};
};

/// One block of a map.
struct PlacedBlock {
    const BlockKind* kind = nullptr;
    Turn turn = Turn::None;
    Box box;
    bool earthed = false;  ///< its underside is on the ground (y = 0)
};

/// Distance below which two faces count as touching and an overlap counts as none (metres).
inline constexpr double kHair = 1e-4;

/// Collects the blocks of one map, checks that they can weld and stand, and writes the map template.
/// The ground's top face is the plane y = 0.
class MapBuilder {
public:
    explicit MapBuilder(const BlockCatalog& catalog) : m_catalog(catalog) {}

    /// Places a `kind` block turned by `turn` with the lowest corner of its box at `corner`; returns
    /// the box. An unknown kind is remembered as a problem and gives an empty box.
    Box Place(const std::string& kind, glm::dvec3 corner, Turn turn = Turn::None);
    /// Size of a `kind` block's box after `turn` (zero for an unknown kind).
    glm::dvec3 Extent(const std::string& kind, Turn turn = Turn::None) const;

    const std::vector<PlacedBlock>& blocks() const { return m_blocks; }
    /// Box around every block.
    Box Bounds() const;
    /// Number of blocks per kind name.
    std::map<std::string, int> Counts() const;

    /// What keeps the structure from welding and standing as built: unknown kinds, blocks that
    /// overlap, blocks under the ground, and blocks that no chain of face contacts joins to the
    /// ground. Empty when the map is sound.
    std::vector<std::string> Problems() const;

    /// The map template: a root named `name` with one instance per block; blocks on the ground are
    /// earthed.
    nlohmann::ordered_json Template(const std::string& name) const;
    /// The same layout as plain meshes without physics or destruction: scenery for backdrops.
    nlohmann::ordered_json Scenery(const std::string& name) const;

private:
    std::string Describe(std::size_t index) const;

    const BlockCatalog& m_catalog;
    std::vector<PlacedBlock> m_blocks;
    std::vector<std::string> m_unknown;
};

/// True when the boxes share a face patch (they touch on one axis and overlap on the other two).
bool FacesTouch(const Box& a, const Box& b);
/// Volume the boxes have in common, counting only overlaps deeper than kHair on every axis.
double OverlapVolume(const Box& a, const Box& b);

/// A template as text: its fields first, then one child per line, so that a map diff shows the blocks
/// that changed.
std::string FormatTemplate(const nlohmann::ordered_json& map);

}  // namespace mapgen
