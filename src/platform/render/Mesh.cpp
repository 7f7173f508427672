/*
 * Builds triangle meshes: four shared basic shapes, solids from given triangles, and convex hulls
 * of point sets. Each builder first fills vertices and indices with outward winding, then runs
 * ComputeEdges and ComputeBounds before handing the mesh out as const. ComputeEdges rewrites both
 * arrays, replacing the vertices with corners that carry distances to the outline of their flat
 * face. The two builders that take caller data report bad input through a null pointer and an
 * error text.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <unordered_map>

namespace eng {

namespace {
std::atomic<std::uint64_t> g_nextMeshId{1};

// Adds a flat triangle; the winding is taken as given.
void AddFlat(Mesh& m, Vec3 a, Vec3 b, Vec3 c) {
    // The cross product of a zero-area triangle has no direction to normalise, so FromTriangles
    // drops such triangles before it calls this.
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n});
    m.vertices.push_back({b, n});
    m.vertices.push_back({c, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// Four corners listed counter-clockwise when seen from outside (along -normal).
void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // The corners must run round the outline in order, because the quad is split along the
    // diagonal from a to c.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, n});
    // cross(b-a, c-a) must point along n for counter-clockwise corners.
    if (glm::dot(glm::cross(b - a, c - a), n) >= 0.0f)
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

std::shared_ptr<Mesh> MakeBox() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            Vec3 n(0.0f);
            n[axis] = static_cast<float>(sign);
            // The other two axes are taken in cyclic order, so u cross v points along +axis: for
            // axis 0 they are y and z, and y cross z is x. The corners therefore suit sign +1, and
            // AddQuad flips the winding for sign -1.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float su, float sv) {
                Vec3 p(0.0f);
                p[axis] = h * static_cast<float>(sign);
                p[u] = h * su;
                p[v] = h * sv;
                return p;
            };
            AddQuad(*m, corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), n);
        }
    }
    m->ComputeEdges();
    m->ComputeBounds();
    return m;
}

std::shared_ptr<Mesh> MakeSphere(int rings, int segments) {
    auto m = std::make_shared<Mesh>();
    const float r = 0.5f;
    for (int i = 0; i <= rings; ++i) {
        const float phi = glm::pi<float>() * static_cast<float>(i) / static_cast<float>(rings);
        // The loop runs to segments inclusive, so the first and last columns lie at the same place
        // on the seam. That makes segments + 1 vertices a ring, which is the stride used for
        // indexing below.
        for (int j = 0; j <= segments; ++j) {
            const float th = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(segments);
            const Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m->vertices.push_back({n * r, n});
        }
    }
    const int stride = segments + 1;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const auto a = static_cast<std::uint32_t>(i * stride + j), b = a + 1;
            const auto c = static_cast<std::uint32_t>(a + stride), d = c + 1;
            // Outward winding: cross(b-a, c-a) points away from the centre.
            const auto tri = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
                const Vec3 px = m->vertices[x].position, py = m->vertices[y].position, pz = m->vertices[z].position;
                const Vec3 cr = glm::cross(py - px, pz - px);
                // On the first ring a and b are both the pole itself, so tri(a, b, d) has no area
                // and is left out.
                if (glm::length(cr) < 1e-9f) return;  // pole slivers
                // The sphere is centred on the origin, so the sum of the three corners points
                // outward and can stand in for the face normal in this test.
                if (glm::dot(cr, px + py + pz) >= 0.0f)
                    m->indices.insert(m->indices.end(), {x, y, z});
                else
                    m->indices.insert(m->indices.end(), {x, z, y});
            };
            tri(a, b, d);
            tri(a, d, c);
        }
    }
    m->ComputeEdges();
    m->ComputeBounds();
    return m;
}

std::shared_ptr<Mesh> MakePlane() {
    auto m = std::make_shared<Mesh>();
    const float h = 5.0f;
    // None of the four rim edges has a neighbouring triangle and the diagonal is flat, so
    // ComputeEdges finds no line to draw here.
    AddQuad(*m, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    m->ComputeEdges();
    m->ComputeBounds();
    return m;
}

std::shared_ptr<Mesh> MakeCylinder(int segments) {
    auto m = std::make_shared<Mesh>();
    // h is half the height: y runs from -1 to 1.
    const float r = 0.5f, h = 1.0f;
    for (int j = 0; j < segments; ++j) {
        const float t0 = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(segments);
        const float t1 = glm::two_pi<float>() * static_cast<float>(j + 1) / static_cast<float>(segments);
        const Vec3 n0(std::cos(t0), 0, std::sin(t0)), n1(std::cos(t1), 0, std::sin(t1));
        // Side: smooth normals.
        const auto base = static_cast<std::uint32_t>(m->vertices.size());
        // The side has radial normals shared in value by adjacent strips, while the caps get their
        // own flat corners below. With 24 segments the strips meet at 15 degrees, too shallow for
        // a drawn edge; the rims meet the caps at 90 degrees and are drawn.
        m->vertices.push_back({n0 * r + Vec3(0, -h, 0), n0});
        m->vertices.push_back({n1 * r + Vec3(0, -h, 0), n1});
        m->vertices.push_back({n1 * r + Vec3(0, h, 0), n1});
        m->vertices.push_back({n0 * r + Vec3(0, h, 0), n0});
        const Vec3 a = m->vertices[base].position, b = m->vertices[base + 1].position, c = m->vertices[base + 2].position;
        if (glm::dot(glm::cross(b - a, c - a), n0 + n1) >= 0.0f)
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        // Caps.
        for (float s : {-1.0f, 1.0f}) {
            const Vec3 c0(0, s * h, 0), p0 = n0 * r + c0, p1 = n1 * r + c0;
            if (glm::dot(glm::cross(p0 - c0, p1 - c0), Vec3(0, s, 0)) >= 0.0f)
                AddFlat(*m, c0, p0, p1);
            else
                AddFlat(*m, c0, p1, p0);
        }
    }
    m->ComputeEdges();
    m->ComputeBounds();
    return m;
}
}  // namespace

// The atomic increment gives meshes built on different threads different ids. Counting starts at
// 1, so 0 is not handed out here.
Mesh::Mesh() : m_id(g_nextMeshId++) {}

// Needs indices that are in range and positions that are final, since the distances are worked out
// from them. It separates all corners, finds the neighbour over each edge, gathers the outline of
// each triangle's flat face, stores the distances and then merges equal corners again.
void Mesh::ComputeEdges() {
    const std::size_t tris = indices.size() / 3;
    if (tris == 0) return;
    std::vector<MeshVertex> out;
    out.reserve(tris * 3);
    std::vector<Vec3> faceNormal(tris);
    for (std::size_t t = 0; t < tris; ++t) {
        for (int k = 0; k < 3; ++k) out.push_back(vertices[indices[t * 3 + static_cast<std::size_t>(k)]]);
        const Vec3 a = out[t * 3].position, b = out[t * 3 + 1].position, c = out[t * 3 + 2].position;
        const Vec3 cr = glm::cross(b - a, c - a);
        const float len = glm::length(cr);
        // A triangle with almost no area gets a zero normal, which avoids dividing by zero.
        faceNormal[t] = len > 1e-20f ? cr / len : Vec3(0.0f);
    }
    vertices = std::move(out);
    // From here until the merge at the end, corner k of triangle t is vertex t * 3 + k. The steps
    // below rely on this and do not read indices.
    for (std::size_t i = 0; i < vertices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);

    // Triangles meeting on each edge, found by their corners' quantised positions.
    auto quant = [](Vec3 p) {
        // Positions are rounded to steps of 0.00001, so 0.5 and 0.500001 both become 50000.
        // Matching by place, not by index, lets triangles meet even where their corners have
        // different normals, as at a cylinder's rim.
        const auto q = [](float f) { return static_cast<std::int64_t>(std::llround(static_cast<double>(f) * 1.0e5)); };
        return std::array<std::int64_t, 3>{q(p.x), q(p.y), q(p.z)};
    };
    using Key = std::array<std::int64_t, 6>;
    // The standard library has no hash for std::array. Multiplying after each xor makes the result
    // depend on the order of the six numbers.
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 1469598103934665603ull;
            for (std::int64_t v : k) h = (h ^ static_cast<std::size_t>(v)) * 1099511628211ull;
            return h;
        }
    };
    auto edgeKey = [&](Vec3 a, Vec3 b) {
        // The smaller end goes first, so an edge has the same key in both directions. Two
        // neighbours with matching winding walk their shared edge in opposite directions.
        auto qa = quant(a), qb = quant(b);
        if (qb < qa) std::swap(qa, qb);
        return Key{qa[0], qa[1], qa[2], qb[0], qb[1], qb[2]};
    };
    // Edge k of a triangle runs from corner k to corner k+1.
    std::unordered_map<Key, std::vector<std::size_t>, KeyHash> byEdge;
    for (std::size_t t = 0; t < tris; ++t)
        for (int k = 0; k < 3; ++k)
            byEdge[edgeKey(vertices[t * 3 + static_cast<std::size_t>(k)].position,
                           vertices[t * 3 + static_cast<std::size_t>((k + 1) % 3)].position)]
                .push_back(t * 3 + static_cast<std::size_t>(k));
    constexpr float kCrease = 0.82f;    // cos 35°: sharper than this is an edge
    // About 1.8 degrees. Triangles that differ by less count as one flat face.
    constexpr float kCoplanar = 0.9995f;
    std::vector<std::int64_t> across(tris * 3, -1);  // neighbouring triangle over each edge
    std::vector<bool> drawn(tris * 3, false);
    for (std::size_t e = 0; e < tris * 3; ++e) {
        const std::size_t t = e / 3;
        const int k = static_cast<int>(e % 3);
        const auto& list = byEdge[edgeKey(vertices[t * 3 + static_cast<std::size_t>(k)].position,
                                          vertices[t * 3 + static_cast<std::size_t>((k + 1) % 3)].position)];
        // The list also holds this triangle's own entry, which is skipped. If three or more
        // triangles share the edge, the first other one in the list is taken as the neighbour.
        for (std::size_t other : list)
            if (other / 3 != t) {
                across[e] = static_cast<std::int64_t>(other / 3);
                break;
            }
        // An open border is no edge of a solid (the ground plane's rim); a fold sharper than kCrease is.
        drawn[e] = across[e] >= 0 && glm::dot(faceNormal[t], faceNormal[static_cast<std::size_t>(across[e])]) < kCrease;
    }

    // An outline edge as a line: a point on it, the unit direction in the face's plane that leads
    // into the face, and the distance from the current triangle's centre, used to choose the
    // nearest.
    struct Line {
        Vec3 a, inward;
        float rank;
    };
    std::vector<std::size_t> group, stack;
    std::vector<Line> lines;
    // Holds the last starting triangle whose search reached this one. Stamping with t avoids
    // clearing the array for every search.
    std::vector<std::int64_t> seen(tris, -1);
    for (std::size_t t = 0; t < tris; ++t) {
        // The flat face this triangle belongs to: coplanar neighbours over undrawn edges.
        group.clear();
        stack.assign(1, t);
        seen[t] = static_cast<std::int64_t>(t);
        while (!stack.empty()) {
            const std::size_t g = stack.back();
            stack.pop_back();
            group.push_back(g);
            for (int k = 0; k < 3; ++k) {
                const std::int64_t n = across[g * 3 + static_cast<std::size_t>(k)];
                if (n < 0 || drawn[g * 3 + static_cast<std::size_t>(k)] || seen[static_cast<std::size_t>(n)] == static_cast<std::int64_t>(t)) continue;
                // The comparison is with the starting triangle, not with g. On a gently curved
                // surface small bends would otherwise add up and the group could creep far round
                // it.
                if (glm::dot(faceNormal[t], faceNormal[static_cast<std::size_t>(n)]) < kCoplanar) continue;
                seen[static_cast<std::size_t>(n)] = static_cast<std::int64_t>(t);
                stack.push_back(static_cast<std::size_t>(n));
            }
        }
        const Vec3 centre = (vertices[t * 3].position + vertices[t * 3 + 1].position + vertices[t * 3 + 2].position) / 3.0f;
        lines.clear();
        for (std::size_t g : group)
            for (int k = 0; k < 3; ++k) {
                // Seams inside the face and open borders are not marked as drawn, so they give no
                // line.
                if (!drawn[g * 3 + static_cast<std::size_t>(k)]) continue;
                const Vec3 a = vertices[g * 3 + static_cast<std::size_t>(k)].position;
                const Vec3 b = vertices[g * 3 + static_cast<std::size_t>((k + 1) % 3)].position;
                const Vec3 c = vertices[g * 3 + static_cast<std::size_t>((k + 2) % 3)].position;
                const Vec3 dir = b - a;
                const float len2 = glm::dot(dir, dir);
                // An edge without length has no direction, and len2 is a divisor below.
                if (len2 < 1e-20f) continue;
                Vec3 inward = glm::cross(faceNormal[g], dir);
                inward = glm::normalize(inward);
                // The third corner shows which side is inside, so the distances come out positive
                // within the triangle.
                if (glm::dot(c - a, inward) < 0.0f) inward = -inward;
                // Clamping measures to the edge itself and not to its endless line, so a short
                // edge far away does not rank as near just because its extension passes close by.
                const float s = std::clamp(glm::dot(centre - a, dir) / len2, 0.0f, 1.0f);
                lines.push_back({a, inward, glm::length(centre - (a + dir * s))});
            }
        // The four nearest lines, then in a fixed order (by the line itself), so triangles of one face
        // give a shared corner the same values and can share it again.
        std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) { return x.rank < y.rank; });
        // MeshVertex has room for four distances. A cylinder cap has 24 rim edges, so each of its
        // triangles keeps the four nearest to its own centre.
        if (lines.size() > 4) lines.resize(4);
        std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) {
            // The dot product is the line's offset along its inward direction. It does not depend
            // on which point of the line a is, so the key describes the line and not the edge it
            // came from.
            const auto kx = std::array<float, 4>{x.inward.x, x.inward.y, x.inward.z, glm::dot(x.a, x.inward)};
            const auto ky = std::array<float, 4>{y.inward.x, y.inward.y, y.inward.z, glm::dot(y.a, y.inward)};
            return kx < ky;
        });
        for (int k = 0; k < 3; ++k) {
            MeshVertex& v = vertices[t * 3 + static_cast<std::size_t>(k)];
            // Unused slots keep the large distance, so a triangle with no drawn edge around it
            // shows no line.
            v.edge = Vec4(kNoEdge);
            // Distance to a line in the plane varies linearly, so interpolating the corner values
            // gives the right distance inside the triangle. On a unit box face a corner gets 0 for
            // the two edges it touches and 1 for the two opposite.
            for (std::size_t l = 0; l < lines.size(); ++l)
                v.edge[static_cast<int>(l)] = glm::dot(v.position - lines[l].a, lines[l].inward);
        }
    }

    // Share corners that came out identical (a flat face's triangles), so the GPU shades no more
    // vertices than before.
    std::map<std::array<float, 10>, std::uint32_t> shared;
    std::vector<MeshVertex> welded;
    welded.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        const std::array<float, 10> key{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                                        v.normal.z,   v.edge.x,     v.edge.y,     v.edge.z,   v.edge.w};
        // The index offered is the place the vertex will take if it is new, so push_back must
        // follow before the next emplace. The key compares exact floats, and a unit box goes from
        // 36 separate corners back to 24.
        auto [it, fresh] = shared.emplace(key, static_cast<std::uint32_t>(welded.size()));
        if (fresh) welded.push_back(v);
        indices[i] = it->second;
    }
    vertices = std::move(welded);
}

void Mesh::ComputeBounds() {
    // An empty mesh has no first vertex to start from, so it gets zero bounds.
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0.0f);
        m_radius = 0.0f;
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (const MeshVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
    // The radius needs a second pass because the centre is known only once the bounds are
    // complete. For the unit box it is the square root of 0.75, about 0.866.
    const Vec3 c = boundsCenter();
    m_radius = 0.0f;
    for (const MeshVertex& v : vertices) m_radius = std::max(m_radius, glm::length(v.position - c));
}

MeshPtr Mesh::Box() {
    // Built on the first call and kept until the program ends. The language makes this
    // initialisation happen once even if several threads arrive together.
    static const MeshPtr m = MakeBox();
    return m;
}
MeshPtr Mesh::Sphere() {
    static const MeshPtr m = MakeSphere(16, 24);
    return m;
}
MeshPtr Mesh::Plane() {
    static const MeshPtr m = MakePlane();
    return m;
}
MeshPtr Mesh::Cylinder() {
    static const MeshPtr m = MakeCylinder(24);
    return m;
}

MeshPtr Mesh::FromTriangles(const std::vector<Vec3>& points, const std::vector<int>& triangles, std::string& error) {
    if (triangles.empty() || triangles.size() % 3 != 0) {
        error = "a piece needs triangles given as whole index triples (got " + std::to_string(triangles.size()) + " indices)";
        return nullptr;
    }
    for (const Vec3& p : points)
        if (!IsFinite(p)) {
            error = "a piece has a non-finite point";
            return nullptr;
        }
    // The average of all points lies within a convex piece, which is what lets it decide the
    // facing of each triangle. For a shape with hollows that test could turn a triangle the wrong
    // way. The divisor is at least 1, so an empty point list reaches the index check below, which
    // rejects it.
    Vec3 centre(0.0f);
    for (const Vec3& p : points) centre += p;
    centre /= static_cast<float>(std::max<std::size_t>(points.size(), 1));
    auto m = std::make_shared<Mesh>();
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        std::array<Vec3, 3> v;
        for (int k = 0; k < 3; ++k) {
            const int i = triangles[t + static_cast<std::size_t>(k)];
            if (i < 0 || static_cast<std::size_t>(i) >= points.size()) {
                error = "triangle " + std::to_string(t / 3) + " names point " + std::to_string(i) + " of " +
                        std::to_string(points.size());
                return nullptr;
            }
            v[static_cast<std::size_t>(k)] = points[static_cast<std::size_t>(i)];
        }
        // The length of cr is twice the triangle's area, and its direction follows the input
        // winding.
        const Vec3 cr = glm::cross(v[1] - v[0], v[2] - v[0]);
        if (glm::length(cr) < 1e-12f) continue;  // zero-area triangles add nothing
        if (glm::dot(cr, (v[0] + v[1] + v[2]) / 3.0f - centre) >= 0.0f)
            AddFlat(*m, v[0], v[1], v[2]);
        else
            AddFlat(*m, v[0], v[2], v[1]);
    }
    // Reached when every triangle was skipped above; the caller gets an error and not an empty
    // mesh.
    if (m->indices.empty()) {
        error = "every triangle of the piece has zero area";
        return nullptr;
    }
    m->ComputeEdges();
    m->ComputeBounds();
    return m;
}

MeshPtr Mesh::ConvexHull(const std::vector<Vec3>& input, std::string& error) {
    // Incremental hull: start from a tetrahedron, add each point outside the current hull by replacing
    // the faces it sees with a fan to the horizon. Fine for the few dozen points of a debris piece.
    std::vector<Vec3> pts;
    for (const Vec3& p : input) {
        if (!IsFinite(p)) {
            error = "hull point is not finite";
            return nullptr;
        }
        // A point closer than 0.000001 to one already kept is dropped, so the first of a cluster
        // stays. Coincident points would give faces without area.
        bool dup = false;
        for (const Vec3& q : pts)
            if (glm::length(p - q) < 1e-6f) dup = true;
        if (!dup) pts.push_back(p);
    }
    if (pts.size() < 4) {
        error = "a hull needs at least four distinct points";
        return nullptr;
    }
    Vec3 lo = pts[0], hi = pts[0];
    for (const Vec3& p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The tolerance grows with the size of the cloud: a diagonal of 2 gives 0.00002. The floor
    // keeps it at 0.00000001 or more for tiny inputs.
    const float eps = 1e-5f * std::max(glm::length(hi - lo), 1e-3f);

    // Initial tetrahedron from extreme points.
    std::size_t i0 = 0, i1 = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].x < pts[i0].x) i0 = i;
        if (pts[i].x > pts[i1].x) i1 = i;
    }
    // When all points share the same x, both indices are still 0, and any other point will do as
    // the second.
    if (i0 == i1) i1 = (i0 + 1) % pts.size();
    std::size_t i2 = i0;
    float best = 0.0f;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // This length is the base i0-i1 times the point's distance from that line, so the largest
        // value marks the farthest point. If all points are on the line, i2 can stay at i0 and the
        // check below refuses the input.
        const float d = glm::length(glm::cross(pts[i1] - pts[i0], pts[i] - pts[i0]));
        if (d > best) best = d, i2 = i;
    }
    std::size_t i3 = i0;
    best = 0.0f;
    const Vec3 n012 = glm::cross(pts[i1] - pts[i0], pts[i2] - pts[i0]);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const float d = std::abs(glm::dot(n012, pts[i] - pts[i0]));
        if (d > best) best = d, i3 = i;
    }
    // best is the height above the plane multiplied by the length of n012, so the same factor is
    // put on eps to compare heights. The first test catches points on one line, the second points
    // in one plane.
    if (glm::length(n012) < eps * eps || best < eps * glm::length(n012)) {
        error = "hull points are flat or on one line";
        return nullptr;
    }
    // The face's plane is dot(n, x) = d, with n a unit vector pointing out of the hull. Replaced
    // faces are marked dead and stay in the vector, which keeps the indices in visible valid.
    struct Face {
        std::array<std::size_t, 3> v;
        Vec3 n;
        float d;
        bool alive = true;
    };
    std::vector<Face> faces;
    // The hull only grows from this tetrahedron, so its centre stays inside and can orient every
    // later face.
    const Vec3 inside = (pts[i0] + pts[i1] + pts[i2] + pts[i3]) * 0.25f;
    auto addFace = [&](std::size_t a, std::size_t b, std::size_t c) {
        Vec3 n = glm::cross(pts[b] - pts[a], pts[c] - pts[a]);
        // Swapping two corners reverses the winding, so n is negated with it to keep the two in
        // agreement.
        if (glm::dot(n, pts[a] - inside) < 0.0f) std::swap(b, c), n = -n;
        n = glm::normalize(n);
        faces.push_back({{a, b, c}, n, glm::dot(n, pts[a])});
    };
    addFace(i0, i1, i2);
    addFace(i0, i1, i3);
    addFace(i0, i2, i3);
    addFace(i1, i2, i3);
    for (std::size_t p = 0; p < pts.size(); ++p) {
        if (p == i0 || p == i1 || p == i2 || p == i3) continue;
        std::vector<std::size_t> visible;
        // Because n has unit length, this difference is a distance. Points inside the hull, or
        // within eps of its surface, see no face and are skipped.
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f].alive && glm::dot(faces[f].n, pts[p]) - faces[f].d > eps) visible.push_back(f);
        if (visible.empty()) continue;
        // Horizon: directed edges of visible faces whose reverse is not on a visible face.
        std::map<std::pair<std::size_t, std::size_t>, int> edges;
        // Two visible faces that share an edge list it in opposite directions, so both directions
        // are in the map. An edge on the horizon is there in one direction only.
        for (std::size_t f : visible)
            for (int k = 0; k < 3; ++k) edges[{faces[f].v[static_cast<std::size_t>(k)], faces[f].v[static_cast<std::size_t>((k + 1) % 3)]}]++;
        for (std::size_t f : visible) faces[f].alive = false;
        // If the point sees one face of the first tetrahedron, its three edges are all horizon
        // edges: one face dies, three are added, and the hull goes from 4 faces to 6.
        for (const auto& [e, count] : edges) {
            if (edges.count({e.second, e.first})) continue;
            addFace(e.first, e.second, p);
        }
    }
    auto m = std::make_shared<Mesh>();
    for (const Face& f : faces) {
        // Dead faces now lie inside the hull and must not reach the mesh.
        if (!f.alive) continue;
        const Vec3 a = pts[f.v[0]], b = pts[f.v[1]], c = pts[f.v[2]];
        if (glm::dot(glm::cross(b - a, c - a), f.n) >= 0.0f)
            AddFlat(*m, a, b, c);
        else
            AddFlat(*m, a, c, b);
    }
    // A flat side of the hull may consist of several triangles; this step leaves the seams between
    // them undrawn.
    m->ComputeEdges();
    m->ComputeBounds();
    return m;
}

}  // namespace eng
