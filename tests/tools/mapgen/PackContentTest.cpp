// The committed map packs: they are what the generator writes from the current block templates, every
// map is sound and shows the materials it promises, each index agrees with its templates, and the game
// scene's map browser holds the packs in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "mapgen/Packs.h"

namespace {

// The root of everything read here; instance and template names in the files are relative to it.
const std::string kAssets = RUBBLE_SOURCE_DIR "/assets";

// With exceptions off, an unreadable or malformed file becomes a discarded value, so the is_object
// checks in the tests also catch a missing file.
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// Loads the block templates the game uses, so sizes and kinds are the real ones. A load failure is
// recorded with its message, and the test goes on with whatever was loaded.
mapgen::BlockCatalog RealBlocks() {
    mapgen::BlockCatalog c;
    std::string error;
    EXPECT_TRUE(c.Load(kAssets + "/blocks", "blocks", error)) << error;
    return c;
}

TEST(PackContent, CommittedFilesAreTheGeneratorsOutput) {
    // The tool gets the same block folder that RealBlocks loads. One call covers the whole maps
    // folder, and a status other than zero fails the test.
    const std::string cmd = std::string(RUBBLE_MAPGEN_TOOL) + " --check --blocks " + kAssets + "/blocks --out " + kAssets + "/maps";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "assets/maps is stale: build the rubble_write_maps target";
}

TEST(PackContent, EveryMapIsSoundAndShowsItsMaterials) {
    const mapgen::BlockCatalog catalog = RealBlocks();
    // Materials each map must show.
    const std::map<std::string, std::set<std::string>> needs = {
        {"tower", {"stone"}},
        {"house", {"brick", "wood", "glass"}},
        {"bridge", {"stone", "slab"}},
        {"rampart", {"stone", "brick", "glass", "slab", "wood", "metal"}},
        {"pyramid", {"stone", "brick"}},
        {"street", {"brick", "slab", "metal"}},
        {"lighthouse", {"stone", "slab", "glass"}},
        {"obelisk", {"stone"}},
        {"carpark", {"stone", "slab", "brick"}},
        {"watertower", {"stone", "slab", "brick"}},
    };
    // Adding or removing a pack means changing this number, and the browser test below then asks
    // for the same change in the game scene.
    ASSERT_EQ(mapgen::Packs().size(), 3u);
    int daily = 0;
    // Declared outside the pack loop so that ids are compared across all packs. The table of
    // materials is keyed by the bare id, so two maps sharing one would also share its
    // requirements.
    std::set<std::string> ids;
    for (const mapgen::PackDef& pack : mapgen::Packs()) {
        EXPECT_GE(pack.maps->size(), 6u) << pack.folder;
        daily += pack.daily ? 1 : 0;
        for (const mapgen::MapDef& def : *pack.maps) {
            SCOPED_TRACE(pack.folder + "/" + def.id);
            // insert() reports false in its second member when the id was already there.
            EXPECT_TRUE(ids.insert(def.id).second) << "map ids are distinct across packs";
            // A new builder for each map, so blocks of one map cannot touch or overlap those of
            // the next.
            mapgen::MapBuilder m(catalog);
            def.build(m);
            const std::vector<std::string> problems = m.Problems();
            EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
            EXPECT_GE(m.blocks().size(), 200u) << "a map is hundreds of blocks";
            const auto counts = m.Counts();
            // A map without an entry in the table is checked for everything but its materials.
            if (needs.count(def.id)) {
                for (const std::string& kind : needs.at(def.id)) EXPECT_GT(counts.count(kind), 0u) << "no " << kind;
            }
            // Modest heights: nothing above 16 m, and the map fits the ground around the origin.
            const mapgen::Box b = m.Bounds();
            EXPECT_LE(b.max.y, 16.0);
            EXPECT_LE(std::max(std::abs(b.min.x), std::abs(b.max.x)), 30.0);
            // The larger of the two distances from the origin counts, so shifting a map to one
            // side does not hide its far edge.
            EXPECT_LE(std::max(std::abs(b.min.z), std::abs(b.max.z)), 30.0);
            int earthed = 0;
            for (const mapgen::PlacedBlock& p : m.blocks()) earthed += p.earthed ? 1 : 0;
            // At least one block must be marked as standing on the ground.
            EXPECT_GT(earthed, 0);
        }
    }
    EXPECT_EQ(daily, 1) << "one pack unlocks with days played";
}

TEST(PackContent, TheIndexNamesEveryMapWithItsTemplateCountsAndAViewOfIt) {
  for (const mapgen::PackDef& pack : mapgen::Packs()) {
    SCOPED_TRACE(pack.folder);
    const nlohmann::json index = ReadJson(kAssets + "/maps/" + pack.folder + "/index.json");
    ASSERT_TRUE(index.is_object());
    ASSERT_TRUE(index["maps"].is_array());
    // A fatal check, so a pack with a wrong number of maps is not examined entry by entry.
    ASSERT_EQ(index["maps"].size(), pack.maps->size());
    // Name and unlocking rule are held in both the pack's definition and its index, and must be
    // the same in each.
    EXPECT_EQ(index["packName"], pack.name);
    EXPECT_EQ(index["daily"], pack.daily);
    // Starts empty for each pack: display names must differ within a pack but may recur in
    // another, unlike the ids.
    std::set<std::string> names;
    for (const nlohmann::json& e : index["maps"]) {
        const std::string id = e.at("id");
        SCOPED_TRACE(id);
        names.insert(e.at("name").get<std::string>());
        const nlohmann::json map = ReadJson(kAssets + "/" + e.at("template").get<std::string>() + ".json");
        ASSERT_TRUE(map.is_object());
        // Template, total and counts by kind are cross-checked: 150 stones and 60 bricks need a
        // total of 210 and 210 children.
        ASSERT_EQ(map["children"].size(), e.at("blocks").get<std::size_t>());
        int sum = 0;
        for (const auto& [kind, n] : e.at("counts").items()) sum += n.get<int>();
        EXPECT_EQ(sum, e.at("blocks").get<int>());
        for (const nlohmann::json& c : map["children"]) {
            const std::string inst = c.at("instance");
            // Each block refers to its template by path, so a renamed block file shows up here.
            ASSERT_TRUE(std::filesystem::exists(kAssets + "/" + inst + ".json")) << inst;
        }
        // The start view is outside the map and looks at its middle.
        const auto& lo = e.at("bounds").at("min");
        const auto& hi = e.at("bounds").at("max");
        const glm::dvec3 mn(lo[0], lo[1], lo[2]), mx(hi[0], hi[1], hi[2]);
        const auto& p = e.at("start").at("position");
        const auto& r = e.at("start").at("rotation");
        const glm::dvec3 eye(p[0], p[1], p[2]);
        // The eye fails only when it is within the footprint in both x and z and also below the
        // top. Standing beside the map or hovering over it passes.
        EXPECT_FALSE(eye.x > mn.x && eye.x < mx.x && eye.z > mn.z && eye.z < mx.z && eye.y < mx.y);
        const double pitch = glm::radians(r[0].get<double>()), yaw = glm::radians(r[1].get<double>());
        // Turns the two angles into a unit vector: (0, 0) gives +z, and a pitch of 30 with no yaw
        // gives (0, -0.5, 0.87), looking down.
        const glm::dvec3 forward(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
        const glm::dvec3 toCentre = glm::normalize((mn + mx) * 0.5 - eye);
        // The dot product of two unit vectors is the cosine of their angle, which shrinks as the
        // angle grows, so "greater than" means closer than five degrees.
        EXPECT_GT(glm::dot(forward, toCentre), std::cos(glm::radians(5.0)));
    }
    EXPECT_EQ(names.size(), index["maps"].size()) << "map names are distinct";
  }
}

TEST(PackContent, TheGameScenesBrowserHoldsEveryPackInOrder) {
    const nlohmann::json game = ReadJson(kAssets + "/scenes/game.json");
    // Points into the parsed scene, so that document must stay alive and unchanged while the
    // pointer is used. If several components matched, the last would be taken.
    const nlohmann::json* mapper = nullptr;
    for (const auto& o : game["objects"])
        if (o.contains("components"))
            for (const auto& c : o["components"])
                if (c.value("type", "") == "Mapper") mapper = &c;
    // Must be fatal, as the next line dereferences the pointer.
    ASSERT_NE(mapper, nullptr) << "the game scene has a map browser";
    const nlohmann::json& packs = (*mapper)["packs"];
    // Equal sizes are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(packs.size(), mapgen::Packs().size());
    for (std::size_t p = 0; p < packs.size(); ++p) {
        const mapgen::PackDef& pack = mapgen::Packs()[p];
        EXPECT_EQ(packs[p]["daily"], pack.daily) << pack.folder;
        // The scene is compared with the committed index rather than with the definitions, so both
        // files have to be updated together when a pack changes.
        const nlohmann::json index = ReadJson(kAssets + "/maps/" + pack.folder + "/index.json");
        // Checked before the inner loop so that it does not read past the end of the scene's list.
        ASSERT_EQ(packs[p]["scene"].size(), index["maps"].size()) << pack.folder;
        for (std::size_t i = 0; i < index["maps"].size(); ++i)
            EXPECT_EQ(packs[p]["scene"][i]["template"], index["maps"][i]["template"]) << pack.folder << " map " << i;
    }
}

}  // namespace
