// Checks the debris content that the build generates, and that generating it again gives the same bytes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kDebrisDir = fs::path(RUBBLE_BINARY_DIR) / "generated" / "debris";

// Binary mode keeps the bytes as they are for the comparison of regenerated files. A file that
// cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

json ReadJson(const fs::path& path) {
    const std::string text = ReadText(path);
    EXPECT_FALSE(text.empty()) << "missing or empty: " << path;
    // With exceptions turned off, malformed text gives a discarded value that is not an object, so
    // the callers' is_object checks catch it.
    return json::parse(text, nullptr, false);
}

// Piece-count range of each variant, in order of growing debris.
constexpr struct {
    // Both ends are inclusive. The ranges do not overlap, so staying within them is enough to
    // prove that each variant has more pieces than the one before.
    int lo, hi;
} kRanges[] = {{3, 4}, {6, 8}, {12, 16}, {20, 24}};

TEST(GeneratedDebris, IndexListsEveryShapeWithGrowingVariants) {
    const json index = ReadJson(kDebrisDir / "index.json");
    ASSERT_TRUE(index.is_object());
    const std::set<std::string> expected{"block", "brick", "plank", "slab", "pillar", "pane", "cube"};
    // Collected from the index and compared as a whole at the end, so both a missing and an
    // unexpected shape fail.
    std::set<std::string> shapes;
    for (const auto& [name, entry] : index.at("shapes").items()) {
        SCOPED_TRACE(name);
        shapes.insert(name);
        const json& variants = entry.at("variants");
        ASSERT_EQ(variants.size(), std::size(kRanges));
        // Shared by all variants of one shape, so a seed reused in another variant is noticed too.
        std::set<uint32_t> seeds;
        for (size_t v = 0; v < variants.size(); ++v) {
            const json& files = variants[v].at("files");
            // The variant number must equal the position in the list, since the position also
            // selects the range in kRanges.
            EXPECT_EQ(variants[v].at("variant"), v);
            ASSERT_EQ(files.size(), 3u);
            ASSERT_EQ(variants[v].at("pieces").size(), files.size());
            for (size_t k = 0; k < files.size(); ++k) {
                const json doc = ReadJson(kDebrisDir / files[k].get<std::string>());
                ASSERT_TRUE(doc.is_object()) << files[k];
                EXPECT_EQ(doc.at("shape"), name);
                EXPECT_EQ(doc.at("size"), entry.at("size"));
                EXPECT_EQ(doc.at("variant"), v);
                seeds.insert(doc.at("seed").get<uint32_t>());
                const int count = static_cast<int>(doc.at("pieces").size());
                // The count recorded in the index has to agree with the pieces actually present in
                // the file.
                EXPECT_EQ(count, variants[v].at("pieces")[k]);
                EXPECT_GE(count, kRanges[v].lo) << files[k];
                EXPECT_LE(count, kRanges[v].hi) << files[k];
            }
        }
        // Equal seeds collapse in the set: four variants of three files must leave 12 entries.
        EXPECT_EQ(seeds.size(), 3 * variants.size()) << "every file has its own seed";
    }
    EXPECT_EQ(shapes, expected);
}

// Each file's pieces, placed at their centroids, stay inside the block and fill its volume.
TEST(GeneratedDebris, PiecesFillTheirBlock) {
    const json index = ReadJson(kDebrisDir / "index.json");
    ASSERT_TRUE(index.is_object());
    for (const auto& [name, entry] : index.at("shapes").items()) {
        const double size[3] = {entry["size"][0], entry["size"][1], entry["size"][2]};
        const double boxVolume = size[0] * size[1] * size[2];
        for (const json& variant : entry.at("variants")) {
            for (const json& file : variant.at("files")) {
                SCOPED_TRACE(file.get<std::string>());
                const json doc = ReadJson(kDebrisDir / file.get<std::string>());
                ASSERT_TRUE(doc.is_object());
                double volume = 0.0, fractions = 0.0;
                for (const json& piece : doc.at("pieces")) {
                    volume += piece.at("volume").get<double>();
                    fractions += piece.at("massFraction").get<double>();
                    const json& points = piece.at("points");
                    ASSERT_GE(points.size(), 4u);
                    for (const json& p : points) {
                        for (int a = 0; a < 3; ++a) {
                            // Points are stored relative to their piece's centroid, so adding it
                            // gives the position in a block centred on the origin, where no
                            // coordinate may exceed half the side.
                            const double world = piece["centroid"][a].get<double>() + p[a].get<double>();
                            EXPECT_LE(std::abs(world), size[a] / 2 + 2e-6);
                        }
                    }
                    const json& triangles = piece.at("triangles");
                    EXPECT_EQ(piece.at("normals").size(), triangles.size());
                    for (const json& t : triangles) {
                        // An index equal to the number of points would already be out of range.
                        for (int a = 0; a < 3; ++a) EXPECT_LT(t[a].get<size_t>(), points.size());
                    }
                }
                EXPECT_NEAR(volume, boxVolume, 1e-4 * boxVolume);
                EXPECT_NEAR(fractions, 1.0, 1e-4);
            }
        }
    }
}

TEST(GeneratedDebris, RegeneratingGivesTheSameBytesAndDropsStaleFiles) {
    // The process id keeps test runs that happen at the same time out of each other's directory.
    const fs::path out = fs::temp_directory_path() / ("rubble-fracture-test-" + std::to_string(::getpid()));
    fs::remove_all(out);
    // A file of a shape that is gone from the tables is removed; other files are left alone.
    fs::create_directories(out / "debris");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the tool starts.
    std::ofstream(out / "debris" / "oldshape_v0_0.json") << "{}";
    std::ofstream(out / "debris" / "notes.txt") << "kept";
    // The quotes keep paths with spaces in one piece, and the tool's output is discarded.
    const std::string command = std::string("\"") + RUBBLE_FRACTURE_TOOL + "\" --out \"" + out.string() + "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int files = 0;
    for (const auto& item : fs::directory_iterator(kDebrisDir)) {
        if (item.path().extension() != ".json") continue;
        ++files;
        // A file the tool failed to write reads as empty and so differs from the build's copy. The
        // index is a .json file as well and is compared along with the debris.
        EXPECT_EQ(ReadText(item.path()), ReadText(out / "debris" / item.path().filename()))
            << item.path().filename();
    }
    // Guards against an empty build directory, where the loop would compare nothing and still
    // pass.
    EXPECT_GT(files, 1);
    EXPECT_FALSE(fs::exists(out / "debris" / "oldshape_v0_0.json"));
    EXPECT_TRUE(fs::exists(out / "debris" / "notes.txt"));
    // The one extra entry is notes.txt. Comparing names from the build's side cannot reveal
    // surplus output, but this count does.
    EXPECT_EQ(std::distance(fs::directory_iterator(out / "debris"), fs::directory_iterator()), files + 1);
    fs::remove_all(out);
}

} // namespace
