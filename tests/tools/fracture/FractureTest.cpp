/*
 * Checks that breaking a box yields closed convex pieces that together fill it exactly, by testing
 * the geometry itself instead of comparing with recorded results. The parameterised tests run each
 * shape through two stages: the surface of each piece, then volumes, centres of mass and random
 * sample points across all pieces. Both the sampling and the convexity checks rest on signed
 * distances to the face planes, so they depend on normals being unit length and pointing outwards.
 * The remaining tests cover thin panes, repeatability by seed, the single-piece case and refused
 * input. Sampling uses fixed seeds, so a failure can be repeated.
 */
#include "fracture/Fracture.h"

#include <gtest/gtest.h>
#include <glm/exponential.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>

namespace {

using eng::Fracture;
using eng::FracturePiece;
using eng::FractureResult;

// Signed distance of p beyond the plane of triangle t (positive = outside).
double Beyond(const FracturePiece& piece, size_t t, glm::dvec3 p) {
    // Any corner of the triangle would do, since all three lie in its plane. The work is done in
    // double so that the small tolerances are not lost in float rounding.
    const glm::dvec3 a(piece.points[piece.triangles[t].x]);
    return glm::dot(glm::dvec3(piece.normals[t]), p - a);
}

// A convex piece is the intersection of the half-spaces behind its faces, so one plane with the
// point beyond it settles the answer. A positive tolerance grows the piece by that distance and a
// negative one shrinks it, leaving out points close to a face.
bool Contains(const FracturePiece& piece, glm::dvec3 p, double tolerance) {
    for (size_t t = 0; t < piece.triangles.size(); ++t) {
        if (Beyond(piece, t, p) > tolerance) return false;
    }
    return true;
}

// size holds the full edge lengths of a box centred on the origin, so a side of 2 runs from -1 to
// 1.
struct Case {
    const char* name;
    glm::vec3 size;
    int pieces;
    uint32_t seed;
};

// GoogleTest uses this to print the parameter by name in its messages instead of dumping the bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class FractureTiling : public ::testing::TestWithParam<Case> {};

TEST_P(FractureTiling, PiecesAreClosedConvexAndInsideTheBox) {
    const Case& c = GetParam();
    const FractureResult result = Fracture(c.size, c.pieces, c.seed);
    ASSERT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.pieces.size(), static_cast<size_t>(c.pieces));

    const glm::dvec3 half = glm::dvec3(c.size) * 0.5;
    const double scale = std::max({c.size.x, c.size.y, c.size.z});
    // Tolerances grow with the longest side: the plank of length 2 is allowed 2e-5, the small cube
    // of 0.3 only 3e-6.
    const double tolerance = 1e-5 * scale;
    for (size_t i = 0; i < result.pieces.size(); ++i) {
        const FracturePiece& piece = result.pieces[i];
        SCOPED_TRACE("piece " + std::to_string(i));
        // A tetrahedron, with four corners, is the smallest closed solid.
        ASSERT_GE(piece.points.size(), 4u);
        ASSERT_EQ(piece.normals.size(), piece.triangles.size());

        for (size_t a = 0; a < piece.points.size(); ++a) {
            const glm::dvec3 p(piece.points[a]);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_LE(std::abs(p[axis]), half[axis] + tolerance) << "point " << a << " outside the box";
            }
            for (size_t b = 0; b < a; ++b) {
                // The edge check below identifies corners by index, so two copies of one corner
                // would make a closed surface look open.
                EXPECT_GT(glm::distance(p, glm::dvec3(piece.points[b])), 1e-6 * scale) << "duplicate point";
            }
        }

        // Every directed edge once, its reverse once: a closed surface with consistent winding.
        std::map<std::pair<unsigned, unsigned>, int> edges;
        for (const glm::uvec3& t : piece.triangles) {
            // Asserted rather than expected, because the indices are used to read the points
            // further down.
            ASSERT_LT(std::max({t.x, t.y, t.z}), piece.points.size());
            // Neighbours with the same winding run along their shared edge in opposite directions:
            // triangles (0,1,2) and (2,1,3) contribute 1-2 and 2-1. A flipped triangle would count
            // one direction twice and leave the other missing.
            ++edges[{t.x, t.y}];
            ++edges[{t.y, t.z}];
            ++edges[{t.z, t.x}];
        }
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " used twice";
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "open edge";
        }

        for (size_t t = 0; t < piece.triangles.size(); ++t) {
            const glm::dvec3 a(piece.points[piece.triangles[t].x]);
            const glm::dvec3 b(piece.points[piece.triangles[t].y]);
            const glm::dvec3 cc(piece.points[piece.triangles[t].z]);
            const glm::dvec3 n(piece.normals[t]);
            // Beyond returns a true distance only for unit normals, so the tolerances depend on
            // this.
            EXPECT_NEAR(glm::length(n), 1.0, 1e-5);
            // The winding is counter-clockwise seen from outside and agrees with the normal.
            EXPECT_GT(glm::dot(glm::cross(b - a, cc - a), n), 0.0) << "triangle " << t;
            // Convex: no vertex beyond any face plane, and the centroid strictly inside.
            for (const glm::vec3& p : piece.points) EXPECT_LE(Beyond(piece, t, glm::dvec3(p)), tolerance);
            EXPECT_LT(Beyond(piece, t, glm::dvec3(piece.centroid)), 0.0);
        }
    }
}

TEST_P(FractureTiling, PiecesFillTheBoxWithoutOverlap) {
    const Case& c = GetParam();
    const FractureResult result = Fracture(c.size, c.pieces, c.seed);
    ASSERT_TRUE(result.Ok()) << result.error;

    // The first factor is widened to double, which carries the whole product in double.
    const double boxVolume = double(c.size.x) * c.size.y * c.size.z;
    double volume = 0.0, fractions = 0.0;
    glm::dvec3 moment(0.0);
    for (const FracturePiece& piece : result.pieces) {
        EXPECT_GT(piece.volume, 0.0f);
        volume += piece.volume;
        fractions += piece.massFraction;
        moment += double(piece.volume) * glm::dvec3(piece.centroid);
    }
    // The total alone could hide a gap that is balanced by an overlap, which is why the sampling
    // below is needed as well.
    EXPECT_NEAR(volume, boxVolume, 1e-4 * boxVolume);
    EXPECT_NEAR(fractions, 1.0, 1e-4);
    // The pieces' centres of mass, weighted by volume, average to the box centre.
    const double scale = std::max({c.size.x, c.size.y, c.size.z});
    EXPECT_NEAR(glm::length(moment / boxVolume), 0.0, 1e-5 * scale);

    // Random points of the box: each lies in exactly one piece, and each piece's share of the points
    // matches its mass fraction.
    constexpr int kSamples = 20000;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    std::vector<int> hits(result.pieces.size(), 0);
    // Both margins are needed for points on a shared face: such a point is inside both neighbours
    // when they are grown and inside neither when they are shrunk, so rounding there causes no
    // false failure.
    const double eps = 1e-7 * scale;
    for (int s = 0; s < kSamples; ++s) {
        const glm::dvec3 p = glm::dvec3(unit(rng), unit(rng), unit(rng)) * glm::dvec3(c.size);
        int loose = 0, strict = 0, owner = -1;
        for (size_t i = 0; i < result.pieces.size(); ++i) {
            if (Contains(result.pieces[i], p, eps)) {
                ++loose;
                // Near a shared face several pieces may match, and the last one gets the hit.
                // These points are so rare that the shares are hardly affected.
                owner = static_cast<int>(i);
            }
            if (Contains(result.pieces[i], p, -eps)) ++strict;
        }
        // This must come before the hit is counted, since owner is still -1 when no piece matched.
        ASSERT_GE(loose, 1) << "point in no piece: " << p.x << " " << p.y << " " << p.z;
        ASSERT_LE(strict, 1) << "point in two pieces: " << p.x << " " << p.y << " " << p.z;
        ++hits[owner];
    }
    for (size_t i = 0; i < result.pieces.size(); ++i) {
        const double f = result.pieces[i].massFraction;
        // Standard deviation of a share measured with kSamples points. For f = 0.25 it is about
        // 0.0031, so the check allows roughly 0.018 either way.
        const double sigma = std::sqrt(f * (1.0 - f) / kSamples);
        EXPECT_NEAR(double(hits[i]) / kSamples, f, 6.0 * sigma + 1e-4) << "piece " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FractureTiling,
                         ::testing::Values(Case{"cube_4", {1, 1, 1}, 4, 1}, Case{"cube_16", {1, 1, 1}, 16, 2},
                                           Case{"cube_24", {1, 1, 1}, 24, 3},
                                           Case{"plank_7", {2, 0.25f, 0.5f}, 7, 4},
                                           Case{"pane_3", {1, 1, 0.1f}, 3, 5},
                                           Case{"pane_20", {1, 1, 0.1f}, 20, 6},
                                           Case{"rod_30", {3, 0.2f, 0.05f}, 30, 7},
                                           Case{"small_crowded_120", {0.3f, 0.3f, 0.3f}, 120, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The mean of many random points of a piece is its centre of mass.
TEST(Fracture, CentroidIsTheCentreOfMass) {
    // These seeds differ from those of the tiling cases, so other cuts are tested here.
    for (const Case& c : {Case{"cube_4", {1, 1, 1}, 4, 11}, Case{"plank_7", {2, 0.25f, 0.5f}, 7, 12}}) {
        SCOPED_TRACE(c.name);
        const FractureResult result = Fracture(c.size, c.pieces, c.seed);
        ASSERT_TRUE(result.Ok()) << result.error;
        std::mt19937 rng(777);
        std::uniform_real_distribution<double> unit(-0.5, 0.5);
        std::vector<int> hits(result.pieces.size(), 0);
        std::vector<glm::dvec3> sum(result.pieces.size(), glm::dvec3(0.0)), squares = sum;
        for (int s = 0; s < 200000; ++s) {
            const glm::dvec3 p = glm::dvec3(unit(rng), unit(rng), unit(rng)) * glm::dvec3(c.size);
            for (size_t i = 0; i < result.pieces.size(); ++i) {
                if (Contains(result.pieces[i], p, 0.0)) {
                    ++hits[i];
                    sum[i] += p;
                    squares[i] += p * p;
                    // A point on a shared face counts only for the first piece that holds it.
                    break;
                }
            }
        }
        for (size_t i = 0; i < result.pieces.size(); ++i) {
            // Enough hits are needed for the error estimate to mean anything, and none at all
            // would divide by zero below.
            ASSERT_GT(hits[i], 1000) << "piece " << i;
            const glm::dvec3 mean = sum[i] / double(hits[i]);
            // Standard error of the mean on each axis: the variance, taken as the mean square
            // minus the squared mean, divided by the number of hits, then the root.
            const glm::dvec3 error = glm::sqrt((squares[i] / double(hits[i]) - mean * mean) / double(hits[i]));
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(result.pieces[i].centroid[a], mean[a], 6.0 * error[a] + 1e-6) << "piece " << i;
            }
        }
    }
}

// Glass must break into shards that go through the pane, not into layers of it.
TEST(Fracture, ThinPaneBreaksThroughItsThickness) {
    for (int pieces : {3, 8, 20}) {
        for (uint32_t seed = 0; seed < 10; ++seed) {
            const FractureResult result = Fracture({1, 1, 0.1f}, pieces, seed);
            ASSERT_TRUE(result.Ok()) << result.error;
            for (const FracturePiece& piece : result.pieces) {
                // The starting values lie on the wrong side of the pane, which spans only -0.05 to
                // 0.05, so the first point replaces both.
                float lo = 1.0f, hi = -1.0f;
                for (const glm::vec3& p : piece.points) {
                    lo = std::min(lo, p.z);
                    hi = std::max(hi, p.z);
                }
                // Touching both faces of the pane is what rules out a piece that is merely a layer
                // of it.
                EXPECT_NEAR(lo, -0.05f, 1e-6f) << pieces << " pieces, seed " << seed;
                EXPECT_NEAR(hi, 0.05f, 1e-6f) << pieces << " pieces, seed " << seed;
            }
        }
    }
}

// Compares floats exactly and in order, as repeatability demands: the same pieces in another order
// count as different.
bool SamePieces(const FractureResult& a, const FractureResult& b) {
    if (a.pieces.size() != b.pieces.size()) return false;
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        const FracturePiece &p = a.pieces[i], &q = b.pieces[i];
        if (p.points != q.points || p.triangles != q.triangles || p.volume != q.volume) return false;
    }
    return true;
}

TEST(Fracture, SameSeedGivesTheSamePiecesAndOtherSeedsDiffer) {
    const FractureResult first = Fracture({1, 0.5f, 0.5f}, 8, 42);
    const FractureResult again = Fracture({1, 0.5f, 0.5f}, 8, 42);
    // A neighbouring seed must already be enough to change the pieces.
    const FractureResult other = Fracture({1, 0.5f, 0.5f}, 8, 43);
    ASSERT_TRUE(first.Ok() && again.Ok() && other.Ok());
    EXPECT_TRUE(SamePieces(first, again));
    EXPECT_FALSE(SamePieces(first, other));
}

TEST(Fracture, OnePieceIsTheWholeBox) {
    const FractureResult result = Fracture({2, 0.5f, 1}, 1, 7);
    ASSERT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.pieces.size(), 1u);
    const FracturePiece& piece = result.pieces[0];
    // An uncut box has 8 corners and 6 faces of two triangles each, hence 12 triangles; its volume
    // is 2 * 0.5 * 1 = 1.
    EXPECT_EQ(piece.points.size(), 8u);
    EXPECT_EQ(piece.triangles.size(), 12u);
    EXPECT_NEAR(piece.volume, 1.0f, 1e-6f);
    EXPECT_NEAR(piece.massFraction, 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(piece.centroid), 0.0f, 1e-6f);
    for (const glm::vec3& p : piece.points) {
        EXPECT_FLOAT_EQ(std::abs(p.x), 1.0f);
        EXPECT_FLOAT_EQ(std::abs(p.y), 0.25f);
        EXPECT_FLOAT_EQ(std::abs(p.z), 0.5f);
    }
}

TEST(Fracture, RefusesBadInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first row varies the size (zero, negative, NaN, infinite) and the second the piece count
    // (zero, negative, one over the limit). Each entry has just one bad value, so no other can be
    // the reason for the refusal.
    const struct {
        glm::vec3 size;
        int pieces;
    } cases[] = {
        {{0, 1, 1}, 4},  {{1, -1, 1}, 4}, {{1, 1, nan}, 4}, {{inf, 1, 1}, 4},
        {{1, 1, 1}, 0},  {{1, 1, 1}, -3}, {{1, 1, 1}, eng::kMaxFracturePieces + 1},
    };
    for (const auto& c : cases) {
        const FractureResult result = Fracture(c.size, c.pieces, 1);
        EXPECT_FALSE(result.Ok()) << c.size.x << " " << c.size.y << " " << c.size.z << " x" << c.pieces;
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.pieces.empty());
    }
}

} // namespace
