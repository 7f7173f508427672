// Mass properties of the shapes bodies are made of, checked against closed forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/physics/MassProperties.h"

namespace {

using eng::MassProperties;
using eng::Quat;
using eng::Vec3;

// The 12 outward triangles of the box [lo, hi].
std::vector<Vec3> BoxMesh(Vec3 lo, Vec3 hi) {
    Vec3 c[8];
    // Bits 0, 1 and 2 of the index pick hi over lo for x, y and z: corner 5 is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i) c[i] = Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    // Two triangles per face, and the corner order sets the outward side: 0, 2, 3 turns so that
    // its normal points to -z.
    const int f[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    // A flat list without indices: each three entries in a row form one triangle, 36 in all.
    std::vector<Vec3> tri;
    for (const auto& t : f)
        for (int k : t) tri.push_back(c[k]);
    return tri;
}

void ExpectTensorNear(const glm::mat3& a, const glm::mat3& b, float tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

TEST(MassPropertiesTest, MeshOfABoxMatchesTheBoxFormulaWhereverItSits) {
    // The box is off the origin on purpose, with its centre at (4, -0.5, 2.5). The tensors agree
    // only if the mesh inertia is taken about the centroid, not the origin.
    const Vec3 size(2.0f, 1.0f, 4.0f), lo(3.0f, -1.0f, 0.5f);
    const MassProperties mesh = MassProperties::Mesh(BoxMesh(lo, lo + size));
    const MassProperties box = MassProperties::Box(size);
    EXPECT_NEAR(mesh.volume, 8.0f, 1e-4f);
    EXPECT_NEAR(glm::length(mesh.centroid - (lo + 0.5f * size)), 0.0f, 1e-5f);
    ExpectTensorNear(mesh.inertia, box.inertia, 1e-4f);
    // Inside-out winding gives the same solid.
    std::vector<Vec3> flipped = BoxMesh(lo, lo + size);
    // Swapping two corners reverses each triangle, which would turn a plain signed volume sum into
    // -8.
    for (std::size_t i = 0; i < flipped.size(); i += 3) std::swap(flipped[i + 1], flipped[i + 2]);
    const MassProperties inverted = MassProperties::Mesh(flipped);
    EXPECT_NEAR(inverted.volume, 8.0f, 1e-4f);
    ExpectTensorNear(inverted.inertia, box.inertia, 1e-4f);
}

TEST(MassPropertiesTest, PrincipalAxesRecoverARotatedBox) {
    // Three different sides give three different moments, in the ratio 13 : 10 : 5, so the axes
    // are fixed up to order and sign.
    const MassProperties box = MassProperties::Box({1.0f, 2.0f, 3.0f});
    const Quat turn = glm::angleAxis(0.7f, glm::normalize(Vec3(1.0f, 2.0f, -0.5f)));
    const MassProperties turned = box.Transformed(turn, Vec3(1.0f));
    Quat axes;
    Vec3 moments;
    eng::PrincipalAxes(turned.inertia, axes, moments);
    // Same moments (in some order), and the frame diagonalises the tensor.
    std::vector<float> got{moments.x, moments.y, moments.z};
    std::vector<float> want{box.inertia[0][0], box.inertia[1][1], box.inertia[2][2]};
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f);
    const glm::mat3 r = glm::mat3_cast(axes);
    glm::mat3 diag(0.0f);
    diag[0][0] = moments.x;
    diag[1][1] = moments.y;
    diag[2][2] = moments.z;
    // The columns of r are the principal axes, so this product rebuilds the tensor and shows that
    // each moment belongs to its axis.
    ExpectTensorNear(r * diag * glm::transpose(r), turned.inertia, 1e-4f);
    // A determinant of -1 would mean a mirrored frame, which a rotation cannot express.
    EXPECT_NEAR(glm::determinant(r), 1.0f, 1e-4f);
    // An already diagonal tensor keeps the identity frame.
    eng::PrincipalAxes(box.inertia, axes, moments);
    // w may be 1 or -1, since q and -q are the same rotation.
    EXPECT_NEAR(std::abs(axes.w), 1.0f, 1e-6f);
}

TEST(MassPropertiesTest, CombinedPartsAddByTheParallelAxisRule) {
    // Two 1 kg and 3 kg spheres of radius 0.5 on the x axis, 4 m apart.
    MassProperties a = MassProperties::Sphere(0.5f), b = MassProperties::Sphere(0.5f);
    a.centroid = Vec3(0.0f);
    b.centroid = Vec3(4.0f, 0.0f, 0.0f);
    const eng::CombinedMass m = eng::CombineMasses({a, b}, {1.0f, 3.0f});
    // (1 * 0 + 3 * 4) / 4 = 3, so the spheres lie 3 m and 1 m from the common centre.
    EXPECT_NEAR(glm::length(m.centre - Vec3(3.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    const float own = 0.4f * 0.25f * 4.0f;  // both spheres about their own centres
    const float offset = 1.0f * 9.0f + 3.0f * 1.0f;
    // Both offsets run along x and add nothing about that axis: 0.4 here, but 0.4 + 12 = 12.4
    // about y and z.
    EXPECT_NEAR(m.inertia[0][0], own, 1e-4f);
    EXPECT_NEAR(m.inertia[1][1], own + offset, 1e-4f);
    EXPECT_NEAR(m.inertia[2][2], own + offset, 1e-4f);
}

}  // namespace
