#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/EnumCodec.h"
#include "platform/render/Mesh.h"

namespace eng {

/// Which geometry a MeshFilter holds.
enum class MeshShape { Box, Sphere, Plane, Cylinder, Hull, Custom };

inline constexpr std::array<std::pair<const char*, MeshShape>, 6> kMeshShapeNames{{
    {"box", MeshShape::Box},
    {"sphere", MeshShape::Sphere},
    {"plane", MeshShape::Plane},
    {"cylinder", MeshShape::Cylinder},
    {"hull", MeshShape::Hull},
    {"custom", MeshShape::Custom},
}};
template <>
struct FieldCodec<MeshShape> : NamedEnumCodec<MeshShape, kMeshShapeNames> {};

/// The geometry drawn by the object's MeshRenderer: a built-in shape, or a convex piece from its points
/// (with `triangles` three indices each into `points`, flat shaded; without triangles the hull of the
/// points). Copies share the built geometry, so copies of one template draw in one batch.
class MeshFilter final : public Component {
public:
    MeshShape shape = MeshShape::Box;
    /// Corner points of a Hull shape, in the object's frame.
    std::vector<Vec3> points;
    /// Triangles of a Hull shape; empty means "the convex hull of points".
    std::vector<int> triangles;

    MeshFilter() = default;
    MeshFilter(const MeshFilter& other);

    /// The geometry for the current settings, built on first use and after changes of shape or points.
    /// A Hull whose points are unusable falls back to a unit box (logged once).
    const MeshPtr& mesh();
    /// Sets custom geometry (shape becomes Custom).
    void SetMesh(MeshPtr mesh);

    static void Reflect(TypeBuilder<MeshFilter>& t);

private:
    MeshPtr m_mesh;
    MeshShape m_builtShape = MeshShape::Box;
    std::size_t m_builtPoints = 0, m_builtTriangles = 0;
};

}  // namespace eng
