/*
 * Draws one prepared RenderFrame with GLES 3 and can read the picture back. Init builds the
 * programs, textures and shared buffers, and Draw and ReadPixels do nothing useful until it has
 * succeeded. Draw uploads the instances of all batches into one buffer, then runs the shadow,
 * opaque, sky, transparent, particle and post passes in that order, each relying on GL state left
 * by the one before. Mesh buffers are made on first use and dropped after a spell without use, and
 * the shadow and scene targets are rebuilt when their size changes.
 */
#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <cstring>

#include <GLES3/gl3.h>
#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

#include "platform/render/GlProgram.h"
#include "platform/render/PatternTexture.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Shaders.h"

namespace eng {

namespace {
constexpr int kPatternSize = 256;

// The pixels must hold size * size * 4 bytes, because GL reads that many. The flag also picks the
// wrap mode: mipmapped textures repeat across surfaces, the others clamp so that opposite edges do
// not bleed into each other. The new texture stays bound to the active unit.
unsigned MakeTexture(const std::vector<std::uint8_t>& rgba, int size, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// GLES 3 lists extensions one by one by index. Comparing whole names avoids a false match on a
// longer name that merely contains the wanted one.
bool HasExtension(const char* name) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}
}  // namespace

// Remembers the location after the first query. A name the program lacks is stored as -1, which
// the glUniform calls silently ignore, so shared code may set uniforms that only some programs
// have.
int GlRenderer::Program::Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const int l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
}

GlRenderer::GlRenderer() = default;

// The GL context must still be current here. The glDelete calls skip the name 0, so handles that
// are zero need no test of their own.
GlRenderer::~GlRenderer() {
    for (auto& [id, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (Program* p : {&m_lit, &m_depth, &m_sky, &m_particle, &m_post})
        if (p->id) glDeleteProgram(p->id);
    glDeleteTextures(7, m_patterns);
    glDeleteTextures(1, &m_puff);
    glDeleteVertexArrays(1, &m_emptyVao);
    glDeleteVertexArrays(1, &m_quadVao);
    glDeleteBuffers(1, &m_quadVbo);
    glDeleteBuffers(1, &m_instanceVbo);
    glDeleteBuffers(1, &m_particleVbo);
    if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
    if (m_shadowTex) glDeleteTextures(1, &m_shadowTex);
    if (m_sceneFbo) glDeleteFramebuffers(1, &m_sceneFbo);
    if (m_sceneColor) glDeleteTextures(1, &m_sceneColor);
    if (m_sceneDepth) glDeleteTextures(1, &m_sceneDepth);
}

// The id is stored even when it is 0, and the destructor tests for that before deleting.
bool GlRenderer::Build(Program& p, const char* vs, const char* fs, std::string& error) {
    p.id = LinkProgram(vs, fs, error);
    return p.id != 0;
}

// Needs a current GL context. The || chain stops at the first program that fails, so error
// describes that one, and the early return comes before m_ready is set.
bool GlRenderer::Init(std::string& error) {
    if (!Build(m_lit, shaders::kLitVertex, shaders::kLitFragment, error) ||
        !Build(m_depth, shaders::kDepthVertex, shaders::kDepthFragment, error) ||
        !Build(m_sky, shaders::kSkyVertex, shaders::kSkyFragment, error) ||
        !Build(m_particle, shaders::kParticleVertex, shaders::kParticleFragment, error) ||
        !Build(m_post, shaders::kPostVertex, shaders::kPostFragment, error)) {
        error = "shader build failed: " + error;
        return false;
    }
    // The order must follow the enum's integer values, because Draw indexes m_patterns with the
    // pattern cast to int.
    static const TexturePattern kAll[7] = {TexturePattern::None,  TexturePattern::Concrete, TexturePattern::Brick,
                                           TexturePattern::Wood,  TexturePattern::Metal,    TexturePattern::Grass,
                                           TexturePattern::Sand};
    for (int i = 0; i < 7; ++i) {
        // The plain pattern gets a single texel, so even an unpatterned batch has a complete
        // texture to bind.
        const int size = kAll[i] == TexturePattern::None ? 1 : kPatternSize;
        m_patterns[i] = MakeTexture(PatternTexture::Generate(kAll[i], size), size, true);
    }
    m_puff = MakeTexture(PatternTexture::Puff(64), 64, false);

    // GLES 3 full-screen draws still bind a vertex array; this one has no attributes enabled, so
    // those vertex shaders get no per-vertex data from buffers.
    glGenVertexArrays(1, &m_emptyVao);
    glGenBuffers(1, &m_instanceVbo);
    glGenBuffers(1, &m_particleVbo);

    // Particle quad: two triangles of corners, instanced per particle.
    static const float kQuad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &m_quadVao);
    glGenBuffers(1, &m_quadVbo);
    // The vertex array records attribute 0 together with the buffer bound at the time of the
    // pointer call. Draw later adds the per-particle attributes 2 to 4 to the same array.
    glBindVertexArray(m_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);

    // Floating-point colour targets keep highlights for the tone mapper; GLES 3.2 and the extension allow them.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    m_hdr = (major > 3 || (major == 3 && minor >= 2)) || HasExtension("GL_EXT_color_buffer_float") ||
            HasExtension("GL_EXT_color_buffer_half_float");
    m_ready = true;
    return true;
}

// Finds the GPU copy by mesh id and uploads it on a miss. A hit does not look at the vertices
// again, so changed data under the same id is not picked up while the entry lives. Stamping
// lastUsed is what keeps an entry from being released.
GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh& mesh) {
    auto it = m_meshes.find(mesh.id());
    if (it != m_meshes.end()) {
        it->second.lastUsed = m_frame;
        return it->second;
    }
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, edge)));
    // The index buffer binding is part of the vertex array's state, so it has to be made while
    // g.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // Attributes 2 to 7 advance once per instance instead of once per vertex. They have no
    // pointers yet; BindInstances must set them before each draw.
    for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(mesh.indices.size());
    g.lastUsed = m_frame;
    return m_meshes.emplace(mesh.id(), g).first->second;
}

// The mesh's vertex array must already be bound, since the pointers are stored in it. GLES 3
// instanced draws take no first-instance argument, so a batch is selected by moving the pointers
// to its byte offset in the shared buffer.
void GlRenderer::BindInstances(std::size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    const GLsizei stride = sizeof(InstanceData);
    // The first 64 bytes of InstanceData feed attributes 2 to 5 as four Vec4s at bytes 0, 16, 32
    // and 48, so the data they carry must stay at the front of the struct.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + c * sizeof(Vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + offsetof(InstanceData, color)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + offsetof(InstanceData, params)));
}

// Leaves a usable map of the given size, or m_shadowFbo at 0 when the size is not positive or the
// driver refuses the framebuffer; Draw takes 0 to mean no shadows.
void GlRenderer::EnsureShadowMap(int size) {
    if (size == m_shadowSize && m_shadowFbo) return;
    if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
    if (m_shadowTex) glDeleteTextures(1, &m_shadowTex);
    m_shadowFbo = m_shadowTex = 0;
    m_shadowSize = size;
    if (size <= 0) return;
    glGenTextures(1, &m_shadowTex);
    glBindTexture(GL_TEXTURE_2D, m_shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With compare mode on, a lookup returns the result of a depth test rather than the depth.
    // GLES 3 also requires it for linear filtering of a depth texture; without it the texture
    // would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTex, 0);
    // The framebuffer has depth only, so colour output and reading are switched off.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        spdlog::warn("render: shadow map of {} px is not supported; shadows off", size);
        glDeleteFramebuffers(1, &m_shadowFbo);
        m_shadowFbo = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Keeps the existing target while the size is unchanged. Depth is a texture, not a renderbuffer,
// because the post pass samples it.
void GlRenderer::EnsureSceneTarget(int w, int h) {
    if (m_sceneFbo && w == m_sceneW && h == m_sceneH) return;
    if (m_sceneFbo) glDeleteFramebuffers(1, &m_sceneFbo);
    if (m_sceneColor) glDeleteTextures(1, &m_sceneColor);
    if (m_sceneDepth) glDeleteTextures(1, &m_sceneDepth);
    m_sceneW = w;
    m_sceneH = h;
    glGenTextures(1, &m_sceneColor);
    glBindTexture(GL_TEXTURE_2D, m_sceneColor);
    if (m_hdr)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glTexParameteri(GL_TEXTURE_2D, p, GL_NEAREST);
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) glTexParameteri(GL_TEXTURE_2D, p, GL_CLAMP_TO_EDGE);
    glGenTextures(1, &m_sceneDepth);
    glBindTexture(GL_TEXTURE_2D, m_sceneDepth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // This depth texture is read as plain values without compare mode, for which GLES 3 demands
    // nearest filtering.
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glTexParameteri(GL_TEXTURE_2D, p, GL_NEAREST);
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) glTexParameteri(GL_TEXTURE_2D, p, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &m_sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_sceneColor, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_sceneDepth, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && m_hdr) {
        // Some drivers list the extension but refuse half floats here: fall back to 8 bits.
        spdlog::warn("render: floating-point target refused; post-processing in 8 bits");
        // Clearing m_hdr first limits the recursion to one step, as the fallback branch requires
        // it to be set.
        m_hdr = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // m_sceneFbo is still non-zero here, so without this the size test would return early and
        // keep the refused target. The nested call then deletes the old objects and builds new
        // ones.
        m_sceneW = 0;
        EnsureSceneTarget(w, h);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draw calls this every 120 frames, so an entry outlives the 300-frame limit by a little: a mesh
// last used in frame 100 survives the pass at 360 (260 frames) and goes at 480 (380 frames).
// MeshFor uploads it again if it comes back.
void GlRenderer::ReleaseUnusedMeshes() {
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (m_frame - it->second.lastUsed > 300) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// The glUniform calls write to the program in use, so p must be made current before this is
// called. The lit and sky passes share it.
void GlRenderer::SetLightingUniforms(Program& p, const RenderFrame& f) {
    const EnvironmentSettings& e = f.environment;
    glUniform3fv(p.Loc("uSunDir"), 1, glm::value_ptr(f.towardsSun));
    glUniform3fv(p.Loc("uSunColor"), 1, glm::value_ptr(f.sunColor));
    glUniform3fv(p.Loc("uSkyColor"), 1, glm::value_ptr(e.skyTopColor));
    glUniform3fv(p.Loc("uHorizonColor"), 1, glm::value_ptr(e.skyHorizonColor));
    glUniform3fv(p.Loc("uGroundColor"), 1, glm::value_ptr(e.groundColor));
    glUniform3fv(p.Loc("uCameraPos"), 1, glm::value_ptr(f.cameraPosition));
    glUniform1f(p.Loc("uAmbient"), e.ambientIntensity);
    // A negative density counts as 0, which means no fog.
    glUniform1f(p.Loc("uFogDensity"), std::max(e.fogDensity, 0.0f));
    glUniform1i(p.Loc("uLinearOut"), f.postProcess ? 1 : 0);
}

// Counts are added to stats and not reset here, so the caller decides what span they cover.
void GlRenderer::Draw(const RenderFrame& f, RenderStats& stats) {
    if (!m_ready) return;
    // The frame number is the clock that MeshFor stamps and ReleaseUnusedMeshes compares against.
    ++m_frame;
    const int w = std::max(f.width, 1), h = std::max(f.height, 1);

    // Upload every batch's instances into one buffer.
    std::size_t total = 0;
    m_offsets.clear();
    for (const auto* list : {&f.opaque, &f.transparent})
        for (const DrawBatch* b : *list) {
            // Offsets are in bytes, opaque batches first and transparent ones after them, so
            // transparent batch i is found at f.opaque.size() + i. Empty batches get an entry too,
            // which keeps these indices in step with the lists.
            m_offsets.push_back(total);
            total += b->instances.size() * sizeof(InstanceData);
        }
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // Growing by at least half avoids a new size for every small increase: from a capacity of 1000
    // bytes, a need of 1200 gives 1500, while a need of 4000 gives 4000.
    if (total > m_instanceCapacity) m_instanceCapacity = std::max(total, m_instanceCapacity * 3 / 2);
    // Passing null gives the buffer new storage each frame, so the driver need not wait for
    // earlier draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(m_instanceCapacity, 1)), nullptr, GL_STREAM_DRAW);
    {
        std::size_t i = 0;
        for (const auto* list : {&f.opaque, &f.transparent})
            for (const DrawBatch* b : *list) {
                if (!b->instances.empty())
                    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_offsets[i]),
                                    static_cast<GLsizeiptr>(b->instances.size() * sizeof(InstanceData)), b->instances.data());
                ++i;
            }
    }

    glEnable(GL_DEPTH_TEST);
    // Unlike the default GL_LESS, this also passes fragments at exactly the cleared depth of 1.0.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Our view matrices mirror z (the world's forward is +z), so outward faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // glClear honours the depth mask, so writes must be on before the depth clears below.
    glDepthMask(GL_TRUE);

    // 1. Shadow map.
    const bool shadows = f.shadows && f.shadowMapSize > 0;
    // With shadows off, the current size is passed back, so an existing map is kept for when they
    // return.
    EnsureShadowMap(shadows ? f.shadowMapSize : m_shadowSize);
    const bool shadowsDrawn = shadows && m_shadowFbo;
    if (shadowsDrawn) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
        glViewport(0, 0, m_shadowSize, m_shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Pushes stored depths slightly away from the light, more on steep slopes, so that lit
        // surfaces do not shadow themselves through rounding.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(m_depth.id);
        glUniformMatrix4fv(m_depth.Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.lightViewProjection));
        // Only opaque batches cast shadows. Those marked shadowOnly are drawn here and skipped in
        // the scene pass.
        for (std::size_t i = 0; i < f.opaque.size(); ++i) {
            const DrawBatch* b = f.opaque[i];
            if (!b->castShadows || b->instances.empty()) continue;
            GpuMesh& g = MeshFor(*b->mesh);
            glBindVertexArray(g.vao);
            BindInstances(m_offsets[i]);
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b->instances.size()));
            // A shadow draw counts in both totals, so drawCalls already includes shadowDrawCalls.
            ++stats.drawCalls;
            ++stats.shadowDrawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // 2. Scene, to the off-screen target when post-processing follows.
    if (f.postProcess) {
        EnsureSceneTarget(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFbo);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, w, h);
    const Vec3 clear = f.drawSky ? f.environment.skyHorizonColor : Vec3(f.clearColor);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Without a camera the frame is just the clear colour, which still goes through the post pass
    // if that is on.
    if (f.hasCamera) {
        glUseProgram(m_lit.id);
        glUniformMatrix4fv(m_lit.Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProjection));
        glUniformMatrix4fv(m_lit.Loc("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(f.lightViewProjection));
        SetLightingUniforms(m_lit, f);
        glUniform1i(m_lit.Loc("uPattern"), 0);
        glUniform1i(m_lit.Loc("uShadowMap"), 1);
        glUniform1i(m_lit.Loc("uShadows"), shadowsDrawn ? 1 : 0);
        glUniform1f(m_lit.Loc("uShadowTexel"), m_shadowSize > 0 ? 1.0f / static_cast<float>(m_shadowSize) : 0.0f);
        glActiveTexture(GL_TEXTURE1);
        // The post pass of the previous frame left the scene depth texture on unit 1. Rebinding
        // the unit keeps the lit shader from sampling a texture that is being rendered to.
        glBindTexture(GL_TEXTURE_2D, shadowsDrawn ? m_shadowTex : 0);
        // Unit 0 stays active from here on, as the pattern and particle textures are bound without
        // selecting a unit.
        glActiveTexture(GL_TEXTURE0);
        // Lights past the first eight are dropped in list order, so the caller's order decides
        // which ones count. The limit matches the two arrays below.
        const int np = static_cast<int>(std::min<std::size_t>(f.pointLights.size(), 8));
        Vec4 pos[8], col[8];
        for (int i = 0; i < np; ++i) {
            pos[i] = Vec4(f.pointLights[static_cast<std::size_t>(i)].position, f.pointLights[static_cast<std::size_t>(i)].range);
            col[i] = Vec4(f.pointLights[static_cast<std::size_t>(i)].color, 0.0f);
        }
        glUniform1i(m_lit.Loc("uPointCount"), np);
        // With no lights the arrays are unset, so nothing is uploaded and the count of 0 stands
        // alone.
        if (np > 0) {
            glUniform4fv(m_lit.Loc("uPointPos"), np, glm::value_ptr(pos[0]));
            glUniform4fv(m_lit.Loc("uPointColor"), np, glm::value_ptr(col[0]));
        }
        // Expects m_lit to be in use and texture unit 0 active. The offset must be the batch's own
        // entry in m_offsets.
        auto drawBatch = [&](const DrawBatch& b, std::size_t offset) {
            GpuMesh& g = MeshFor(*b.mesh);
            const int pat = static_cast<int>(b.pattern);
            // The clamp keeps an out-of-range pattern value inside the seven textures.
            glBindTexture(GL_TEXTURE_2D, m_patterns[std::clamp(pat, 0, 6)]);
            glUniform1i(m_lit.Loc("uHasPattern"), b.pattern == TexturePattern::None ? 0 : 1);
            glUniform1i(m_lit.Loc("uMaterial"), f.surfaceDetail ? pat : 0);
            glBindVertexArray(g.vao);
            BindInstances(offset);
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.instances.size()));
            ++stats.drawCalls;
            // A mesh of 36 indices drawn 10 times adds 12 * 10 = 120 triangles.
            stats.triangles += static_cast<long long>(g.indexCount / 3) * static_cast<long long>(b.instances.size());
        };
        glUniform1i(m_lit.Loc("uEdges"), f.surfaceDetail ? 1 : 0);
        glUniform1i(m_lit.Loc("uTransparent"), 0);
        for (std::size_t i = 0; i < f.opaque.size(); ++i)
            if (!f.opaque[i]->instances.empty() && !f.opaque[i]->shadowOnly) drawBatch(*f.opaque[i], m_offsets[i]);

        // 3. Sky where nothing was drawn.
        if (f.drawSky) {
            // The depth test stays on while writes are off, so the sky leaves the scene's depth
            // intact for the later passes.
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);  // the full-screen triangle winds counter-clockwise
            glUseProgram(m_sky.id);
            const Mat4 inv = glm::inverse(f.viewProjection);
            glUniformMatrix4fv(m_sky.Loc("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
            SetLightingUniforms(m_sky, f);
            glBindVertexArray(m_emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats.drawCalls;
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
        }

        // 4. Transparent objects, far to near, blended without depth writes.
        if (!f.transparent.empty()) {
            // The sky pass may have switched programs. Uniform values belong to their program, so
            // those set for m_lit above still hold and only uTransparent has to change.
            glUseProgram(m_lit.id);
            glUniform1i(m_lit.Loc("uTransparent"), 1);
            glEnable(GL_BLEND);
            // Colour mixes by source alpha, while alpha uses a factor of one so that an opaque
            // target stays opaque: 0.5 drawn over 1.0 gives 0.5 + 1.0 * 0.5 = 1.0.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            // Batches are drawn in list order with no sorting here, so the list must arrive sorted
            // far to near for the blending to come out right.
            for (std::size_t i = 0; i < f.transparent.size(); ++i)
                if (!f.transparent[i]->instances.empty()) drawBatch(*f.transparent[i], m_offsets[f.opaque.size() + i]);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }

        // 5. Particles.
        const std::size_t np2 = f.alphaParticles.size() + f.additiveParticles.size();
        if (np2 > 0) {
            glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
            const std::size_t bytes = np2 * sizeof(ParticleInstance);
            if (bytes > m_particleCapacity) m_particleCapacity = std::max(bytes, m_particleCapacity * 3 / 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_particleCapacity), nullptr, GL_STREAM_DRAW);
            // Both kinds share one buffer, alpha-blended first. With 3 alpha and 2 additive
            // particles, the second draw starts at element 3.
            const std::size_t alphaBytes = f.alphaParticles.size() * sizeof(ParticleInstance);
            if (alphaBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(alphaBytes), f.alphaParticles.data());
            if (!f.additiveParticles.empty())
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(alphaBytes),
                                static_cast<GLsizeiptr>(f.additiveParticles.size() * sizeof(ParticleInstance)),
                                f.additiveParticles.data());
            glUseProgram(m_particle.id);
            glUniformMatrix4fv(m_particle.Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProjection));
            glUniform3fv(m_particle.Loc("uCamRight"), 1, glm::value_ptr(f.cameraRight));
            glUniform3fv(m_particle.Loc("uCamUp"), 1, glm::value_ptr(f.cameraUp));
            glUniform3fv(m_particle.Loc("uCameraPos"), 1, glm::value_ptr(f.cameraPosition));
            glUniform3fv(m_particle.Loc("uHorizonColor"), 1, glm::value_ptr(f.environment.skyHorizonColor));
            glUniform1f(m_particle.Loc("uFogDensity"), std::max(f.environment.fogDensity, 0.0f));
            glUniform1i(m_particle.Loc("uLinearOut"), f.postProcess ? 1 : 0);
            glUniform1i(m_particle.Loc("uPuff"), 0);
            glBindTexture(GL_TEXTURE_2D, m_puff);
            glBindVertexArray(m_quadVao);
            // The array buffer binding is not part of the vertex array, and drawParticles'
            // pointers take whichever buffer is bound, so the particle buffer is bound again
            // explicitly.
            glBindBuffer(GL_ARRAY_BUFFER, m_particleVbo);
            for (GLuint a = 2; a <= 4; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
            // The corners in kQuad run counter-clockwise, which the GL_CW setting above treats as
            // the back side.
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            // Moves the per-particle pointers to the first element wanted, as BindInstances does
            // for meshes, then draws six corners per particle.
            auto drawParticles = [&](std::size_t first, std::size_t count, bool additive) {
                if (count == 0) return;
                const std::size_t off = first * sizeof(ParticleInstance);
                const GLsizei stride = sizeof(ParticleInstance);
                glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off + offsetof(ParticleInstance, positionSize)));
                glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off + offsetof(ParticleInstance, color)));
                glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off + offsetof(ParticleInstance, rotation)));
                if (additive)
                    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
                else
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glUniform1i(m_particle.Loc("uAdditive"), additive ? 1 : 0);
                glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(count));
                ++stats.drawCalls;
                stats.triangles += 2 * static_cast<long long>(count);
            };
            drawParticles(0, f.alphaParticles.size(), false);
            drawParticles(f.alphaParticles.size(), f.additiveParticles.size(), true);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glEnable(GL_CULL_FACE);
        }
    }

    // 6. Post-processing to the screen.
    if (f.postProcess) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        // The screen's own depth buffer is not cleared on this path, so a depth test could reject
        // parts of the picture.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(m_post.id);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_sceneDepth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_sceneColor);
        glUniform1i(m_post.Loc("uScene"), 0);
        glUniform1i(m_post.Loc("uDepth"), 1);
        glUniform2f(m_post.Loc("uTexel"), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        glUniform1f(m_post.Loc("uNear"), f.nearPlane);
        glUniform1f(m_post.Loc("uFar"), f.farPlane);
        glUniform1f(m_post.Loc("uExposure"), f.exposure);
        glUniform1f(m_post.Loc("uAO"), f.ambientOcclusion);
        // projection[1][1] is 1 / tan(fov / 2), so this is the height in pixels of one world unit
        // at distance 1: for 60 degrees and 1080 rows, 1.732 * 540 is about 935.
        glUniform1f(m_post.Loc("uProjScale"), f.projection[1][1] * 0.5f * static_cast<float>(h));
        glUniform1f(m_post.Loc("uVignette"), f.vignette);
        glUniform1f(m_post.Loc("uSaturation"), f.saturation);
        glBindVertexArray(m_emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        // Culling is left off here; the next Draw sets it again before its first pass.
        glEnable(GL_DEPTH_TEST);
    }
    glBindVertexArray(0);
    if (m_frame % 120 == 0) ReleaseUnusedMeshes();
}

// Reads the default framebuffer, so call it after Draw and before the buffers are swapped. The
// output is resized only once the read has succeeded, so a failed call leaves rgba as it was.
bool GlRenderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) {
    if (!m_ready || width <= 0 || height <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // GL returns the bottom row first, and this puts the top row first: with a height of 3, output
    // row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row], &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
    return true;
}

}  // namespace eng
