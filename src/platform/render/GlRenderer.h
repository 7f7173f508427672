#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderFrame.h"

namespace eng {

struct RenderStats;

/// The OpenGL ES 3 backend: programs, textures, GPU copies of meshes, the shadow map and the
/// off-screen target of post-processing. Needs a current context for its whole life.
class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the programs and makes the textures; false with `error` set on failure.
    bool Init(std::string& error);
    /// Draws one frame into the default framebuffer (stats get the draw calls and triangles).
    void Draw(const RenderFrame& frame, RenderStats& stats);
    /// Reads the default framebuffer's colour (w×h, RGBA8, rows from the top).
    bool ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba);
    /// True when the scene can be drawn in floating point before tone mapping.
    bool hdrTargets() const { return m_hdr; }

private:
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> locations;
        int Loc(const char* name);
    };
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        long long lastUsed = 0;
    };

    bool Build(Program& p, const char* vs, const char* fs, std::string& error);
    GpuMesh& MeshFor(const Mesh& mesh);
    void BindInstances(std::size_t byteOffset);
    void EnsureShadowMap(int size);
    void EnsureSceneTarget(int width, int height);
    void ReleaseUnusedMeshes();
    void SetLightingUniforms(Program& p, const RenderFrame& f);

    Program m_lit, m_depth, m_sky, m_particle, m_post;
    unsigned m_patterns[7] = {};
    unsigned m_puff = 0;
    unsigned m_emptyVao = 0;
    unsigned m_quadVao = 0, m_quadVbo = 0;
    unsigned m_instanceVbo = 0;
    std::size_t m_instanceCapacity = 0;
    unsigned m_particleVbo = 0;
    std::size_t m_particleCapacity = 0;
    unsigned m_shadowFbo = 0, m_shadowTex = 0;
    int m_shadowSize = 0;
    unsigned m_sceneFbo = 0, m_sceneColor = 0, m_sceneDepth = 0;
    int m_sceneW = 0, m_sceneH = 0;
    bool m_hdr = false;
    bool m_ready = false;
    long long m_frame = 0;
    std::unordered_map<std::uint64_t, GpuMesh> m_meshes;
    std::vector<std::size_t> m_offsets;  // instance byte offset of each batch this frame
};

}  // namespace eng
