#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Material.h"
#include "platform/core/MathTypes.h"
#include "platform/render/Environment.h"
#include "platform/render/Mesh.h"

namespace eng {

/// Per-object data of an instanced draw (96 bytes, the vertex layout of the lit program).
struct InstanceData {
    Mat4 model;
    Vec4 color;
    /// x emission, y smoothness, z pattern scale, w 1 when the object receives shadows.
    Vec4 params;
};

/// One instanced draw: objects sharing geometry and material look.
struct DrawBatch {
    MeshPtr mesh;
    TexturePattern pattern = TexturePattern::None;
    bool transparent = false;
    bool castShadows = true;
    /// Out of view but casting into it: drawn by the shadow pass only.
    bool shadowOnly = false;
    std::vector<InstanceData> instances;
};

/// One billboard.
struct ParticleInstance {
    Vec4 positionSize;
    Vec4 color;
    float rotation;
};

/// A point light as the shaders see it.
struct PointLightData {
    Vec3 position;
    float range;
    Vec3 color;  ///< colour × intensity
};

/// Everything one frame draws, gathered from the scene by the RenderSystem and drawn by the GL
/// backend. Built headless too (nothing is drawn then).
struct RenderFrame {
    int width = 1;
    int height = 1;
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};
    Vec3 cameraPosition{0.0f};
    Vec3 cameraRight{1, 0, 0};
    Vec3 cameraUp{0, 1, 0};
    float nearPlane = 0.1f;
    float farPlane = 1000.0f;
    bool drawSky = true;
    Vec4 clearColor{0, 0, 0, 1};
    bool hasCamera = false;

    EnvironmentSettings environment;
    /// Unit vector towards the sun, and its colour × intensity.
    Vec3 towardsSun{0, 1, 0};
    Vec3 sunColor{1.0f};
    bool shadows = false;
    int shadowMapSize = 0;
    Mat4 lightViewProjection{1.0f};
    std::vector<PointLightData> pointLights;

    /// Batches in draw order; transparent ones come last, sorted far to near.
    std::vector<const DrawBatch*> opaque;
    std::vector<const DrawBatch*> transparent;
    std::vector<ParticleInstance> alphaParticles;
    std::vector<ParticleInstance> additiveParticles;

    /// Block edges and per-material detail in the lit shader.
    bool surfaceDetail = true;
    bool postProcess = false;
    float exposure = 1.0f;
    float ambientOcclusion = 0.0f;
    float vignette = 0.0f;
    float saturation = 1.0f;
};

}  // namespace eng
