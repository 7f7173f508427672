/*
 * Lays out a map as axis-aligned boxes and turns the result into JSON. Place resolves a kind
 * through the catalog and appends a block, or records the unknown name; the other methods read
 * that shared list without changing it. Problems tests pairs of boxes and uses a disjoint-set
 * structure to see which blocks connect to the ground. Template and Scenery write the same
 * placements in two forms, and FormatTemplate lays either out as text.
 */
#include "mapgen/MapBuilder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

#include <glm/common.hpp>

namespace mapgen {

namespace {

// Positions are multiples of small fractions of a metre; rounding keeps "2.75" from printing as
// "2.7499999999999996".
double Round(double v) {
    const double r = std::round(v * 1e6) / 1e6;
    // Negative zero compares equal to 0.0, so the literal replaces it.
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

nlohmann::ordered_json Vec(glm::dvec3 v) { return nlohmann::ordered_json::array({Round(v.x), Round(v.y), Round(v.z)}); }

// A quarter turn only swaps two extents, so the box stays axis-aligned: 2 x 0.25 x 0.5 under Yaw90
// becomes 0.5 x 0.25 x 2.
glm::dvec3 Turned(glm::dvec3 s, Turn turn) {
    switch (turn) {
        case Turn::None: return s;
        case Turn::Yaw90: return {s.z, s.y, s.x};
        case Turn::Roll90: return {s.y, s.x, s.z};
        case Turn::Pitch90: return {s.x, s.z, s.y};
    }
    return s;
}

// Euler degrees of a turn, in the content files' convention.
glm::dvec3 Euler(Turn turn) {
    // Each angle must turn about the axis that Turned leaves alone, or the written block would not
    // fill the box that was checked.
    switch (turn) {
        case Turn::None: return {0, 0, 0};
        case Turn::Yaw90: return {0, 90, 0};
        case Turn::Roll90: return {0, 0, 90};
        case Turn::Pitch90: return {90, 0, 0};
    }
    return {0, 0, 0};
}

std::string Text(glm::dvec3 v) {
    std::ostringstream s;
    s << "[" << Round(v.x) << ", " << Round(v.y) << ", " << Round(v.z) << "]";
    return s.str();
}

// Disjoint sets over indices: each element starts as its own root, and two elements are connected
// when Find gives the same root for both.
struct Components {
    std::vector<std::size_t> parent;
    explicit Components(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Each step also points the node at its grandparent, which shortens the path for later
    // lookups.
    std::size_t Find(std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(std::size_t a, std::size_t b) { parent[Find(a)] = Find(b); }
};

}  // namespace

bool FacesTouch(const Box& a, const Box& b) {
    int touching = 0, overlapping = 0;
    for (int k = 0; k < 3; ++k) {
        const double lo = std::max(a.min[k], b.min[k]), hi = std::min(a.max[k], b.max[k]);
        // A positive difference is overlap, one near zero is contact, and a clearly negative one
        // is a gap that counts as neither. Unit cubes at x = 0 and x = 1 give 0 on x and 1 on y
        // and z, so they share a face. Cubes meeting only along an edge touch on two axes and fail
        // the test.
        if (hi - lo > kHair)
            ++overlapping;
        else if (std::abs(hi - lo) <= kHair)
            ++touching;
    }
    return touching == 1 && overlapping == 2;
}

double OverlapVolume(const Box& a, const Box& b) {
    double v = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double d = std::min(a.max[k], b.max[k]) - std::max(a.min[k], b.min[k]);
        // One axis without real overlap is enough to separate the boxes. Unit cubes shifted by 0.5
        // along x alone share 0.5 m3.
        if (d <= kHair) return 0.0;
        v *= d;
    }
    return v;
}

glm::dvec3 MapBuilder::Extent(const std::string& kind, Turn turn) const {
    const BlockKind* k = m_catalog.Find(kind);
    return k ? Turned(k->size, turn) : glm::dvec3(0.0);
}

Box MapBuilder::Place(const std::string& kind, glm::dvec3 corner, Turn turn) {
    const BlockKind* k = m_catalog.Find(kind);
    if (!k) {
        // No block is added, so the counts, the bounds and the output leave it out; Problems
        // reports it later.
        m_unknown.push_back(kind + " at " + Text(corner));
        return {corner, corner};
    }
    PlacedBlock b;
    b.kind = k;
    b.turn = turn;
    b.box = {corner, corner + Turned(k->size, turn)};
    b.earthed = std::abs(b.box.min.y) <= kHair;
    m_blocks.push_back(b);
    return b.box;
}

Box MapBuilder::Bounds() const {
    if (m_blocks.empty()) return {};
    // Starting from a real block keeps the origin out of the bounds of a map that lies away from
    // it.
    Box out = m_blocks.front().box;
    for (const PlacedBlock& b : m_blocks) {
        out.min = glm::min(out.min, b.box.min);
        out.max = glm::max(out.max, b.box.max);
    }
    return out;
}

std::map<std::string, int> MapBuilder::Counts() const {
    std::map<std::string, int> out;
    for (const PlacedBlock& b : m_blocks) ++out[b.kind->name];
    return out;
}

std::string MapBuilder::Describe(std::size_t i) const {
    const PlacedBlock& b = m_blocks[i];
    return "block " + std::to_string(i) + " (" + b.kind->name + " at " + Text(b.box.min) + ")";
}

std::vector<std::string> MapBuilder::Problems() const {
    std::vector<std::string> out;
    for (const std::string& u : m_unknown) out.push_back("unknown block kind: " + u);
    const std::size_t n = m_blocks.size();
    // The ground is an extra node after the last block, hence n + 1 elements.
    const std::size_t ground = n;
    Components parts(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Box& a = m_blocks[i].box;
        if (a.min.y < -kHair) out.push_back(Describe(i) + " reaches under the ground");
        if (m_blocks[i].earthed) parts.Join(i, ground);
        for (std::size_t j = i + 1; j < n; ++j) {
            const Box& b = m_blocks[j].box;
            // Overlapping blocks are reported but not joined, so a block held only by an overlap
            // is also reported as unsupported.
            if (const double v = OverlapVolume(a, b); v > 0.0) {
                std::ostringstream s;
                s << Describe(i) << " overlaps " << Describe(j) << " by " << v << " m3";
                out.push_back(s.str());
            } else if (FacesTouch(a, b)) {
                parts.Join(i, j);
            }
        }
    }
    // This has to wait until every pair has been joined, since a block may reach the ground
    // through blocks with higher indices.
    for (std::size_t i = 0; i < n; ++i)
        if (parts.Find(i) != parts.Find(ground)) out.push_back(Describe(i) + " touches nothing that leads to the ground");
    return out;
}

nlohmann::ordered_json MapBuilder::Template(const std::string& name) const {
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (const PlacedBlock& b : m_blocks) {
        nlohmann::ordered_json c;
        c["instance"] = b.kind->instance;
        // Positions are box centres, which a turn does not move: a box from (0, 0, 0) to (1, 0.5,
        // 0.5) is written at (0.5, 0.25, 0.25).
        c["position"] = Vec((b.box.min + b.box.max) * 0.5);
        if (b.turn != Turn::None) c["rotation"] = Vec(Euler(b.turn));
        nlohmann::ordered_json destructer = nlohmann::ordered_json::object();
        if (b.earthed) destructer["earthed"] = true;
        // Panes sit loose in their frames: welded, they would carry the wall above and shatter.
        if (b.kind->instance == "blocks/glass") destructer["joinType"] = -1;
        if (!destructer.empty()) c["fields"] = {{"Destructer", destructer}};
        children.push_back(std::move(c));
    }
    nlohmann::ordered_json out;
    out["name"] = name;
    out["children"] = std::move(children);
    return out;
}

nlohmann::ordered_json MapBuilder::Scenery(const std::string& name) const {
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (const PlacedBlock& b : m_blocks) {
        nlohmann::ordered_json c;
        c["name"] = b.kind->name;
        c["position"] = Vec((b.box.min + b.box.max) * 0.5);
        if (b.turn != Turn::None) c["rotation"] = Vec(Euler(b.turn));
        // The unturned size belongs here because the rotation is written separately; the placed
        // extents would apply the turn twice.
        c["scale"] = Vec(b.kind->size);
        c["components"] = nlohmann::ordered_json::array(
            {{{"type", "MeshFilter"}, {"shape", "box"}},
             {{"type", "MeshRenderer"}, {"sharedMaterial", b.kind->material.empty() ? "Default" : b.kind->material}}});
        children.push_back(std::move(c));
    }
    nlohmann::ordered_json out;
    out["name"] = name;
    out["children"] = std::move(children);
    return out;
}

std::string FormatTemplate(const nlohmann::ordered_json& map) {
    std::ostringstream s;
    s << "{\n";
    bool first = true;
    // Ordered JSON keeps insertion order, so equal maps give equal text.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!first) s << ",\n";
        first = false;
        s << "  " << nlohmann::ordered_json(it.key()).dump() << ": ";
        if (it.key() == "children" && it.value().is_array()) {
            s << "[\n";
            for (std::size_t i = 0; i < it.value().size(); ++i)
                s << "    " << it.value()[i].dump() << (i + 1 < it.value().size() ? ",\n" : "\n");
            s << "  ]";
        } else {
            s << it.value().dump();
        }
    }
    s << "\n}\n";
    return s.str();
}

}  // namespace mapgen
