// Build codes: round trips, refusal of damaged, foreign and oversized codes, and tolerance of the
// blanks a chat adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include "maps/BuildCode.h"

namespace {

using SavedMap::Box;

// The fixed seed gives the same build on every run, so a failure can be repeated. Materials run
// from 0 to 5, which is why the tests decode with a catalogue of 6.
std::vector<Box> RandomBuild(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(-SavedMap::kMaxCoord, SavedMap::kMaxCoord), mat(0, 5), small(-6, 6);
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        // Mostly neighbours on the grid, now and then a jump anywhere, as hand-made builds are.
        if (i == 0 || rng() % 10 == 0)
            boxes.push_back({coord(rng), coord(rng), coord(rng), mat(rng)});
        else
            boxes.push_back({boxes.back().x + small(rng), boxes.back().y + small(rng), boxes.back().z + small(rng),
                             rng() % 4 == 0 ? mat(rng) : boxes.back().mat});
        // A step of up to 6 from a box near the edge can leave the allowed range: from kMaxCoord -
        // 2, a step of 5 is pulled back to kMaxCoord. Boxes may coincide, as a step can be zero on
        // all axes.
        for (int* c : {&boxes.back().x, &boxes.back().y, &boxes.back().z})
            *c = std::clamp(*c, -SavedMap::kMaxCoord, SavedMap::kMaxCoord);
    }
    return boxes;
}

// The cast matters because isalnum is undefined for negative char values. Blanks count as unsafe
// here, although Decode puts up with them.
bool ChatSafe(const std::string& code) {
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

TEST(BuildCodeTest, RoundTrips) {
    // Covers large and very small builds. The empty one must give a code that decodes to no boxes
    // without an error, unlike blank text, which is refused as Empty.
    const std::vector<std::vector<Box>> builds = {
        RandomBuild(500, 1), RandomBuild(1, 2), RandomBuild(2, 3), RandomBuild(3, 4), {},
        {{0, 1, 0, 2}, {2, 1, -4, 0}},
    };
    for (const auto& b : builds) {
        SCOPED_TRACE(b.size());
        const std::string code = BuildCode::Encode(b);
        EXPECT_TRUE(code.starts_with(BuildCode::kPrefix));
        EXPECT_TRUE(ChatSafe(code)) << code;
        const BuildCode::DecodeResult r = BuildCode::Decode(code, 6);
        ASSERT_TRUE(r.ok()) << r.message;
        // Compares order as well as content, so encoding may not sort or merge boxes.
        EXPECT_EQ(r.boxes, b);
    }
}

TEST(BuildCodeTest, GridBuildsAreShort) {
    // A 10 x 10 x 5 block of boxes on the 2-unit grid in one material.
    std::vector<Box> b;
    // Five layers (y = 1, 3, 5, 7, 9) of 10 by 10 boxes make 500, so the first limit below is 2500
    // characters.
    for (int y = 1; y < 10; y += 2)
        for (int x = 0; x < 20; x += 2)
            for (int z = 0; z < 20; z += 2) b.push_back({x, y, z, 1});
    const std::string code = BuildCode::Encode(b);
    EXPECT_LT(code.size(), b.size() * 5) << "about four characters a box";
    // Only the stored positions are counted, without the separate materials text, which makes this
    // the stricter comparison.
    EXPECT_LT(code.size(), SavedMap::Write(b).positions.size() / 2) << "well under the stored text";
}

TEST(BuildCodeTest, EveryChangedCharacterIsRefused) {
    const std::string code = BuildCode::Encode(RandomBuild(40, 9));
    int refused = 0, tried = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Every position is tried, the prefix included, so the reason for the refusal varies and
        // only the refusal is checked.
        for (char repl : {'A', 'z', '0', '-', '_', 'Q'}) {
            // Putting in the same character would leave the code valid.
            if (code[i] == repl) continue;
            std::string bad = code;
            bad[i] = repl;
            ++tried;
            const BuildCode::DecodeResult r = BuildCode::Decode(bad, 6);
            refused += r.ok() ? 0 : 1;
            EXPECT_FALSE(r.ok()) << "position " << i << " -> " << repl;
            // A refused code must not hand back the boxes read before the fault was found.
            EXPECT_TRUE(r.boxes.empty());
        }
    }
    EXPECT_EQ(refused, tried);
}

TEST(BuildCodeTest, RefusalsSayWhy) {
    const std::string good = BuildCode::Encode({{0, 1, 0, 2}, {2, 1, -4, 0}});
    std::vector<Box> far = {{0, 1, 0, 0}};
    struct Case {
        const char* name;
        std::string text;
        int materials;
        BuildCode::Error error;
    };
    // Each row breaks one thing. The good code uses materials 2 and 0, so a catalogue of 2, with
    // ids 0 and 1, must refuse it. The last row also lacks the prefix, yet must report TooLarge
    // and not Foreign, so the length has to be judged before the prefix.
    const Case cases[] = {
        {"empty", "  \n ", 6, BuildCode::Error::Empty},
        {"a chat message", "hello there", 6, BuildCode::Error::Foreign},
        {"a stored slot string", "0/1/0/2/1/-4/", 6, BuildCode::Error::Foreign},
        {"a future version", "RBLD2-" + good.substr(BuildCode::kPrefix.size()), 6, BuildCode::Error::Version},
        {"truncated", good.substr(0, good.size() - 3), 6, BuildCode::Error::Damaged},
        {"only the prefix", std::string(BuildCode::kPrefix), 6, BuildCode::Error::Damaged},
        {"a character outside the alphabet", good + "!", 6, BuildCode::Error::Damaged},
        {"extra characters", good + "AAAA", 6, BuildCode::Error::Damaged},
        {"material beyond this catalogue", good, 2, BuildCode::Error::Materials},
        {"too long to be a code", std::string(BuildCode::kMaxTextLength + 1, 'A'), 6, BuildCode::Error::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuildCode::DecodeResult r = BuildCode::Decode(c.text, c.materials);
        EXPECT_EQ(r.error, c.error) << r.message;
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(r.boxes.empty());
    }
}

TEST(BuildCodeTest, BlanksFromAChatAreIgnored) {
    const std::vector<Box> b = RandomBuild(30, 5);
    const std::string code = BuildCode::Encode(b);
    // Blanks stand before the prefix too, so they must be dropped before the prefix is compared.
    std::string wrapped = "  ";
    for (std::size_t i = 0; i < code.size(); ++i) {
        wrapped += code[i];
        // Breaks the line after every 20 characters, at i = 19, 39 and so on, with both characters
        // of a Windows line end.
        if (i % 20 == 19) wrapped += "\r\n";
    }
    wrapped += " \n";
    const BuildCode::DecodeResult r = BuildCode::Decode(wrapped, 6);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.boxes, b);
}

// A round trip would pass with any checksum that both directions share; this pins the function to
// the standard one.
TEST(BuildCodeTest, KnownChecksum) {
    // The standard check value of CRC-32.
    EXPECT_EQ(BuildCode::Crc32("123456789"), 0xCBF43926u);
}

}  // namespace
