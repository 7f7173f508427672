// Edge distances the lit shader darkens the outline of solids by: interpolated over each triangle they
// must give the distance to the outline of the flat face the point lies on, so blocks show their edges
// and the seams inside a face (a quad's diagonal, a hull face cut into triangles) stay invisible.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/render/Mesh.h"

using namespace eng;

namespace {

// The interpolated edge distance at barycentric weights (u, v, 1-u-v) of triangle t.
float EdgeAt(const Mesh& m, std::size_t t, float u, float v, Vec3* where = nullptr) {
    const MeshVertex& a = m.vertices[m.indices[t * 3]];
    const MeshVertex& b = m.vertices[m.indices[t * 3 + 1]];
    const MeshVertex& c = m.vertices[m.indices[t * 3 + 2]];
    const float w = 1.0f - u - v;
    const Vec4 e = a.edge * u + b.edge * v + c.edge * w;
    if (where) *where = a.position * u + b.position * v + c.position * w;
    return std::min(std::min(e.x, e.y), std::min(e.z, e.w));
}

// Samples every triangle on a barycentric grid (corners, edges and inside) and compares the shader's
// edge distance with `truth` at that point.
void ExpectEdgeDistance(const Mesh& m, const std::function<float(Vec3, Vec3)>& truth, float tolerance, const std::string& what) {
    int checked = 0, wrong = 0;
    for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
        const Vec3 n = m.vertices[m.indices[t * 3]].normal;
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; i + j <= 6; ++j) {
                Vec3 p;
                const float got = EdgeAt(m, t, static_cast<float>(i) / 6.0f, static_cast<float>(j) / 6.0f, &p);
                const float want = truth(p, n);
                ++checked;
                if (std::abs(std::min(got, 1.0f) - std::min(want, 1.0f)) > tolerance && wrong++ < 5)
                    ADD_FAILURE() << what << ": triangle " << t << " at (" << p.x << ", " << p.y << ", " << p.z << ") edge distance "
                                  << got << ", outline at " << want;
            }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(wrong, 0) << what << ": " << wrong << " of " << checked << " samples off";
}

// Distance to the outline of the face of an axis-aligned box with half extents h that faces along n.
float BoxOutline(Vec3 p, Vec3 n, Vec3 h) {
    float d = 1e9f;
    for (int axis = 0; axis < 3; ++axis)
        if (std::abs(n[axis]) < 0.5f) d = std::min(d, h[axis] - std::abs(p[axis]));
    return d;
}

}  // namespace

TEST(MeshEdges, BoxFacesMeasureToTheirOutlineNotToTheDiagonal) {
    ExpectEdgeDistance(*Mesh::Box(), [](Vec3 p, Vec3 n) { return BoxOutline(p, n, Vec3(0.5f)); }, 1e-4f, "unit box");
}

TEST(MeshEdges, HullBlocksMeasureLikeBoxes) {
    // A brick-sized hull from its eight corners (the block templates' form) and the same corners given
    // as triangles: both must show only the outline of each face.
    const Vec3 h(0.5f, 0.25f, 0.25f);
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i) corners.push_back(Vec3((i & 4) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 1) ? h.z : -h.z));
    std::string error;
    const MeshPtr hull = Mesh::ConvexHull(corners, error);
    ASSERT_TRUE(hull) << error;
    ExpectEdgeDistance(*hull, [h](Vec3 p, Vec3 n) { return BoxOutline(p, n, h); }, 1e-4f, "hull block");
    const std::vector<int> tris = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    const MeshPtr listed = Mesh::FromTriangles(corners, tris, error);
    ASSERT_TRUE(listed) << error;
    ExpectEdgeDistance(*listed, [h](Vec3 p, Vec3 n) { return BoxOutline(p, n, h); }, 1e-4f, "listed block");
}

TEST(MeshEdges, CutDebrisPieceShowsItsSlantedEdge) {
    // A cube with one corner sliced off: the slanted face and the faces it cuts meet at drawn edges.
    std::vector<Vec3> pts;
    for (int i = 0; i < 8; ++i) {
        const Vec3 p((i & 4) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 1) ? 0.5f : -0.5f);
        if (p.x + p.y + p.z < 1.0f) pts.push_back(p);
    }
    pts.push_back({0.5f, 0.5f, 0.0f});
    pts.push_back({0.5f, 0.0f, 0.5f});
    pts.push_back({0.0f, 0.5f, 0.5f});
    std::string error;
    const MeshPtr piece = Mesh::ConvexHull(pts, error);
    ASSERT_TRUE(piece) << error;
    const Vec3 s(1.0f);  // the cut keeps x + y + z <= 1
    const Vec3 cut = glm::normalize(s);
    // Distance within a face's plane (normal n) to where the plane meets the plane dot(q, k) = c.
    auto toLine = [](Vec3 p, Vec3 n, Vec3 k, float c) { return (c - glm::dot(k, p)) / glm::length(k - n * glm::dot(k, n)); };
    ExpectEdgeDistance(
        *piece,
        [&](Vec3 p, Vec3 n) {
            if (glm::dot(n, cut) > 0.99f) {
                // The cut triangle's sides lie on the cube faces x, y, z = 0.5.
                float d = 1e9f;
                for (int axis = 0; axis < 3; ++axis) {
                    Vec3 k(0.0f);
                    k[axis] = 1.0f;
                    d = std::min(d, toLine(p, n, k, 0.5f));
                }
                return d;
            }
            return std::min(BoxOutline(p, n, Vec3(0.5f)), toLine(p, n, s, 1.0f));
        },
        2e-3f, "cut piece");
}

TEST(MeshEdges, SmoothAndOpenShapesDrawNoEdgeOnTheirFaces) {
    // A sphere has no edges at all; the ground plane's border is the end of the world, not an edge.
    for (const MeshPtr& m : {Mesh::Sphere(), Mesh::Plane()})
        for (const MeshVertex& v : m->vertices) ASSERT_EQ(std::min(std::min(v.edge.x, v.edge.y), std::min(v.edge.z, v.edge.w)), kNoEdge);
    // A cylinder: the rims where the side meets the caps are edges, the facets of the side are not.
    const Mesh& cyl = *Mesh::Cylinder();
    for (std::size_t t = 0; t < cyl.indices.size() / 3; ++t) {
        Vec3 p;
        const float e = EdgeAt(cyl, t, 1.0f / 3.0f, 1.0f / 3.0f, &p);
        const Vec3 n = cyl.vertices[cyl.indices[t * 3]].normal;
        if (std::abs(n.y) > 0.9f)
            EXPECT_NEAR(e, 0.5f * std::cos(glm::pi<float>() / 24.0f) - glm::length(Vec2(p.x, p.z)), 0.02f) << "cap triangle " << t;
        else
            EXPECT_NEAR(e, 1.0f - std::abs(p.y), 1e-3f) << "side triangle " << t;
    }
}
