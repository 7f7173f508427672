// The stored form of builds: the writer's exact text, rounding, and the reader's handling of damaged,
// short, foreign and hostile slots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "maps/SavedMap.h"

namespace {

using SavedMap::Box;

// The Box initialisers show the field order: three coordinates, then the material index. The
// writer ends every number with a slash, including the last, and puts coordinates and materials in
// separate strings. Box {2, 1, -4, 0} adds "2/1/-4/" to one and "0/" to the other, so the two
// strings are paired only by box order.
TEST(SavedMapTest, WriterGivesTheStoredText) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        const char* positions;
        const char* materials;
    };
    const Case cases[] = {
        {"two boxes", {{0, 1, 0, 2}, {2, 1, -4, 0}}, "0/1/0/2/1/-4/", "2/0/"},
        {"one negative box", {{-2, 1, 4, 1}}, "-2/1/4/", "1/"},
        {"empty build", {}, "", ""},
        {"large values", {{10000, -10000, 123, 17}}, "10000/-10000/123/", "17/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedMap::Strings s = SavedMap::Write(c.boxes);
        EXPECT_EQ(s.positions, c.positions);
        EXPECT_EQ(s.materials, c.materials);
        // The limit of 20 keeps the largest material here, 17, inside the range. With a lower
        // limit the reader would replace it by 0 and count a substitution, and the round trip
        // would fail.
        const SavedMap::ReadResult r = SavedMap::Read(s.positions, s.materials, 20);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.boxes, c.boxes) << "read back the same";
        EXPECT_EQ(r.substituted, 0);
    }
}

// The key is the fixed prefix followed by the plain decimal index. No padding is added and -1 is
// accepted, so changing either form would stop existing slots from being found.
TEST(SavedMapTest, KeysCarryTheSlotIndex) {
    EXPECT_EQ(SavedMap::PositionKey(3), "Map3");
    EXPECT_EQ(SavedMap::MaterialKey(29), "Mat29");
    EXPECT_EQ(SavedMap::PositionKey(-1), "Map-1");
    EXPECT_EQ(SavedMap::MaterialKey(-1), "Mat-1");
}

TEST(SavedMapTest, PositionsRoundHalfToEven) {
    struct Case {
        double v;
        int want;
    };
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. Values outside the int range
    // stop at its ends, and the lowest int is written as a subtraction because 2147483648 does not
    // fit an int literal.
    const Case cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2}, {0.98, 1},
                          {0.49, 0}, {-0.51, -1}, {3.0, 3},  {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(SavedMap::RoundHalfEven(c.v), c.want) << c.v;
    EXPECT_EQ(SavedMap::RoundHalfEven(std::nan("")), 0);

    std::string pos;
    // Each coordinate is rounded separately: 1.5 to 2, 0.98 to 1 and -2.5 to -2.
    SavedMap::AppendPosition(pos, 1.5, 0.98, -2.5);
    EXPECT_EQ(pos, "2/1/-2/") << "a nudged box";
}

TEST(SavedMapTest, ReaderTable) {
    struct Case {
        const char* name;
        std::string positions;
        std::string materials;
        std::vector<Box> boxes;
        int substituted;
    };
    // A missing or out-of-range material becomes 0 and counts as substituted, while unreadable
    // text such as "zz" becomes 0 without being counted. Text after the last slash is a part even
    // when empty: "0/1/0/2/1/" has six parts and makes two boxes, but "0/1/0/2/" has five, so the
    // incomplete second box is dropped.
    const Case cases[] = {
        {"fewer materials than boxes", "0/1/0/2/1/0/", "3/", {{0, 1, 0, 3}, {2, 1, 0, 0}}, 1},
        {"no material string", "0/1/0/", "", {{0, 1, 0, 0}}, 1},
        {"index outside the catalogue", "0/1/0/2/1/0/", "99/1/", {{0, 1, 0, 0}, {2, 1, 0, 1}}, 1},
        {"negative index", "0/1/0/", "-1/", {{0, 1, 0, 0}}, 1},
        {"parts that are not integers", "abc/1/x2/4/ 5 /+6/", "1/zz/", {{0, 1, 0, 1}, {4, 5, 6, 0}}, 0},
        {"missing trailing slash", "0/1/0/2/1/4", "1/2/", {{0, 1, 0, 1}, {2, 1, 4, 2}}, 0},
        {"short last box: the trailing empty part is its z", "0/1/0/2/1/", "1/2/", {{0, 1, 0, 1}, {2, 1, 0, 2}}, 0},
        {"two parts short", "0/1/0/2/", "1/2/", {{0, 1, 0, 1}}, 0},
        {"more materials than boxes", "0/1/0/", "1/2/3/4/", {{0, 1, 0, 1}}, 0},
        {"empty strings", "", "", {}, 0},
        {"a lone slash", "/", "/", {}, 0},
        {"overflowing part reads as 0", "99999999999/1/0/", "1/", {{0, 1, 0, 1}}, 0},
        {"double sign", "--1/1/0/", "1/", {{0, 1, 0, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedMap::ReadResult r = SavedMap::Read(c.positions, c.materials, 6);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.boxes, c.boxes);
        EXPECT_EQ(r.substituted, c.substituted);
    }
}

TEST(SavedMapTest, ReaderRefusesHostileSlotsWhole) {
    std::string many, manyMats;
    for (int i = 0; i < SavedMap::kMaxBoxes + 1; ++i) {
        // The third coordinate wraps below 10000 and so stays within the coordinate limit. That
        // leaves the box count as the only reason to refuse this slot.
        many += "0/1/" + std::to_string(2 * i % 10000) + "/";
        manyMats += "0/";
    }
    struct Case {
        const char* name;
        std::string positions;
        const char* reasonPart;
    };
    // In the second case the first box is valid and only the second is out of range, yet no box
    // may come back: one bad coordinate rejects the whole slot.
    const Case cases[] = {
        {"20,001 boxes", many, "20001 boxes"},
        {"a coordinate of 1e9", "0/1/0/1000000000/1/0/", "coordinate 1000000000"},
        {"a coordinate just past the limit", "0/10001/0/", "coordinate 10001"},
        {"a negative coordinate past the limit", "-10001/1/0/", "coordinate -10001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedMap::ReadResult r = SavedMap::Read(c.positions, manyMats, 6);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.boxes.empty()) << "nothing is made of a refused slot";
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
    }
    // Exactly at the limits is still a slot.
    std::string limit;
    // Both signs of the coordinate limit and the full box count are used together. The empty
    // material string is no ground for refusal, since missing materials are substituted.
    for (int i = 0; i < SavedMap::kMaxBoxes; ++i) limit += "10000/-10000/0/";
    const SavedMap::ReadResult r = SavedMap::Read(limit, "", 6);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.boxes.size(), static_cast<std::size_t>(SavedMap::kMaxBoxes));
}

}  // namespace
