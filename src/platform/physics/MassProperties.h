#pragma once

#include <vector>

#include "platform/core/MathTypes.h"

namespace eng {

/// Volume, centre and inertia of a solid of uniform density. The inertia tensor is per unit mass,
/// about the centre, in the frame the solid was described in.
struct MassProperties {
    float volume = 0.0f;
    Vec3 centroid{0.0f};
    glm::mat3 inertia{0.0f};

    /// A box of full extents `size` centred on the origin.
    static MassProperties Box(Vec3 size);
    /// A sphere of `radius` centred on the origin.
    static MassProperties Sphere(float radius);
    /// A closed triangle mesh given as vertex triples with outward (counter-clockwise) winding.
    static MassProperties Mesh(const std::vector<Vec3>& triangleVertices);

    /// The tensor of this solid (per unit mass) moved by a rotation `q` and a translation `t`.
    MassProperties Transformed(Quat q, Vec3 t) const;
};

/// Combines parts (each with its mass) into one body: total centre and the inertia tensor (absolute,
/// not per unit mass) about that centre.
struct CombinedMass {
    Vec3 centre{0.0f};
    glm::mat3 inertia{0.0f};
};
CombinedMass CombineMasses(const std::vector<MassProperties>& parts, const std::vector<float>& masses);

/// Principal axes of a symmetric tensor: `rotation` turns the principal frame into the tensor's frame,
/// `moments` are the diagonal in that frame. Nearly diagonal tensors keep the identity rotation.
void PrincipalAxes(const glm::mat3& tensor, Quat& rotation, Vec3& moments);

}  // namespace eng
