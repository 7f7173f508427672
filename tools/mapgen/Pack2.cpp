#include <cmath>
#include <set>
#include <tuple>

#include "mapgen/Packs.h"

// Pack 2: landmarks. Same conventions as pack 1: the ground is y = 0, blocks are placed by the lowest
// corner of their box, the viewer starts on the -z side.

namespace mapgen {

namespace {

using V = glm::dvec3;

// A castle: a square curtain wall with a gate and battlements, solid corner towers, and a hollow
// keep in the middle with a door, windows on two levels and merlons.
void Castle(MapBuilder& m) {
    constexpr int kN = 13, kWall = 4, kTower = 6, kKeep = 5, kKeepLevels = 9;
    const double o = -kN / 2.0;
    std::set<std::tuple<int, int, int>> cells;  // i, y, k on the castle's grid
    auto tower = [](int i, int k) {
        for (int ci : {0, kN - 1})
            for (int ck : {0, kN - 1})
                if (std::abs(i - ci) <= 1 && std::abs(k - ck) <= 1) return true;
        return false;
    };
    for (int y = 0; y < kTower; ++y)
        for (int i = -1; i <= kN; ++i)
            for (int k = -1; k <= kN; ++k) {
                const bool ring = i == 0 || i == kN - 1 || k == 0 || k == kN - 1;
                const bool inGrid = i >= 0 && i < kN && k >= 0 && k < kN;
                if (tower(i, k)) {
                    cells.insert({i, y, k});
                } else if (inGrid && ring && y < kWall) {
                    const bool gate = k == 0 && i == kN / 2 && y < 3;
                    if (!gate) cells.insert({i, y, k});
                }
            }
    // Merlons: every other cell of the wall walk, the corners of each tower.
    for (int i = 0; i < kN; ++i)
        for (int k = 0; k < kN; ++k) {
            const bool ring = i == 0 || i == kN - 1 || k == 0 || k == kN - 1;
            if (ring && !tower(i, k) && (i + k) % 2 == 1) cells.insert({i, kWall, k});
        }
    for (int ci : {-1, kN - 2})
        for (int ck : {-1, kN - 2})
            for (int di : {0, 2})
                for (int dk : {0, 2}) cells.insert({ci + di, kTower, ck + dk});
    // The keep.
    const int k0 = (kN - kKeep) / 2;
    for (int y = 0; y < kKeepLevels; ++y)
        for (int i = 0; i < kKeep; ++i)
            for (int k = 0; k < kKeep; ++k) {
                const bool ring = i == 0 || i == kKeep - 1 || k == 0 || k == kKeep - 1;
                if (!ring) continue;
                const bool mid = (i == kKeep / 2 && (k == 0 || k == kKeep - 1)) || (k == kKeep / 2 && (i == 0 || i == kKeep - 1));
                if (y < 2 && k == 0 && i == kKeep / 2) continue;  // door
                if ((y == 4 || y == 7) && mid) continue;          // windows
                cells.insert({k0 + i, y, k0 + k});
            }
    for (int i = 0; i < kKeep; ++i)
        for (int k = 0; k < kKeep; ++k) {
            const bool ring = i == 0 || i == kKeep - 1 || k == 0 || k == kKeep - 1;
            if (ring && (i + k) % 2 == 0) cells.insert({k0 + i, kKeepLevels, k0 + k});
        }
    for (const auto& [i, y, k] : cells) m.Place("stone", V(o + i, y, o + k));
}

// A town street: two rows of three brick houses facing each other, each with a door and a flat
// concrete roof, and lamp posts along the street.
void TownStreet(MapBuilder& m) {
    constexpr int kCourses = 6;
    auto house = [&](double x0, double z0, bool doorAtFront) {
        constexpr double kSide = 4.0, kWall = 0.5;
        for (int c = 0; c < kCourses; ++c) {
            const double y = c * 0.5;
            for (int cell = 0; cell < 4; ++cell) {
                const bool door = c < 4 && cell == 1;
                if (!(door && doorAtFront)) m.Place("brick", V(x0 + cell, y, z0));
                if (!(door && !doorAtFront)) m.Place("brick", V(x0 + cell, y, z0 + kSide - kWall));
            }
            for (int cell = 0; cell < 3; ++cell) {
                m.Place("brick", V(x0, y, z0 + kWall + cell), Turn::Yaw90);
                m.Place("brick", V(x0 + kSide - kWall, y, z0 + kWall + cell), Turn::Yaw90);
            }
        }
        const double slab = m.Extent("slab").x;
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) m.Place("slab", V(x0 + i * slab, kCourses * 0.5, z0 + k * slab));
    };
    for (int h = 0; h < 3; ++h) {
        const double x0 = -8.5 + h * 6.0;
        house(x0, -7.0, false);  // the south row's doors face the street (north)
        house(x0, 3.0, true);
    }
    for (double x : {-9.5, -3.5, 2.5, 8.5})
        for (double z : {-2.5, 2.0}) m.Place("metal", V(x, 0.0, z));
}

// A dam: a long stone wall stepped on its downstream side, with a tower at either end.
void Dam(MapBuilder& m) {
    constexpr int kLength = 22;
    const int depth[] = {3, 3, 2, 2, 1, 1, 1};
    const double x0 = -kLength / 2.0, z0 = -1.5;
    for (int y = 0; y < 7; ++y)
        for (int i = 0; i < kLength; ++i)
            for (int k = 0; k < depth[y]; ++k) m.Place("stone", V(x0 + i, y, z0 + k));
    for (double tx : {x0 - 3.0, -x0})
        for (int y = 0; y < 8; ++y)
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) {
                    const bool door = y < 2 && i == 1 && k == 0;
                    if (!door) m.Place("stone", V(tx + i, y, z0 + k));
                }
}

// A lighthouse: a solid stone base, a hollow stone shaft with a door and windows, a concrete gallery
// overhanging the shaft and a lantern of glass around a stone lamp.
void Lighthouse(MapBuilder& m) {
    constexpr int kBase = 7, kBaseLevels = 3, kShaft = 5, kShaftLevels = 8;
    for (int y = 0; y < kBaseLevels; ++y)
        for (int i = 0; i < kBase; ++i)
            for (int k = 0; k < kBase; ++k) m.Place("stone", V(-kBase / 2.0 + i, y, -kBase / 2.0 + k));
    for (int y = 0; y < kShaftLevels; ++y)
        for (int i = 0; i < kShaft; ++i)
            for (int k = 0; k < kShaft; ++k) {
                const bool ring = i == 0 || i == kShaft - 1 || k == 0 || k == kShaft - 1;
                if (!ring) continue;
                const bool mid = (i == kShaft / 2 && (k == 0 || k == kShaft - 1)) || (k == kShaft / 2 && (i == 0 || i == kShaft - 1));
                if ((y == 2 || y == 5) && mid) continue;
                m.Place("stone", V(-kShaft / 2.0 + i, kBaseLevels + y, -kShaft / 2.0 + k));
            }
    const double deck = kBaseLevels + kShaftLevels;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m.Place("slab", V(-3.0 + 2.0 * i, deck, -3.0 + 2.0 * k));
    const double top = deck + m.Extent("slab").y;
    const double pane = m.Extent("glass").z;
    for (int c = 0; c < 3; ++c) {
        m.Place("glass", V(-1.5 + c, top, -1.5));
        m.Place("glass", V(-1.5 + c, top, 1.5 - pane));
    }
    // Two panes on either side, leaving a way in between them.
    for (double z : {-1.5 + pane, 1.5 - pane - 1.0}) {
        m.Place("glass", V(-1.5, top, z), Turn::Yaw90);
        m.Place("glass", V(1.5 - pane, top, z), Turn::Yaw90);
    }
    m.Place("stone", V(-0.5, top, -0.5));
}

// An arch bridge: a stone bridge three metres wide whose stepped arch spans an eight-metre gap, with a
// parapet along both edges of the roadway.
void ArchBridge(MapBuilder& m) {
    constexpr int kLength = 20, kHeight = 6, kDepth = 3, kGap = 4;
    const double x0 = -kLength / 2.0, z0 = -kDepth / 2.0;
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kLength; ++i) {
            const double cx = x0 + i + 0.5;
            if (y < kGap && std::abs(cx) < kGap - y) continue;
            for (int k = 0; k < kDepth; ++k) m.Place("stone", V(x0 + i, y, z0 + k));
        }
    for (int i = 0; i < kLength; i += 2)
        for (double z : {z0, -z0 - 1.0}) m.Place("stone", V(x0 + i, kHeight, z));
}

// An obelisk: a tall, thin shaft of solid stone, three metres square, on a stepped plinth, with a
// pointed cap.
void Obelisk(MapBuilder& m) {
    constexpr int kShaft = 3, kLevels = 8;
    auto layer = [&](int side, double y) {
        for (int i = 0; i < side; ++i)
            for (int k = 0; k < side; ++k) m.Place("stone", V(-side / 2.0 + i, y, -side / 2.0 + k));
    };
    layer(9, 0);
    layer(7, 1);
    layer(5, 2);
    for (int y = 0; y < kLevels; ++y) layer(kShaft, 3 + y);
    layer(1, 3 + kLevels);
}

}  // namespace

const std::vector<MapDef>& Pack2() {
    static const std::vector<MapDef> maps = {
        {"castle", "Castle Keep", Castle},
        {"street", "Town Street", TownStreet},
        {"dam", "Stone Dam", Dam},
        {"lighthouse", "Lighthouse", Lighthouse},
        {"archbridge", "Arch Bridge", ArchBridge},
        {"obelisk", "Obelisk", Obelisk},
    };
    return maps;
}

}  // namespace mapgen
