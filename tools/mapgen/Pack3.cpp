#include <cmath>

#include "mapgen/Packs.h"

// Pack 3: the daily pack, unlocked map by map with days played. Same conventions as pack 1.

namespace mapgen {

namespace {

using V = glm::dvec3;

// A stadium stand: six stone tiers rising to the back, a brick parapet along the top.
void StadiumStand(MapBuilder& m) {
    constexpr int kWidth = 18, kTiers = 6;
    const double x0 = -kWidth / 2.0, z0 = -kTiers / 2.0;
    for (int t = 0; t < kTiers; ++t)
        for (int y = 0; y <= t; ++y)
            for (int i = 0; i < kWidth; ++i) m.Place("stone", V(x0 + i, y, z0 + t));
    const double top = kTiers;
    for (int i = 0; i < kWidth; ++i) m.Place("brick", V(x0 + i, top, -z0 - 0.5));
}

// A pagoda: three hollow stone storeys, each narrower than the one below, with overhanging concrete
// eaves between them and a capstone slab.
void Pagoda(MapBuilder& m) {
    struct Storey {
        int side, levels;
    };
    const Storey storeys[] = {{7, 4}, {5, 4}, {3, 3}};
    double y = 0.0;
    for (int s = 0; s < 3; ++s) {
        const int side = storeys[s].side;
        for (int l = 0; l < storeys[s].levels; ++l)
            for (int i = 0; i < side; ++i)
                for (int k = 0; k < side; ++k) {
                    const bool ring = i == 0 || i == side - 1 || k == 0 || k == side - 1;
                    if (!ring) continue;
                    if (s == 0 && l < 2 && k == 0 && i == side / 2) continue;  // door
                    m.Place("stone", V(-side / 2.0 + i, y + l, -side / 2.0 + k));
                }
        y += storeys[s].levels;
        // Eaves a metre wider than the storey on every side, in whole slabs.
        const int slabs = s == 0 ? 4 : s == 1 ? 3 : 1;
        const double half = slabs;  // slabs are two metres square
        for (int i = 0; i < slabs; ++i)
            for (int k = 0; k < slabs; ++k) m.Place("slab", V(-half + 2.0 * i, y, -half + 2.0 * k));
        y += m.Extent("slab").y;
    }
}

// A temple: a stepped stone platform, a colonnade of stone columns on a two-metre grid around its
// edge, and a flat roof of concrete slabs.
void Temple(MapBuilder& m) {
    constexpr int kW = 12, kD = 8, kColumn = 4;
    for (int i = 0; i < kW + 2; ++i)
        for (int k = 0; k < kD + 2; ++k) m.Place("stone", V(-kW / 2.0 - 1 + i, 0, -kD / 2.0 - 1 + k));
    for (int i = 0; i < kW; ++i)
        for (int k = 0; k < kD; ++k) m.Place("stone", V(-kW / 2.0 + i, 1, -kD / 2.0 + k));
    const double x0 = -kW / 2.0, z0 = -kD / 2.0;
    auto column = [&](double x, double z) {
        for (int y = 0; y < kColumn; ++y) m.Place("stone", V(x, 2 + y, z));
    };
    for (int c = 0; c < kW / 2; ++c) {
        column(x0 + 2 * c, z0);
        column(x0 + 2 * c, -z0 - 1);
    }
    column(-x0 - 1, z0);
    column(-x0 - 1, -z0 - 1);
    for (int r = 1; r < kD / 2; ++r) {
        column(x0, z0 + 2 * r);
        column(-x0 - 1, z0 + 2 * r);
    }
    const double roof = 2 + kColumn;
    for (int i = 0; i < kW / 2; ++i)
        for (int k = 0; k < kD / 2; ++k) m.Place("slab", V(x0 + 2.0 * i, roof, z0 + 2.0 * k));
}

// A water tower: a hollow stone shaft with a door, a concrete platform overhanging it and a brick
// tank on the platform.
void WaterTower(MapBuilder& m) {
    constexpr int kShaft = 5, kLevels = 7;
    for (int y = 0; y < kLevels; ++y)
        for (int i = 0; i < kShaft; ++i)
            for (int k = 0; k < kShaft; ++k) {
                const bool ring = i == 0 || i == kShaft - 1 || k == 0 || k == kShaft - 1;
                if (!ring || (y < 2 && k == 0 && i == kShaft / 2)) continue;
                m.Place("stone", V(-kShaft / 2.0 + i, y, -kShaft / 2.0 + k));
            }
    const double lo = -3.0, hi = 2.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m.Place("slab", V(lo + 2.0 * i, kLevels, lo + 2.0 * k));
    const double base = kLevels + m.Extent("slab").y;
    constexpr int kCourses = 4;
    for (int c = 0; c < kCourses; ++c) {
        const double y = base + 0.5 * c;
        for (int cell = 0; cell < 6; ++cell) {
            m.Place("brick", V(lo + cell, y, lo));
            m.Place("brick", V(lo + cell, y, hi + 0.5));
        }
        for (int cell = 0; cell < 5; ++cell) {
            m.Place("brick", V(lo, y, lo + 0.5 + cell), Turn::Yaw90);
            m.Place("brick", V(hi + 0.5, y, lo + 0.5 + cell), Turn::Yaw90);
        }
    }
}

// A car park: two storeys of concrete floors on a grid of stone columns, a brick kerb around the
// edge of every floor.
void CarPark(MapBuilder& m) {
    constexpr int kStoreys = 2, kColumn = 2, kSlabsX = 6, kSlabsZ = 4;
    const double slab = m.Extent("slab").x, thick = m.Extent("slab").y;
    const double x0 = -kSlabsX * slab / 2.0, z0 = -kSlabsZ * slab / 2.0;
    double y = 0.0;
    for (int s = 0; s < kStoreys; ++s) {
        for (int i = 0; i < kSlabsX; ++i)
            for (int k = 0; k < kSlabsZ; ++k)
                for (int h = 0; h < kColumn; ++h) m.Place("stone", V(x0 + slab * i + 0.5, y + h, z0 + slab * k + 0.5));
        y += kColumn;
        for (int i = 0; i < kSlabsX; ++i)
            for (int k = 0; k < kSlabsZ; ++k) m.Place("slab", V(x0 + slab * i, y, z0 + slab * k));
        y += thick;
        const double w = kSlabsX * slab, d = kSlabsZ * slab;
        for (int c = 0; c < static_cast<int>(w); ++c) {
            m.Place("brick", V(x0 + c, y, z0));
            m.Place("brick", V(x0 + c, y, z0 + d - 0.5));
        }
        for (int c = 0; c < static_cast<int>(d) - 1; ++c) {
            m.Place("brick", V(x0, y, z0 + 0.5 + c), Turn::Yaw90);
            m.Place("brick", V(x0 + w - 0.5, y, z0 + 0.5 + c), Turn::Yaw90);
        }
    }
}

// A gatehouse: two hollow stone towers with battlements, a stone gate wall between them over the
// passage, and brick wing walls to either side.
void Gatehouse(MapBuilder& m) {
    constexpr int kTower = 4, kLevels = 8;
    for (double tx : {-6.0, 2.0})
        for (int y = 0; y < kLevels; ++y)
            for (int i = 0; i < kTower; ++i)
                for (int k = 0; k < kTower; ++k) {
                    const bool ring = i == 0 || i == kTower - 1 || k == 0 || k == kTower - 1;
                    if (ring) m.Place("stone", V(tx + i, y, -2.0 + k));
                }
    for (double tx : {-6.0, 2.0})
        for (int i = 0; i < kTower; ++i)
            for (int k = 0; k < kTower; ++k) {
                const bool ring = i == 0 || i == kTower - 1 || k == 0 || k == kTower - 1;
                if (ring && (i + k) % 2 == 0) m.Place("stone", V(tx + i, kLevels, -2.0 + k));
            }
    // The gate wall, two metres thick, with a passage two wide and three high.
    for (int y = 0; y < 6; ++y)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k) {
                const bool passage = y < 3 && (i == 1 || i == 2);
                if (!passage) m.Place("stone", V(-2.0 + i, y, -1.0 + k));
            }
    // Wing walls: six courses of bricks, two rows thick, running out from each tower.
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < 6; ++i)
            for (int w = 0; w < 2; ++w) {
                m.Place("brick", V(-12.0 + i, 0.5 * c, -0.5 + 0.5 * w));
                m.Place("brick", V(6.0 + i, 0.5 * c, -0.5 + 0.5 * w));
            }
}

}  // namespace

const std::vector<MapDef>& Pack3() {
    static const std::vector<MapDef> maps = {
        {"stand", "Stadium Stand", StadiumStand},
        {"pagoda", "Pagoda", Pagoda},
        {"temple", "Temple", Temple},
        {"watertower", "Water Tower", WaterTower},
        {"carpark", "Car Park", CarPark},
        {"gatehouse", "Gatehouse", Gatehouse},
    };
    return maps;
}

}  // namespace mapgen
