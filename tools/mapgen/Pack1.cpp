#include "mapgen/Pack1.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

// Every map stands on the ground (y = 0) around the origin; the viewer starts on the -z side. Layouts
// are written with the lowest corner of each block's box, so neighbours meet exactly: a block's far
// face is its corner plus its extent. Block sizes come from the templates (stone 1 x 1 x 1, brick
// 1 x 0.5 x 0.5, wood plank 2 x 0.25 x 0.5, glass pane 1 x 1 x 0.1, metal pillar 0.5 x 2 x 0.5,
// concrete slab 2 x 0.5 x 2); the layouts below assume those sizes and the builder's checks refuse
// a map whose blocks no longer meet.

namespace mapgen {

namespace {

using V = glm::dvec3;

// A hollow stone tower, five blocks square and ten high, with a door, slit windows on two levels,
// battlements, and a short battlemented curtain wall on either side.
void StoneTower(MapBuilder& m) {
    constexpr int kSide = 5, kLevels = 10, kMid = kSide / 2;
    constexpr double x0 = -kSide / 2.0, z0 = -kSide / 2.0;
    auto onRing = [](int i, int k) { return i == 0 || i == kSide - 1 || k == 0 || k == kSide - 1; };
    for (int y = 0; y < kLevels; ++y)
        for (int i = 0; i < kSide; ++i)
            for (int k = 0; k < kSide; ++k) {
                if (!onRing(i, k)) continue;
                const bool door = y < 2 && k == 0 && i == kMid;
                const bool faceMiddle = (i == kMid && (k == 0 || k == kSide - 1)) || (k == kMid && (i == 0 || i == kSide - 1));
                const bool window = (y == 4 || y == 7) && faceMiddle;
                if (door || window) continue;
                m.Place("stone", V(x0 + i, y, z0 + k));
            }
    // Merlons on the corners and the middle of every side.
    for (int i = 0; i < kSide; ++i)
        for (int k = 0; k < kSide; ++k)
            if (onRing(i, k) && (i + k) % 2 == 0) m.Place("stone", V(x0 + i, kLevels, z0 + k));
    // Curtain walls, three high, leaving the tower's sides at their middle.
    constexpr int kWallLength = 6, kWallHeight = 3;
    for (int side : {-1, 1}) {
        for (int j = 0; j < kWallLength; ++j) {
            const double x = side > 0 ? -x0 + j : x0 - 1 - j;
            for (int y = 0; y < kWallHeight; ++y) m.Place("stone", V(x, y, -0.5));
            if (j % 2 == 0) m.Place("stone", V(x, kWallHeight, -0.5));
        }
    }
}

// A two-storey brick house, 7 m square, with a door, glass windows in every wall of the upper storey,
// a wooden floor between the storeys and a flat concrete roof behind a parapet. The walls are half a
// metre thick and brick all the way up: the front and back walls run the whole width, the side walls
// fit between them. Above each storey one course of headers juts half a metre into the house as a
// ledge; the floor's planks rest on the lower ledges and on a partition wall across the ground storey,
// the roof's slabs on the upper ledges. No wall stands on wood. The ground storey has only the door:
// a pane under a whole storey of brick takes part of its weight through its welds and shatters, and
// the narrow piers between ground-floor openings break their welds.
void BrickHouse(MapBuilder& m) {
    constexpr int kSide = 7;
    constexpr double x0 = -kSide / 2.0, z0 = -kSide / 2.0;
    constexpr double kCourse = 0.5, kWall = 0.5;
    constexpr int kCourses = 14;
    constexpr int kLedges[] = {5, 11};  // the floor rests on course 5, the roof on course 11
    constexpr int kDoorCell = 3, kDoorCourses = 4;
    // Window cells of the upper storey's walls (the side walls' cells run along z); windows take
    // courses 8 and 9.
    const std::vector<int> front = {1, 3, 5}, back = {1, 3, 5}, side = {1, 4};
    constexpr int kSillCourse = 8;
    auto has = [](const std::vector<int>& cells, int c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); };
    const double paneInset = (kWall - m.Extent("glass").z) / 2.0;

    for (int c = 0; c < kCourses; ++c) {
        const double y = c * kCourse;
        if (c == kLedges[0] || c == kLedges[1]) {
            // Headers across the front and back walls, reaching half a metre inside.
            const double header = m.Extent("brick", Turn::Yaw90).z;
            for (int k = 0; k < 2 * kSide; ++k) {
                m.Place("brick", V(x0 + 0.5 * k, y, z0), Turn::Yaw90);
                m.Place("brick", V(x0 + 0.5 * k, y, -z0 - header), Turn::Yaw90);
            }
            for (int cell = 0; cell < kSide - 2; ++cell) {
                m.Place("brick", V(x0, y, z0 + header + cell), Turn::Yaw90);
                m.Place("brick", V(-x0 - kWall, y, z0 + header + cell), Turn::Yaw90);
            }
            continue;
        }
        const bool windows = c == kSillCourse || c == kSillCourse + 1;
        for (int cell = 0; cell < kSide; ++cell) {
            const bool door = c < kDoorCourses && cell == kDoorCell;
            if (!door && !(windows && has(front, cell))) m.Place("brick", V(x0 + cell, y, z0));
            if (!(windows && has(back, cell))) m.Place("brick", V(x0 + cell, y, -z0 - kWall));
        }
        for (int cell = 0; cell < kSide - 1; ++cell) {
            if (windows && has(side, cell)) continue;
            m.Place("brick", V(x0, y, z0 + kWall + cell), Turn::Yaw90);
            m.Place("brick", V(-x0 - kWall, y, z0 + kWall + cell), Turn::Yaw90);
        }
    }
    const double sill = kSillCourse * kCourse;
    for (int cell : front) m.Place("glass", V(x0 + cell, sill, z0 + paneInset));
    for (int cell : back) m.Place("glass", V(x0 + cell, sill, -z0 - kWall + paneInset));
    for (int cell : side) {
        const double z = z0 + kWall + cell;
        m.Place("glass", V(x0 + paneInset, sill, z), Turn::Yaw90);
        m.Place("glass", V(-x0 - kWall + paneInset, sill, z), Turn::Yaw90);
    }
    // A partition wall across the ground storey, under the middle of the floor's planks.
    for (int c = 0; c <= kLedges[0]; ++c)
        for (int cell = 0; cell < kSide - 1; ++cell) m.Place("brick", V(x0 + kWall + cell, c * kCourse, -kWall / 2.0));
    // The floor: planks running front to back between the side walls, on the lower ledges.
    const glm::dvec3 plank = m.Extent("wood", Turn::Yaw90);
    const double inside = kSide - 2 * kWall;
    const int rows = static_cast<int>(std::lround(inside / plank.x));
    const int perRow = static_cast<int>(std::lround(inside / plank.z));
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < perRow; ++p)
            m.Place("wood", V(x0 + kWall + r * plank.x, (kLedges[0] + 1) * kCourse, z0 + kWall + p * plank.z), Turn::Yaw90);
    // The roof: concrete slabs on the upper ledges, welded to the walls, behind the parapet.
    const glm::dvec3 slab = m.Extent("slab");
    const int slabs = static_cast<int>(std::lround(inside / slab.x));
    for (int i = 0; i < slabs; ++i)
        for (int k = 0; k < slabs; ++k)
            m.Place("slab", V(x0 + kWall + i * slab.x, (kLedges[1] + 1) * kCourse, z0 + kWall + k * slab.z));
}

// A viaduct: a deck of concrete slabs, two wide, on five stone piers with stone corbels under the
// deck, and stone parapets along both edges. Everything on it is welded to it: a railing standing
// loose on the deck would creep.
void Viaduct(MapBuilder& m) {
    constexpr int kSlabs = 13, kPierLayers = 4;
    const double slab = m.Extent("slab").x;  // slabs are square
    const double deckY = kPierLayers;
    const double x0 = -kSlabs * slab / 2.0, z0 = -slab;
    const int piers[] = {0, 3, 6, 9, 12};
    for (int k : piers) {
        const double px = x0 + k * slab;
        for (int y = 0; y < kPierLayers; ++y)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 4; ++j) m.Place("stone", V(px + i, y, z0 + j));
        // Corbels under the deck on the span sides.
        for (int j = 0; j < 4; ++j) {
            if (k > 0) m.Place("stone", V(px - 1, kPierLayers - 1, z0 + j));
            if (k < kSlabs - 1) m.Place("stone", V(px + 2, kPierLayers - 1, z0 + j));
        }
    }
    for (int k = 0; k < kSlabs; ++k)
        for (int j = 0; j < 2; ++j) m.Place("slab", V(x0 + k * slab, deckY, z0 + j * slab));
    // Parapets: a stone on every other metre along both edges, welded to the deck.
    const double deckTop = deckY + m.Extent("slab").y;
    for (double z : {z0, -z0 - 1.0})
        for (int k = 0; k < kSlabs; ++k) m.Place("stone", V(x0 + 0.5 + 2.0 * k, deckTop, z));
}

// A rampart of every material: two courses of stone, four of brick in alternating stretcher and
// header courses with four glass windows reaching up to the coping, concrete coping with stone merlons; a stack of timber at
// one end and a welded metal scaffold at the other.
void MixedRampart(MapBuilder& m) {
    constexpr int kLength = 16;
    constexpr double x0 = -kLength / 2.0, z0 = -0.5;  // the wall is one metre thick
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < kLength; ++i) m.Place("stone", V(x0 + i, y, z0));
    const int windowCells[] = {2, 5, 10, 13};
    auto window = [&](double x, int course) {
        // Three courses: the pane stands on its sill with room above it, so the wall's settling never
        // clamps it.
        if (course < 1 || course > 3) return false;
        const int cell = static_cast<int>(std::floor(x - x0 + 1e-9));
        return std::find(std::begin(windowCells), std::end(windowCells), cell) != std::end(windowCells);
    };
    for (int c = 0; c < 4; ++c) {
        const double y = 2.0 + 0.5 * c;
        if (c % 2 == 0) {
            // Stretchers: two rows of bricks along the wall.
            for (int i = 0; i < kLength; ++i)
                for (int w = 0; w < 2; ++w)
                    if (!window(x0 + i, c)) m.Place("brick", V(x0 + i, y, z0 + 0.5 * w));
        } else {
            // Headers: bricks across the wall, half a metre apart.
            for (int j = 0; j < 2 * kLength; ++j)
                if (!window(x0 + 0.5 * j, c)) m.Place("brick", V(x0 + 0.5 * j, y, z0), Turn::Yaw90);
        }
    }
    const double paneZ = -m.Extent("glass").z / 2.0;
    for (int cell : windowCells) m.Place("glass", V(x0 + cell, 2.5, paneZ));
    // Coping overhanging both faces, merlons along its front half.
    const double slab = m.Extent("slab").x;
    for (int k = 0; k < kLength / 2; ++k) {
        m.Place("slab", V(x0 + k * slab, 4.0, -slab / 2.0));
        m.Place("stone", V(x0 + k * slab, 4.5, -slab / 2.0));
    }

    // A stack of timber: full layers of four planks, crossing from layer to layer.
    const V along = m.Extent("wood"), across = m.Extent("wood", Turn::Yaw90);
    const double cx = x0 - 3.0, cz = -1.0;
    constexpr int kTimberLayers = 10;
    for (int l = 0; l < kTimberLayers; ++l) {
        const double y = l * along.y;
        for (int r = 0; r < 4; ++r) {
            if (l % 2 == 0)
                m.Place("wood", V(cx, y, cz + r * along.z));
            else
                m.Place("wood", V(cx + r * across.x, y, cz), Turn::Yaw90);
        }
    }

    // Metal scaffold: two storeys of corner posts, each capped by beams along x and then along z.
    const V post = m.Extent("metal"), beamX = m.Extent("metal", Turn::Roll90), beamZ = m.Extent("metal", Turn::Pitch90);
    const double sx = -x0 + 1.0, sz = -1.0;
    const double far = beamX.x - post.x;
    double y = 0.0;
    for (int storey = 0; storey < 2; ++storey) {
        for (double dx : {0.0, far})
            for (double dz : {0.0, far}) m.Place("metal", V(sx + dx, y, sz + dz));
        y += post.y;
        for (double dz : {0.0, far}) m.Place("metal", V(sx, y, sz + dz), Turn::Roll90);
        y += beamX.y;
        for (double dx : {0.0, far}) m.Place("metal", V(sx + dx, y, sz), Turn::Pitch90);
        y += beamZ.y;
    }
}

// A stepped pyramid: two tiers of stone, a tier of bricks laid in crossing courses, a tier of stone
// and a capstone.
void SteppedPyramid(MapBuilder& m) {
    auto stoneTier = [&](int side, double y) {
        for (int i = 0; i < side; ++i)
            for (int k = 0; k < side; ++k) m.Place("stone", V(-side / 2.0 + i, y, -side / 2.0 + k));
    };
    stoneTier(9, 0);
    stoneTier(7, 1);
    constexpr int kBrickSide = 5;
    const double lo = -kBrickSide / 2.0;
    for (int c = 0; c < 2; ++c) {
        const double y = 2.0 + 0.5 * c;
        for (int i = 0; i < kBrickSide; ++i)
            for (int r = 0; r < 2 * kBrickSide; ++r) {
                if (c == 0)
                    m.Place("brick", V(lo + i, y, lo + 0.5 * r));
                else
                    m.Place("brick", V(lo + 0.5 * r, y, lo + i), Turn::Yaw90);
            }
    }
    stoneTier(3, 3);
    stoneTier(1, 4);
}

// Twin grain silos: two octagonal stone shafts side by side, each with a door and a crown of
// merlons.
void TwinSilos(MapBuilder& m) {
    constexpr int kLevels = 8, kR = 3;
    auto onRing = [](int i, int k) {
        const int a = std::abs(i), b = std::abs(k);
        return (std::max(a, b) == kR && !(a == kR && b == kR)) || (a == kR - 1 && b == kR - 1);
    };
    for (int cx : {-4, 4}) {
        for (int y = 0; y < kLevels; ++y)
            for (int i = -kR; i <= kR; ++i)
                for (int k = -kR; k <= kR; ++k) {
                    if (!onRing(i, k)) continue;
                    if (y < 2 && k == -kR && i == 0) continue;  // door
                    m.Place("stone", V(cx + i - 0.5, y, k - 0.5));
                }
        for (int i = -kR; i <= kR; ++i)
            for (int k = -kR; k <= kR; ++k)
                if (onRing(i, k) && (i + k) % 2 == 0) m.Place("stone", V(cx + i - 0.5, kLevels, k - 0.5));
    }
}

}  // namespace

const std::vector<MapDef>& Pack1() {
    static const std::vector<MapDef> maps = {
        {"tower", "Stone Tower", StoneTower, true},
        {"house", "Brick House", BrickHouse, true},
        {"bridge", "Viaduct", Viaduct, false},
        {"rampart", "Rampart", MixedRampart, false},
        {"pyramid", "Stepped Pyramid", SteppedPyramid, false},
        {"silos", "Twin Silos", TwinSilos, false},
    };
    return maps;
}

ViewPose FrontView(const Box& bounds, double fieldOfViewDegrees) {
    constexpr double kAspect = 16.0 / 9.0, kYaw = 28.0, kMargin = 1.25, kEyeHeight = 1.7;
    constexpr double kDeg = std::numbers::pi / 180.0;
    const double halfV = fieldOfViewDegrees * kDeg / 2.0;
    const double halfH = std::atan(std::tan(halfV) * kAspect);
    const glm::dvec3 centre = (bounds.min + bounds.max) * 0.5;
    // Far enough that the box's enclosing sphere fits the view's height and its width.
    const double radius = 0.5 * glm::length(bounds.max - bounds.min);
    const double d = std::max(radius / std::tan(halfV), radius / std::sin(halfH)) * kMargin;
    // Level (the look component keeps the horizon level at start), turned right towards the map.
    const double y = kYaw * kDeg;
    const glm::dvec3 forward{std::sin(y), 0.0, std::cos(y)};
    ViewPose pose;
    pose.position = centre - forward * d;
    pose.position.y = std::max(centre.y, kEyeHeight);
    pose.rotation = {0.0, kYaw, 0.0};
    return pose;
}

}  // namespace mapgen
