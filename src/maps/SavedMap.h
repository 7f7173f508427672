#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The stored form of a build: two strings per slot in the preference store, "Map"+n with every box's
/// rounded x/y/z, each followed by "/", and "Mat"+n with every box's material index followed by "/".
/// Pure text functions, apart from the scene, so that the builder, the build codes, the tests and the
/// fuzz targets share one reader and one writer.
namespace SavedMap {

/// A stored box: integer cell position and material index in the builder's catalogue.
struct Box {
    int x = 0, y = 0, z = 0;
    int mat = 0;
    bool operator==(const Box&) const = default;
};

/// A slot with more boxes than this is refused whole.
inline constexpr int kMaxBoxes = 20000;
/// A slot with a coordinate beyond ± this is refused whole.
inline constexpr int kMaxCoord = 10000;

/// "Map" followed by the slot index (slot -1 holds the last played build).
std::string PositionKey(int slot);
/// "Mat" followed by the slot index.
std::string MaterialKey(int slot);

/// The integer nearest to `v`, a value exactly halfway going to the even one; non-finite values give 0
/// and values beyond the int range are clamped to it.
int RoundHalfEven(double v);

/// Appends "x/y/z/" for a position, each coordinate rounded half to even.
void AppendPosition(std::string& out, double x, double y, double z);
/// Appends "k/".
void AppendMaterial(std::string& out, int k);

/// Both strings of a build whose every box carries a catalogue material.
struct Strings {
    std::string positions;
    std::string materials;
};
Strings Write(const std::vector<Box>& boxes);

/// Reads one part the way the stored form is read: an optional sign and decimal digits, blanks around
/// them allowed; anything else, or a value outside the int range, reads as 0.
int ReadPart(std::string_view part);

/// What reading a slot gave.
struct ReadResult {
    /// False when the slot was refused whole (`reason` says why); `boxes` is then empty.
    bool ok = true;
    std::string reason;
    std::vector<Box> boxes;
    /// Boxes that got material 0 because their entry was missing or outside the catalogue.
    int substituted = 0;
    /// Material entries in the string (all parts but the last).
    int materialEntries = 0;
};

/// Reads a slot: positions are split at "/", every part read by ReadPart, boxes made from parts
/// i, i+1, i+2 for i = 0, 3, ... while i < parts - 2; box j takes material entry j. A missing entry
/// or one outside [0, materialCount) gives material 0 and counts in `substituted`. More than kMaxBoxes
/// boxes or a coordinate beyond ±kMaxCoord refuses the slot; the check runs before anything is made.
ReadResult Read(std::string_view positions, std::string_view materials, int materialCount);

}  // namespace SavedMap
