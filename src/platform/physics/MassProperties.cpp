/*
 * Computes mass properties of solids and merges them into one body. Box, Sphere and Mesh give a
 * volume, centre and inertia per unit mass; Transformed places such a part in another frame;
 * CombineMasses weights the placed parts by mass; PrincipalAxes splits a tensor into a rotation
 * and three moments.
 */
#include "platform/physics/MassProperties.h"

#include <cmath>

namespace eng {

MassProperties MassProperties::Box(Vec3 s) {
    MassProperties m;
    m.volume = s.x * s.y * s.z;
    m.inertia = glm::mat3(0.0f);
    // Each axis takes the two extents across it: a 1 by 2 by 3 box gets (4 + 9) / 12, about 1.083,
    // about x.
    m.inertia[0][0] = (s.y * s.y + s.z * s.z) / 12.0f;
    m.inertia[1][1] = (s.x * s.x + s.z * s.z) / 12.0f;
    m.inertia[2][2] = (s.x * s.x + s.y * s.y) / 12.0f;
    return m;
}

MassProperties MassProperties::Sphere(float r) {
    MassProperties m;
    m.volume = 4.0f / 3.0f * 3.14159265f * r * r * r;
    m.inertia = glm::mat3(0.4f * r * r);
    m.inertia[0][1] = m.inertia[0][2] = m.inertia[1][0] = m.inertia[1][2] = m.inertia[2][0] = m.inertia[2][1] = 0.0f;
    return m;
}

MassProperties MassProperties::Mesh(const std::vector<Vec3>& tri) {
    // Signed tetrahedra from the origin to every face: volume, first moment and covariance add up
    // (covariance of the unit tetrahedron scaled by each one's affine map).
    double volume = 0.0;
    glm::dvec3 moment(0.0);
    glm::dmat3 cov(0.0);
    const glm::dmat3 unit(2.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120, 2.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120,
                          2.0 / 120);
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        const glm::dvec3 a(tri[i]), b(tri[i + 1]), c(tri[i + 2]);
        const glm::dmat3 A(a, b, c);  // columns
        // Six times the signed volume of the tetrahedron. Faces turned towards the origin count
        // negative, so the origin may lie outside the solid.
        const double det = glm::determinant(A);
        volume += det / 6.0;
        moment += det / 24.0 * (a + b + c);
        cov += det * (A * unit * glm::transpose(A));
    }
    MassProperties m;
    // Empty or flat input encloses no volume; it returns all zeros instead of dividing by almost
    // nothing.
    if (std::abs(volume) < 1e-12) return m;
    const glm::dvec3 centre = moment / volume;
    // Covariance about the centre, then the inertia tensor per unit mass.
    cov -= volume * glm::outerProduct(centre, centre);
    const double tr = cov[0][0] + cov[1][1] + cov[2][2];
    glm::dmat3 inertia = glm::dmat3(tr) - cov;
    // Volume and covariance both change sign with the winding, so this division gives the same
    // tensor for inward-facing triangles.
    inertia /= volume;
    m.volume = static_cast<float>(std::abs(volume));
    m.centroid = Vec3(centre);
    m.inertia = glm::mat3(inertia);
    return m;
}

MassProperties MassProperties::Transformed(Quat q, Vec3 t) const {
    MassProperties m = *this;
    const glm::mat3 r = glm::mat3_cast(q);
    // The tensor is about the part's own centre, so only the rotation affects it; the translation
    // moves just the centroid.
    m.inertia = r * inertia * glm::transpose(r);
    m.centroid = q * centroid + t;
    return m;
}

// Needs one mass for every part, in the same order.
CombinedMass CombineMasses(const std::vector<MassProperties>& parts, const std::vector<float>& masses) {
    CombinedMass out;
    float total = 0.0f;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out.centre += masses[i] * parts[i].centroid;
        total += masses[i];
    }
    if (total <= 0.0f) return out;
    out.centre /= total;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Vec3 d = parts[i].centroid - out.centre;
        // Parallel axis theorem: two 1 kg parts 2 m apart along x each lie 1 m from the centre and
        // add 1 to the y and z moments, nothing to x.
        const glm::mat3 shift = glm::mat3(glm::dot(d, d)) - glm::outerProduct(d, d);
        out.inertia += masses[i] * (parts[i].inertia + shift);
    }
    return out;
}

void PrincipalAxes(const glm::mat3& tensor, Quat& rotation, Vec3& moments) {
    // Cyclic Jacobi rotations on a symmetric matrix; V accumulates the eigenvectors as columns.
    glm::dmat3 a(tensor);
    glm::dmat3 v(1.0);
    const double scale = std::abs(a[0][0]) + std::abs(a[1][1]) + std::abs(a[2][2]);
    auto offDiagonal = [&] { return std::abs(a[1][0]) + std::abs(a[2][0]) + std::abs(a[2][1]); };
    if (scale <= 0.0 || offDiagonal() <= 1e-7 * scale) {
        rotation = QuatIdentity();
        moments = Vec3(tensor[0][0], tensor[1][1], tensor[2][2]);
        return;
    }
    for (int sweep = 0; sweep < 32 && offDiagonal() > 1e-12 * scale; ++sweep) {
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                const double apq = a[q][p];
                if (std::abs(apq) < 1e-300) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * apq);
                // Takes the smaller of the two possible angles, at most 45 degrees, which keeps
                // the sweeps converging; equal diagonal entries give theta 0 and t 1.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                glm::dmat3 j(1.0);
                j[p][p] = c;
                j[q][q] = c;
                j[q][p] = s;   // column q, row p
                j[p][q] = -s;  // column p, row q
                a = glm::transpose(j) * a * j;
                v = v * j;
            }
    }
    // A quaternion cannot hold a mirrored frame. Flipping one axis makes it a proper rotation and
    // leaves the moments unchanged.
    if (glm::determinant(v) < 0.0) v[2] = -v[2];
    rotation = glm::normalize(glm::quat_cast(glm::mat3(v)));
    moments = Vec3(a[0][0], a[1][1], a[2][2]);
}

}  // namespace eng
