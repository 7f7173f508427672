#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

/// One convex piece of a fractured box, in block-local coordinates (the box is centred on the origin).
struct FracturePiece {
    std::vector<glm::vec3> points;        ///< hull vertices, each used by at least one triangle, no duplicates
    std::vector<glm::uvec3> triangles;    ///< indices into points, counter-clockwise seen from outside
    std::vector<glm::vec3> normals;       ///< one outward unit normal per triangle, for flat shading
    glm::vec3 centroid{0.0f};             ///< centre of mass of the solid piece
    float volume = 0.0f;                  ///< cubic units of the box's size
    float massFraction = 0.0f;            ///< volume / box volume
};

/// The pieces of one fracture, or an empty list and the reason the input was refused.
struct FractureResult {
    std::vector<FracturePiece> pieces;    ///< exactly the requested count on success
    std::string error;                    ///< empty on success

    /// True when the fracture succeeded.
    bool Ok() const { return error.empty(); }
};

/// Largest piece count Fracture accepts.
inline constexpr int kMaxFracturePieces = 512;

/// Splits a box of the given size (centred on the origin) into pieceCount convex Voronoi cells.
/// The same arguments give bit-identical results on every run. Refuses a non-positive or non-finite
/// size and a piece count outside [1, kMaxFracturePieces].
FractureResult Fracture(glm::vec3 boxSize, int pieceCount, uint32_t seed);

} // namespace eng
