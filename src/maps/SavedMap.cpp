/*
 * Turns a list of boxes into two slash-separated strings and back. Write sends each box through
 * both Append functions, so entry n of the material string belongs to the nth position triple.
 * Read counts the parts first and checks the box limit, then parses coordinates through ReadPart
 * and pairs materials by index. A coordinate past the limit refuses the slot, while an unusable
 * material only falls back to 0. No state is kept between calls.
 */
#include "maps/SavedMap.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace SavedMap {

std::string PositionKey(int slot) { return "Map" + std::to_string(slot); }
std::string MaterialKey(int slot) { return "Mat" + std::to_string(slot); }

// Starts from the floor and adds 1 when the fraction is above one half, or exactly one half over
// an odd floor: 2.5 stays 2, 3.5 becomes 4, and -2.5 has floor -3 and becomes -2.
int RoundHalfEven(double v) {
    if (!std::isfinite(v)) return 0;
    double r = std::floor(v);
    const double frac = v - r;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // Clamped before the cast, because converting a double outside the int range is undefined
    // behaviour.
    if (r < lo) return std::numeric_limits<int>::min();
    if (r > hi) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

void AppendPosition(std::string& out, double x, double y, double z) {
    out += std::to_string(RoundHalfEven(x));
    out += '/';
    out += std::to_string(RoundHalfEven(y));
    out += '/';
    out += std::to_string(RoundHalfEven(z));
    out += '/';
}

void AppendMaterial(std::string& out, int k) {
    out += std::to_string(k);
    out += '/';
}

Strings Write(const std::vector<Box>& boxes) {
    Strings s;
    s.positions.reserve(boxes.size() * 12);
    s.materials.reserve(boxes.size() * 2);
    for (const Box& b : boxes) {
        AppendPosition(s.positions, b.x, b.y, b.z);
        AppendMaterial(s.materials, b.mat);
    }
    return s;
}

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Calls f(part) for every part of `s` split at '/', the part after the last '/' included; stops early
// when f returns false.
template <class F>
void ForEachPart(std::string_view s, F&& f) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = s.find('/', start);
        const std::string_view part = s.substr(start, slash == std::string_view::npos ? s.size() - start : slash - start);
        if (!f(part)) return;
        if (slash == std::string_view::npos) return;
        start = slash + 1;
    }
}

// One more than the number of slashes, to agree with ForEachPart: an empty string has one part and
// "1/2/3/" has four, the last one empty.
std::size_t CountParts(std::string_view s) {
    std::size_t n = 1;
    for (char c : s) n += c == '/' ? 1 : 0;
    return n;
}

}  // namespace

int ReadPart(std::string_view part) {
    while (!part.empty() && Blank(part.front())) part.remove_prefix(1);
    while (!part.empty() && Blank(part.back())) part.remove_suffix(1);
    bool negative = false;
    if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
        negative = part.front() == '-';
        part.remove_prefix(1);
    }
    if (part.empty()) return 0;
    // Digits only: from_chars alone would take a second sign.
    for (char c : part)
        if (c < '0' || c > '9') return 0;
    // Wider than int so that 2147483648 fits before the sign is applied; -2147483648 is then
    // accepted while the positive value reads as 0.
    long long v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || end != part.data() + part.size()) return 0;
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(v);
}

ReadResult Read(std::string_view positions, std::string_view materials, int materialCount) {
    ReadResult r;
    const std::size_t parts = CountParts(positions);
    // Parts left over after the last full triple are dropped: 7 parts give (7 - 3) / 3 + 1 = 2
    // boxes and 5 parts give 1. The test for 3 also keeps the unsigned subtraction from wrapping.
    const std::size_t boxes = parts >= 3 ? (parts - 3) / 3 + 1 : 0;
    const std::size_t matParts = CountParts(materials);
    r.materialEntries = static_cast<int>(std::min<std::size_t>(matParts - 1, std::numeric_limits<int>::max()));
    if (boxes > static_cast<std::size_t>(kMaxBoxes)) {
        r.ok = false;
        r.reason = std::to_string(boxes) + " boxes, more than the " + std::to_string(kMaxBoxes) + " a slot may hold";
        return r;
    }

    // Coordinates first, so that a refused slot allocates nothing beyond its positions.
    std::vector<int> coords;
    coords.reserve(boxes * 3);
    ForEachPart(positions, [&](std::string_view part) {
        if (coords.size() >= boxes * 3) return false;
        const int v = ReadPart(part);
        if (v > kMaxCoord || v < -kMaxCoord) {
            r.ok = false;
            r.reason = "coordinate " + std::to_string(v) + " beyond ±" + std::to_string(kMaxCoord);
            return false;
        }
        coords.push_back(v);
        return true;
    });
    // Must come before the fill below: a refusal ends the loop early and leaves fewer than three
    // coordinates per box.
    if (!r.ok) return r;

    r.boxes.resize(boxes);
    for (std::size_t j = 0; j < boxes; ++j) {
        r.boxes[j].x = coords[3 * j];
        r.boxes[j].y = coords[3 * j + 1];
        r.boxes[j].z = coords[3 * j + 2];
    }
    // Material entries are all parts but the last; only as many as there are boxes matter.
    std::size_t j = 0;
    // Text after the last slash is no entry: "3/7/" holds two, but "3/7" holds one, so a second
    // box would get material 0 and count as substituted.
    const std::size_t entries = matParts - 1;
    ForEachPart(materials, [&](std::string_view part) {
        if (j >= boxes || j >= entries) return false;
        const int m = ReadPart(part);
        if (m < 0 || m >= materialCount) {
            r.boxes[j].mat = 0;
            ++r.substituted;
        } else {
            r.boxes[j].mat = m;
        }
        ++j;
        return true;
    });
    for (; j < boxes; ++j) {
        r.boxes[j].mat = 0;
        ++r.substituted;
    }
    return r;
}

}  // namespace SavedMap
