#include "fracture/Fracture.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <utility>

namespace eng {
namespace {

using glm::dvec3;

// A convex polyhedron as shared vertices and faces; each face lists vertex indices counter-clockwise
// seen from outside. Clipping keeps shared vertices shared, so neighbouring faces never disagree.
struct Cell {
    std::vector<dvec3> verts;
    std::vector<std::vector<int>> faces;
};

Cell MakeBox(dvec3 lo, dvec3 hi) {
    Cell c;
    for (int i = 0; i < 8; ++i) {
        c.verts.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    c.faces = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    return c;
}

// Keeps the part of the cell with dot(n, x) <= d (n unit length). Vertices within eps of the plane count
// as lying on it, so a plane that grazes a vertex or an edge adds no sliver. Returns false when nothing
// of the cell is left.
bool Clip(Cell& cell, dvec3 n, double d, double eps) {
    const size_t count = cell.verts.size();
    std::vector<double> dist(count);
    std::vector<int> side(count);
    bool anyIn = false, anyOut = false;
    for (size_t i = 0; i < count; ++i) {
        dist[i] = glm::dot(n, cell.verts[i]) - d;
        side[i] = dist[i] > eps ? 1 : (dist[i] < -eps ? -1 : 0);
        anyIn = anyIn || side[i] < 0;
        anyOut = anyOut || side[i] > 0;
    }
    if (!anyOut) return true;
    if (!anyIn) {
        cell = {};
        return false;
    }

    Cell out;
    std::vector<int> remap(count, -1);
    std::vector<int> onPlane; // indices in `out` of the cut's outline
    for (size_t i = 0; i < count; ++i) {
        if (side[i] <= 0) {
            remap[i] = static_cast<int>(out.verts.size());
            out.verts.push_back(cell.verts[i]);
            if (side[i] == 0) onPlane.push_back(remap[i]);
        }
    }
    std::map<std::pair<int, int>, int> crossings;
    auto crossing = [&](int a, int b) {
        const auto key = std::minmax(a, b);
        if (auto it = crossings.find(key); it != crossings.end()) return it->second;
        // Always interpolate from the inner end, so both faces of the edge get the same point.
        const int in = side[a] < 0 ? a : b;
        const int outer = in == a ? b : a;
        const double t = dist[in] / (dist[in] - dist[outer]);
        const int index = static_cast<int>(out.verts.size());
        out.verts.push_back(cell.verts[in] + (cell.verts[outer] - cell.verts[in]) * t);
        onPlane.push_back(index);
        crossings.emplace(key, index);
        return index;
    };

    for (const auto& face : cell.faces) {
        std::vector<int> kept;
        for (size_t k = 0; k < face.size(); ++k) {
            const int a = face[k];
            const int b = face[(k + 1) % face.size()];
            if (side[a] <= 0) kept.push_back(remap[a]);
            if (side[a] * side[b] < 0) kept.push_back(crossing(a, b));
        }
        if (kept.size() >= 3) out.faces.push_back(std::move(kept));
    }

    // The cut face: its outline is convex, so ordering the points by angle about their mean closes it.
    // Its outward normal is n; the basis (u, w, n) is right-handed, so increasing angle is counter-clockwise
    // seen from outside.
    if (onPlane.size() >= 3) {
        dvec3 mean(0.0);
        for (int i : onPlane) mean += out.verts[i];
        mean /= static_cast<double>(onPlane.size());
        const dvec3 reference = std::abs(n.x) < 0.9 ? dvec3(1, 0, 0) : dvec3(0, 1, 0);
        const dvec3 u = glm::normalize(glm::cross(reference, n));
        const dvec3 w = glm::cross(n, u);
        std::vector<std::pair<double, int>> byAngle;
        for (int i : onPlane) {
            const dvec3 r = out.verts[i] - mean;
            byAngle.emplace_back(std::atan2(glm::dot(r, w), glm::dot(r, u)), i);
        }
        std::sort(byAngle.begin(), byAngle.end());
        std::vector<int> cap;
        for (const auto& [angle, i] : byAngle) cap.push_back(i);
        out.faces.push_back(std::move(cap));
    }
    cell = std::move(out);
    return true;
}

dvec3 Newell(const std::vector<dvec3>& verts, const std::vector<int>& face) {
    dvec3 sum(0.0);
    for (size_t k = 0; k < face.size(); ++k) {
        const dvec3& a = verts[face[k]];
        const dvec3& b = verts[face[(k + 1) % face.size()]];
        sum += dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return sum;
}

// Merges vertices closer than weld, drops vertices that are no corner of the hull (they sit on a
// straight run of every face outline they belong to) and faces that collapse, then turns the cell into
// a triangulated piece with volume and centroid. A vertex is dropped from all of its faces or from none,
// so the surface stays closed.
FracturePiece Finish(const Cell& cell, double weld, double boxVolume) {
    const size_t count = cell.verts.size();
    std::vector<int> rep(count);
    std::iota(rep.begin(), rep.end(), 0);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (rep[j] == static_cast<int>(j) && glm::distance(cell.verts[i], cell.verts[j]) < weld) {
                rep[i] = static_cast<int>(j);
                break;
            }
        }
    }

    auto compact = [](std::vector<int>& f) {
        f.erase(std::unique(f.begin(), f.end()), f.end());
        while (f.size() > 1 && f.front() == f.back()) f.pop_back();
    };
    std::vector<std::vector<int>> faces;
    for (const auto& face : cell.faces) {
        std::vector<int> f;
        for (int i : face) f.push_back(rep[i]);
        compact(f);
        if (f.size() >= 3) faces.push_back(std::move(f));
    }

    std::vector<bool> corner(count, false);
    for (const auto& f : faces) {
        for (size_t k = 0; k < f.size(); ++k) {
            const dvec3& prev = cell.verts[f[(k + f.size() - 1) % f.size()]];
            const dvec3& cur = cell.verts[f[k]];
            const dvec3& next = cell.verts[f[(k + 1) % f.size()]];
            const dvec3 chord = next - prev;
            const double length = glm::length(chord);
            if (length <= weld || glm::length(glm::cross(chord, cur - prev)) > weld * length) corner[f[k]] = true;
        }
    }
    for (auto& f : faces) {
        f.erase(std::remove_if(f.begin(), f.end(), [&](int i) { return !corner[i]; }), f.end());
    }
    faces.erase(std::remove_if(faces.begin(), faces.end(), [](const auto& f) { return f.size() < 3; }), faces.end());

    std::vector<int> newIndex(count, -1);
    std::vector<dvec3> points;
    for (auto& face : faces) {
        for (int& i : face) {
            if (newIndex[i] < 0) {
                newIndex[i] = static_cast<int>(points.size());
                points.push_back(cell.verts[i]);
            }
            i = newIndex[i];
        }
    }

    FracturePiece piece;
    if (points.size() < 4) return piece;
    dvec3 mean(0.0);
    for (const dvec3& p : points) mean += p;
    mean /= static_cast<double>(std::max<size_t>(points.size(), 1));
    double volume = 0.0;
    dvec3 moment(0.0);
    for (const auto& face : faces) {
        const dvec3 area = Newell(points, face);
        if (glm::length(area) <= weld * weld) continue; // no area, no direction; Closed() reports the gap
        const dvec3 normal = glm::normalize(area);
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            const dvec3 &a = points[face[0]], &b = points[face[k]], &c = points[face[k + 1]];
            piece.triangles.push_back(glm::uvec3(face[0], face[k], face[k + 1]));
            piece.normals.push_back(glm::vec3(normal));
            // Signed volume of the tetrahedron (mean, a, b, c); positive for an outward triangle.
            const double v = glm::dot(a - mean, glm::cross(b - mean, c - mean)) / 6.0;
            volume += v;
            moment += v * (mean + a + b + c) * 0.25;
        }
    }
    const dvec3 centroid = volume > 0.0 ? moment / volume : mean;
    for (const dvec3& p : points) piece.points.push_back(glm::vec3(p));
    piece.centroid = glm::vec3(centroid);
    piece.volume = static_cast<float>(volume);
    piece.massFraction = static_cast<float>(volume / boxVolume);
    return piece;
}

// Uniform in [0, 1) from 53 random bits; written out rather than std::uniform_real_distribution, whose
// results differ between standard libraries.
double Uniform(std::mt19937& rng) {
    const uint64_t a = rng() >> 5, b = rng() >> 6;
    return static_cast<double>(a * 67108864u + b) / 9007199254740992.0;
}

// Seed points inside the box. An axis much thinner than the typical piece holds every seed on its mid
// plane, so a thin pane or plank breaks into shards through its full thickness rather than in layers.
// Seeds keep a minimum spacing (relaxed when the box is crowded) so that no piece is a sliver.
std::vector<dvec3> Seeds(dvec3 size, int count, uint32_t seed) {
    std::array<bool, 3> active{true, true, true};
    double spacing = 0.0;
    for (;;) {
        int dims = 0;
        double product = 1.0;
        int thinnest = -1;
        for (int a = 0; a < 3; ++a) {
            if (!active[a]) continue;
            ++dims;
            product *= size[a];
            if (thinnest < 0 || size[a] < size[thinnest]) thinnest = a;
        }
        spacing = std::pow(product / count, 1.0 / dims);
        if (dims > 1 && size[thinnest] < spacing) {
            active[thinnest] = false;
            continue;
        }
        break;
    }

    std::mt19937 rng(seed);
    double minDistance = 0.5 * spacing;
    std::vector<dvec3> seeds;
    int failures = 0;
    while (static_cast<int>(seeds.size()) < count) {
        dvec3 p(0.0);
        for (int a = 0; a < 3; ++a) {
            p[a] = active[a] ? (Uniform(rng) - 0.5) * size[a] : 0.0;
        }
        const bool crowded = std::any_of(seeds.begin(), seeds.end(), [&](const dvec3& q) {
            return glm::distance(p, q) < minDistance;
        });
        if (!crowded) {
            seeds.push_back(p);
            failures = 0;
        } else if (++failures >= 200) {
            minDistance *= 0.9;
            failures = 0;
        }
    }
    return seeds;
}

// True when every directed edge occurs once and its reverse once: a closed, consistently wound surface.
bool Closed(const FracturePiece& piece) {
    std::map<std::pair<unsigned, unsigned>, int> edges;
    for (const glm::uvec3& t : piece.triangles) {
        for (auto edge : {std::pair{t.x, t.y}, std::pair{t.y, t.z}, std::pair{t.z, t.x}}) {
            if (++edges[edge] > 1) return false;
        }
    }
    for (const auto& [edge, uses] : edges) {
        if (!edges.count({edge.second, edge.first})) return false;
    }
    return true;
}

// The Voronoi cells of the seeds, or an empty list when a cell fails its checks.
std::vector<FracturePiece> Cells(dvec3 size, const std::vector<dvec3>& seeds) {
    const double scale = std::max({size.x, size.y, size.z});
    // A bisector closer than eps to a vertex passes through it; weld is below eps, so only points that
    // the clipping made nearly equal are merged.
    const double eps = 1e-6 * scale;
    const double weld = 1e-7 * scale;
    const double boxVolume = size.x * size.y * size.z;
    const int count = static_cast<int>(seeds.size());

    std::vector<FracturePiece> pieces;
    double volume = 0.0;
    for (int i = 0; i < count; ++i) {
        Cell cell = MakeBox(-size * 0.5, size * 0.5);
        // Nearest seeds first: they cut the most, and once a seed is farther than twice the cell's
        // radius about its own seed, no later bisector can reach the cell.
        std::vector<std::pair<double, int>> order;
        for (int j = 0; j < count; ++j) {
            if (j != i) order.emplace_back(glm::distance(seeds[i], seeds[j]), j);
        }
        std::sort(order.begin(), order.end());
        for (const auto& [distance, j] : order) {
            double radius = 0.0;
            for (const dvec3& v : cell.verts) radius = std::max(radius, glm::distance(v, seeds[i]));
            if (distance > 2.0 * radius + eps) break;
            const dvec3 n = (seeds[j] - seeds[i]) / distance;
            if (!Clip(cell, n, glm::dot(n, (seeds[i] + seeds[j]) * 0.5), eps)) return {};
        }
        FracturePiece piece = Finish(cell, weld, boxVolume);
        // A seed lies inside its own cell, so every piece has a body.
        if (piece.points.size() < 4 || !(piece.volume > 0.0f) || !Closed(piece)) return {};
        volume += piece.volume;
        pieces.push_back(std::move(piece));
    }
    if (std::abs(volume - boxVolume) > 1e-6 * boxVolume) return {};
    return pieces;
}

} // namespace

FractureResult Fracture(glm::vec3 boxSize, int pieceCount, uint32_t seed) {
    FractureResult result;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(boxSize[a]) || boxSize[a] <= 0.0f) {
            result.error = "box size must be positive and finite on every axis";
            return result;
        }
    }
    if (pieceCount < 1 || pieceCount > kMaxFracturePieces) {
        result.error = "piece count must be between 1 and " + std::to_string(kMaxFracturePieces) + ", got " +
                       std::to_string(pieceCount);
        return result;
    }

    // Seed points in near-degenerate positions (four almost on one sphere) can leave a cell with a face
    // too small to resolve; such a fracture fails its checks and is redone from the next seed sequence,
    // which keeps the result deterministic.
    const dvec3 size(boxSize);
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const uint32_t attemptSeed = seed + static_cast<uint32_t>(attempt) * 0x9E3779B9u;
        result.pieces = Cells(size, Seeds(size, pieceCount, attemptSeed));
        if (!result.pieces.empty()) return result;
    }
    result.error = "no valid fracture after " + std::to_string(kAttempts) + " seed sequences";
    return result;
}

} // namespace eng
