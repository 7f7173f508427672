#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"

namespace eng {

/// Edge distance of a corner that no drawn edge is near.
inline constexpr float kNoEdge = 1.0e4f;

/// One corner of a triangle: position and normal in the mesh's own frame. `edge` holds the signed
/// distances of this corner to up to four edge lines of the flat face its triangle lies in (kNoEdge for
/// unused slots); interpolated over the triangle they give the distance to the face's outline, which the
/// lit shader darkens to show the solid's edges.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec4 edge{kNoEdge};
};

/// Immutable triangle geometry shared by every object that draws it. Triangles are wound so that
/// cross(b - a, c - a) points out of the surface. The renderer keeps GPU copies keyed by id().
class Mesh {
public:
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    /// Axis-aligned bounds in the mesh's frame.
    Vec3 boundsMin{0.0f};
    Vec3 boundsMax{0.0f};

    Mesh();
    /// Unique for the life of the process (a new mesh never reuses an old one's id).
    std::uint64_t id() const { return m_id; }
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    Vec3 boundsCenter() const { return (boundsMin + boundsMax) * 0.5f; }
    /// Radius of the sphere about boundsCenter() that holds every vertex.
    float boundingRadius() const { return m_radius; }
    /// Recomputes bounds from the vertices.
    void ComputeBounds();
    /// Gives every triangle its own three corners and fills their `edge` distances. An edge is drawn
    /// where two faces meet at more than about 35 degrees; seams inside a flat face, smooth shading and
    /// open borders are not. Every built-in and built shape runs this once.
    void ComputeEdges();

    /// Unit cube centred on the origin (shared instance).
    static std::shared_ptr<const Mesh> Box();
    /// Sphere of diameter 1 centred on the origin (shared instance).
    static std::shared_ptr<const Mesh> Sphere();
    /// 10×10 square in the x-z plane facing +y, centred on the origin (shared instance).
    static std::shared_ptr<const Mesh> Plane();
    /// Cylinder along y, height 2 and diameter 1, centred on the origin (shared instance).
    static std::shared_ptr<const Mesh> Cylinder();
    /// Flat-shaded solid from points and triangles (three indices each) of a convex piece; each
    /// triangle is turned to face away from the points' centre, so the input winding does not matter.
    /// Null with `error` set for bad indices, fewer than one triangle or degenerate input.
    static std::shared_ptr<const Mesh> FromTriangles(const std::vector<Vec3>& points, const std::vector<int>& triangles,
                                                     std::string& error);
    /// Flat-shaded convex hull of `points`. Null with `error` set when the points span no volume.
    static std::shared_ptr<const Mesh> ConvexHull(const std::vector<Vec3>& points, std::string& error);

private:
    std::uint64_t m_id;
    float m_radius = 0.0f;
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace eng
