/*
 * Builds an object's mesh on demand and caches it with the shape and the point and triangle counts
 * it was built from. mesh() compares these keys with the public settings and rebuilds on a
 * mismatch, while SetMesh() puts a ready mesh into the same cache. A copy takes over mesh and keys
 * together.
 */
#include "platform/render/MeshFilter.h"

#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"

namespace eng {

MeshFilter::MeshFilter(const MeshFilter& other)
    : Component(other),
      shape(other.shape),
      points(other.points),
      triangles(other.triangles),
      m_mesh(other.m_mesh),
      m_builtShape(other.m_builtShape),
      m_builtPoints(other.m_builtPoints),
      m_builtTriangles(other.m_builtTriangles) {}

// Sets m_builtShape along with shape, so mesh() finds them equal and returns this mesh; after a
// null mesh the next mesh() call builds a box.
void MeshFilter::SetMesh(MeshPtr mesh) {
    shape = MeshShape::Custom;
    m_mesh = std::move(mesh);
    m_builtShape = MeshShape::Custom;
}

const MeshPtr& MeshFilter::mesh() {
    const bool stale = !m_mesh || m_builtShape != shape ||
                       (shape == MeshShape::Hull && (m_builtPoints != points.size() || m_builtTriangles != triangles.size()));
    if (!stale) return m_mesh;
    // Recorded whatever the build gives, so a Hull that fell back to a box counts as built: no
    // retry and no second warning until shape or a count changes.
    m_builtShape = shape;
    m_builtPoints = points.size();
    m_builtTriangles = triangles.size();
    switch (shape) {
        case MeshShape::Box: m_mesh = Mesh::Box(); break;
        case MeshShape::Sphere: m_mesh = Mesh::Sphere(); break;
        case MeshShape::Plane: m_mesh = Mesh::Plane(); break;
        case MeshShape::Cylinder: m_mesh = Mesh::Cylinder(); break;
        case MeshShape::Custom:
            if (!m_mesh) m_mesh = Mesh::Box();
            break;
        case MeshShape::Hull: {
            std::string error;
            m_mesh = triangles.empty() ? Mesh::ConvexHull(points, error) : Mesh::FromTriangles(points, triangles, error);
            if (!m_mesh) {
                spdlog::warn("MeshFilter on '{}': {}; drawing a box instead", gameObject().name, error);
                m_mesh = Mesh::Box();
            }
            break;
        }
    }
    return m_mesh;
}

void MeshFilter::Reflect(TypeBuilder<MeshFilter>& t) {
    t.Field("shape", &MeshFilter::shape).Field("points", &MeshFilter::points).Field("triangles", &MeshFilter::triangles);
}

}  // namespace eng
