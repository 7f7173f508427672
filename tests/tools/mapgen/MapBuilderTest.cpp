// The layout checks of the map generator: which blocks count as touching, overlapping, grounded and
// connected, and what the written template says.
#include <gtest/gtest.h>

#include "mapgen/MapBuilder.h"

namespace {

using mapgen::Box;
using mapgen::MapBuilder;
using mapgen::Turn;
using V = glm::dvec3;

// Three kinds with different proportions, so that a wrong axis or a wrong kind shows up as a wrong
// number: a unit cube, a brick half as high and deep as it is long, and a pane 0.1 thin along z.
// The second string comes back as a template's "instance", the fourth as a scenery mesh's
// "sharedMaterial".
mapgen::BlockCatalog Catalog() {
    mapgen::BlockCatalog c;
    c.Add({"stone", "blocks/stone", {1, 1, 1}, "Stone", 0});
    c.Add({"brick", "blocks/brick", {1, 0.5, 0.5}, "Brick", 0});
    c.Add({"glass", "blocks/glass", {1, 1, 0.1}, "Glass", 9});
    return c;
}

// Touch and overlap are expected separately: a pair may have neither (apart, or meeting along an
// edge), but no pair here has both.
struct PairCase {
    const char* what;
    Box a, b;
    bool touch;
    double overlap;
};

TEST(MapBuilderChecks, FaceContactAndOverlapOfBoxPairs) {
    const Box unit{{0, 0, 0}, {1, 1, 1}};
    const PairCase cases[] = {
        {"stacked exactly", unit, {{0, 1, 0}, {1, 2, 1}}, true, 0.0},
        {"side by side exactly", unit, {{1, 0, 0}, {2, 1, 1}}, true, 0.0},
        {"a hair apart still touch", unit, {{1.00005, 0, 0}, {2, 1, 1}}, true, 0.0},
        {"a centimetre apart", unit, {{1.01, 0, 0}, {2, 1, 1}}, false, 0.0},
        {"edge to edge only", unit, {{1, 1, 0}, {2, 2, 1}}, false, 0.0},
        {"corner to corner only", unit, {{1, 1, 1}, {2, 2, 2}}, false, 0.0},
        {"sunk a centimetre", unit, {{0, 0.99, 0}, {1, 1.99, 1}}, false, 0.01},
        {"the same place", unit, unit, false, 1.0},
        {"a thin pane on a sill", unit, {{0, 1, 0.45}, {1, 2, 0.55}}, true, 0.0},
    };
    // The rows pin the tolerance from both sides: a gap of 0.00005 still counts as contact, a gap
    // of 0.01 does not. A box sunk by 0.01 shares 1 x 0.01 x 1 = 0.01 of volume and no longer
    // counts as touching.
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mapgen::FacesTouch(c.a, c.b), c.touch);
        // Contact must not depend on which box is named first.
        EXPECT_EQ(mapgen::FacesTouch(c.b, c.a), c.touch);
        // Compared with a margin because 1 - 0.99 is not exactly 0.01 in doubles.
        EXPECT_NEAR(mapgen::OverlapVolume(c.a, c.b), c.overlap, 1e-9);
    }
}

TEST(MapBuilderChecks, ASoundStackHasNoProblemsAndOnlyItsBottomIsEarthed) {
    const mapgen::BlockCatalog catalog = Catalog();
    MapBuilder m(catalog);
    // Place takes the lowest corner, not the centre. The stone's top is at y = 1, and the two
    // bricks, each 0.5 deep, cover it from z = 0 to 1.
    m.Place("stone", V(0, 0, 0));
    m.Place("brick", V(0, 1, 0));
    m.Place("brick", V(0, 1, 0.5));
    m.Place("glass", V(0, 1.5, 0.2));  // stands on the bricks, in the middle of their width
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m.Problems().empty()) << m.Problems().front();
    // Stops the test here on a wrong count, since the lines below index blocks 0 to 3.
    ASSERT_EQ(m.blocks().size(), 4u);
    EXPECT_TRUE(m.blocks()[0].earthed);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(m.blocks()[i].earthed);
    const Box b = m.Bounds();
    EXPECT_EQ(b.min, V(0, 0, 0));
    // The pane gives the top: it starts at 1.5 and is 1 high.
    EXPECT_EQ(b.max, V(1, 2.5, 1));
}

TEST(MapBuilderChecks, TurnsSwapTheBlocksAxes) {
    const mapgen::BlockCatalog catalog = Catalog();
    const MapBuilder m(catalog);
    EXPECT_EQ(m.Extent("brick", Turn::None), V(1, 0.5, 0.5));
    // A yaw swaps x and z, a roll x and y, a pitch y and z. The pitch is tried on the glass
    // because the brick's y and z are equal and would hide it.
    EXPECT_EQ(m.Extent("brick", Turn::Yaw90), V(0.5, 0.5, 1));
    EXPECT_EQ(m.Extent("brick", Turn::Roll90), V(0.5, 1, 0.5));
    EXPECT_EQ(m.Extent("glass", Turn::Pitch90), V(1, 0.1, 1));
    // An unknown kind has no size; asking for it is not an error.
    EXPECT_EQ(m.Extent("unknown"), V(0));
}

TEST(MapBuilderChecks, BrokenLayoutsAreReported) {
    const mapgen::BlockCatalog catalog = Catalog();
    // The builders are lambdas without captures, which convert to plain function pointers. The
    // expected text is only a part of the message.
    struct Case {
        const char* what;
        void (*build)(MapBuilder&);
        const char* expect;
    };
    const Case cases[] = {
        {"floating block", [](MapBuilder& m) { m.Place("stone", V(0, 0.02, 0)); }, "touches nothing that leads to the ground"},
        {"block on a block on nothing",
         [](MapBuilder& m) {
             m.Place("stone", V(0, 0, 0));
             m.Place("stone", V(3, 1, 0));
             // This block rests on block 1, yet neither has a path to the ground, so mutual
             // contact is not enough. Blocks are numbered from 0 in the order they were placed.
             m.Place("stone", V(3, 2, 0));
         },
         "block 1 (stone at [3, 1, 0]) touches nothing"},
        {"overlap", [](MapBuilder& m) {
             m.Place("stone", V(0, 0, 0));
             // The brick spans x 0.5 to 1.5, so half of it lies inside the stone.
             m.Place("brick", V(0.5, 0, 0));
         },
         "overlaps"},
        {"under the ground", [](MapBuilder& m) { m.Place("stone", V(0, -0.5, 0)); }, "reaches under the ground"},
        {"leaning on a corner only",
         [](MapBuilder& m) {
             m.Place("stone", V(0, 0, 0));
             m.Place("stone", V(1, 1, 1));
         },
         "touches nothing"},
        {"unknown kind", [](MapBuilder& m) { m.Place("marble", V(0, 0, 0)); }, "unknown block kind: marble"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapBuilder m(catalog);
        c.build(m);
        const std::vector<std::string> problems = m.Problems();
        ASSERT_FALSE(problems.empty());
        bool found = false;
        // One bad layout can raise several problems, so the expected text may be in any of them.
        for (const std::string& p : problems) found |= p.find(c.expect) != std::string::npos;
        EXPECT_TRUE(found) << "first problem: " << problems.front();
    }
}

TEST(MapBuilderTemplates, InstancesCarryCentresTurnsAndGrounding) {
    const mapgen::BlockCatalog catalog = Catalog();
    MapBuilder m(catalog);
    // Turned, the brick measures 0.5 x 0.5 x 1, so its centre is (-0.25 + 0.25, 0 + 0.25, 2 + 0.5)
    // = (0, 0.25, 2.5), the position expected below.
    m.Place("brick", V(-0.25, 0, 2), Turn::Yaw90);
    m.Place("stone", V(-0.5, 0.5, 2.5));
    const nlohmann::ordered_json t = m.Template("Test Map");
    EXPECT_EQ(t["name"], "Test Map");
    ASSERT_EQ(t["children"].size(), 2u);
    const auto& brick = t["children"][0];
    EXPECT_EQ(brick["instance"], "blocks/brick");
    EXPECT_EQ(brick["position"], nlohmann::json::parse("[0.0, 0.25, 2.5]"));
    EXPECT_EQ(brick["rotation"], nlohmann::json::parse("[0.0, 90.0, 0.0]"));
    EXPECT_EQ(brick["fields"]["Destructer"]["earthed"], true);
    const auto& stone = t["children"][1];
    // Defaults are left out: an unturned block has no rotation, and one that is off the ground has
    // no fields.
    EXPECT_FALSE(stone.contains("rotation"));
    EXPECT_FALSE(stone.contains("fields"));

    // The text form parses back to the same document, one block per line.
    const std::string text = mapgen::FormatTemplate(t);
    EXPECT_EQ(nlohmann::ordered_json::parse(text), t);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);

    // Scenery: the same boxes as plain meshes.
    const nlohmann::ordered_json s = m.Scenery("Test Map");
    // The scale is the catalogue size before the turn, not the turned extent of 0.5 x 0.5 x 1.
    EXPECT_EQ(s["children"][0]["scale"], nlohmann::json::parse("[1.0, 0.5, 0.5]"));
    EXPECT_EQ(s["children"][0]["components"][1]["sharedMaterial"], "Brick");
    EXPECT_FALSE(s["children"][0].contains("fields"));
}

}  // namespace
