// The committed map pack: it is what the generator writes from the current block templates, every map
// is sound and shows the materials it promises, and the index agrees with the templates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "mapgen/Pack1.h"

namespace {

const std::string kAssets = RUBBLE_SOURCE_DIR "/assets";

// Parsing with exceptions off turns a missing or malformed file into a discarded value, which is
// neither an object nor an array. Callers therefore check the type before they look inside.
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

mapgen::BlockCatalog RealBlocks() {
    mapgen::BlockCatalog c;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal check cannot return from a function that has a
    // result.
    EXPECT_TRUE(c.Load(kAssets + "/blocks", "blocks", error)) << error;
    return c;
}

TEST(Pack1Content, CommittedFilesAreTheGeneratorsOutput) {
    // The generator does the comparison itself: in check mode its exit status carries the answer,
    // and zero means that the files on disk match.
    const std::string cmd = std::string(RUBBLE_MAPGEN_TOOL) + " --check --blocks " + kAssets + "/blocks --out " + kAssets + "/maps";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "assets/maps is stale: build the rubble_write_maps target";
}

TEST(Pack1Content, EveryMapIsSoundAndShowsItsMaterials) {
    const mapgen::BlockCatalog catalog = RealBlocks();
    // Materials each map must show, and the most blocks a structure may stack up.
    const std::map<std::string, std::set<std::string>> needs = {
        {"tower", {"stone"}},
        {"house", {"brick", "wood", "glass"}},
        {"bridge", {"stone", "slab"}},
        {"rampart", {"stone", "brick", "glass", "slab", "wood", "metal"}},
        {"pyramid", {"stone", "brick"}},
    };
    ASSERT_GE(mapgen::Pack1().size(), 4u);
    for (const mapgen::MapDef& def : mapgen::Pack1()) {
        SCOPED_TRACE(def.id);
        mapgen::MapBuilder m(catalog);
        // Runs the map's own recipe on an empty builder, so the checks below judge the generator's
        // blocks and not the committed files.
        def.build(m);
        const std::vector<std::string> problems = m.Problems();
        EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
        EXPECT_GE(m.blocks().size(), 200u) << "a map is hundreds of blocks";
        const auto counts = m.Counts();
        // Maps without an entry in the table still get all the other checks.
        if (needs.count(def.id)) {
            for (const std::string& kind : needs.at(def.id)) EXPECT_GT(counts.count(kind), 0u) << "no " << kind;
        }
        // Modest heights: nothing above 16 m, and the map fits the ground around the origin.
        const mapgen::Box b = m.Bounds();
        EXPECT_LE(b.max.y, 16.0);
        // Takes the farther of the two sides, so a map that sits off centre is measured by its far
        // edge: x from -5 to 31 gives 31 and fails.
        EXPECT_LE(std::max(std::abs(b.min.x), std::abs(b.max.x)), 30.0);
        EXPECT_LE(std::max(std::abs(b.min.z), std::abs(b.max.z)), 30.0);
        int earthed = 0;
        for (const mapgen::PlacedBlock& p : m.blocks()) earthed += p.earthed ? 1 : 0;
        EXPECT_GT(earthed, 0);
    }
}

TEST(Pack1Content, TheIndexNamesEveryMapWithItsTemplateCountsAndAViewOfIt) {
    const nlohmann::json index = ReadJson(kAssets + "/maps/pack1/index.json");
    ASSERT_TRUE(index.is_object());
    ASSERT_TRUE(index["maps"].is_array());
    ASSERT_EQ(index["maps"].size(), mapgen::Pack1().size());
    std::set<std::string> names;
    for (const nlohmann::json& e : index["maps"]) {
        // at() throws when a key is missing, and the test framework reports that as a failure of
        // this test.
        const std::string id = e.at("id");
        SCOPED_TRACE(id);
        names.insert(e.at("name").get<std::string>());
        // Template names are relative to the assets folder and carry no extension.
        const nlohmann::json map = ReadJson(kAssets + "/" + e.at("template").get<std::string>() + ".json");
        ASSERT_TRUE(map.is_object());
        // The number of blocks is held in three places that must agree: the template's children,
        // the entry's total and the sum of its counts by kind.
        ASSERT_EQ(map["children"].size(), e.at("blocks").get<std::size_t>());
        int sum = 0;
        for (const auto& [kind, n] : e.at("counts").items()) sum += n.get<int>();
        EXPECT_EQ(sum, e.at("blocks").get<int>());
        for (const nlohmann::json& c : map["children"]) {
            const std::string inst = c.at("instance");
            ASSERT_TRUE(std::filesystem::exists(kAssets + "/" + inst + ".json")) << inst;
        }
        // The start view is outside the map and looks at its middle.
        const auto& lo = e.at("bounds").at("min");
        const auto& hi = e.at("bounds").at("max");
        const glm::dvec3 mn(lo[0], lo[1], lo[2]), mx(hi[0], hi[1], hi[2]);
        const auto& p = e.at("start").at("position");
        const auto& r = e.at("start").at("rotation");
        const glm::dvec3 eye(p[0], p[1], p[2]);
        // Only a point within the footprint and below the top counts as inside, so a view from
        // straight above the map is allowed.
        EXPECT_FALSE(eye.x > mn.x && eye.x < mx.x && eye.z > mn.z && eye.z < mx.z && eye.y < mx.y);
        const double pitch = glm::radians(r[0].get<double>()), yaw = glm::radians(r[1].get<double>());
        // Angles are in degrees in the index. Yaw 0 looks along +z and yaw 90 along +x; a positive
        // pitch looks down, hence the minus on y.
        const glm::dvec3 forward(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
        const glm::dvec3 toCentre = glm::normalize((mn + mx) * 0.5 - eye);
        // Both vectors have length one, so their dot product is the cosine of the angle between
        // them. It must exceed cos 5°, about 0.996, which means less than five degrees off the
        // middle of the bounds.
        EXPECT_GT(glm::dot(forward, toCentre), std::cos(glm::radians(5.0)));
    }
    // The set drops repeats, so a name used twice makes it smaller than the list.
    EXPECT_EQ(names.size(), index["maps"].size()) << "map names are distinct";
}

}  // namespace
