/*
 * Draws the interface's draw list over the finished frame in the default framebuffer. Each Draw
 * first brings the sprite and glyph textures up to date by comparing version numbers, then streams
 * the list's vertices and indices and issues one draw call per usable command. Install connects
 * the two sides: the interface learns the screen size and camera lens from the renderer, and the
 * renderer takes ownership of the overlay. All GL work, including construction and destruction,
 * needs the context to be current.
 */
#include "platform/render/ui/UiOverlay.h"

#include <cstddef>

#include <GLES3/gl3.h>
#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/CameraProjection.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiDrawList.h"
#include "platform/render/GlProgram.h"
#include "platform/ui/UiSystem.h"

namespace eng {

namespace {
// Maps interface pixels to clip space with y pointing up from the bottom left: on an 800x600
// screen, (400, 300) lands in the centre. glScissor has the same origin, so clip rectangles need
// no flip.
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in float aRadius;
layout(location = 6) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out float vRadius;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vRadius = aRadius;
    vMode = aMode;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Glyph pages hold coverage in red, which scales alpha alone; sprites multiply all four channels.
// Rounded corners use the signed distance to the box outline, turned into a one-pixel ramp. For
// half size (50, 20) and radius 8, the point (50, 0) has distance 0 and alpha 0.5, while the
// corner (50, 20) has distance 3.3 and is cut away.
const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in float vRadius;
in float vMode;
uniform sampler2D uSprites;
uniform sampler2D uGlyphs;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vMode > 0.5) {
        c.a *= texture(uGlyphs, vUv).r;
    } else {
        c *= texture(uSprites, vUv);
    }
    if (vRadius > 0.0) {
        vec2 q = abs(vLocal) - (vHalf - vec2(vRadius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vRadius;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

// Creates the texture on first use and afterwards replaces its whole image under the same name.
// Alignment 1 matches tightly packed rows whatever their width. The default minifying filter
// expects mipmaps, so without GL_LINEAR the texture would be incomplete. The texture stays bound
// on whichever unit is active.
void Upload(unsigned& tex, GLint internal, GLenum format, int size, const std::vector<std::uint8_t>& px) {
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, size, size, 0, format, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

// A constructor cannot return failure, so m_ready records it and Draw does nothing if the program
// did not link.
UiOverlay::UiOverlay(UiSystem& ui) : m_ui(ui) { m_ready = Init(); }

UiOverlay::~UiOverlay() {
    if (m_program) glDeleteProgram(m_program);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ibo);
    if (m_sprites) glDeleteTextures(1, &m_sprites);
    if (!m_glyphPages.empty()) glDeleteTextures(static_cast<GLsizei>(m_glyphPages.size()), m_glyphPages.data());
}

bool UiOverlay::Init() {
    std::string error;
    m_program = LinkProgram(kVertex, kFragment, error);
    if (!m_program) {
        spdlog::error("ui overlay: {}", error);
        return false;
    }
    m_locScreen = glGetUniformLocation(m_program, "uScreen");
    m_locSprites = glGetUniformLocation(m_program, "uSprites");
    m_locGlyphs = glGetUniformLocation(m_program, "uGlyphs");
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    // The vertex array must be bound first: it records the index buffer binding and the attribute
    // setup that follow.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    const GLsizei stride = sizeof(UiVertex);
    auto attr = [&](GLuint i, GLint n, std::size_t off) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off));
    };
    // Locations and component counts must match the layout lines in kVertex.
    attr(0, 2, offsetof(UiVertex, position));
    attr(1, 2, offsetof(UiVertex, uv));
    attr(2, 4, offsetof(UiVertex, color));
    attr(3, 2, offsetof(UiVertex, local));
    attr(4, 2, offsetof(UiVertex, halfSize));
    attr(5, 1, offsetof(UiVertex, radius));
    attr(6, 1, offsetof(UiVertex, mode));
    glBindVertexArray(0);
    return true;
}

void UiOverlay::Draw(int width, int height) {
    if (!m_ready) return;
    const UiDrawList& list = m_ui.drawList();
    if (list.indices.empty() || list.commands.empty()) return;

    // Atlas pages that changed since the last upload.
    const SpriteAtlas& sprites = m_ui.sprites();
    if (sprites.version() != m_spriteVersion) {
        Upload(m_sprites, GL_RGBA8, GL_RGBA, SpriteAtlas::kSize, sprites.pixels());
        m_spriteVersion = sprites.version();
    }
    const GlyphAtlas& glyphs = m_ui.glyphs();
    if (glyphs.generation() != m_glyphGeneration) {
        // A new generation forgets what was uploaded: 0 marks a page as stale, so pages with a
        // non-zero version are sent again into their existing textures.
        m_glyphVersions.assign(m_glyphVersions.size(), 0);
        m_glyphGeneration = glyphs.generation();
    }
    const auto& pages = glyphs.pages();
    // Grows only; texture name 0 makes Upload create one. If the atlas shrinks, surplus textures
    // are kept until destruction.
    if (m_glyphPages.size() < pages.size()) {
        m_glyphPages.resize(pages.size(), 0);
        m_glyphVersions.resize(pages.size(), 0);
    }
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].version != m_glyphVersions[i]) {
            Upload(m_glyphPages[i], GL_R8, GL_RED, GlyphAtlas::kPageSize, pages[i].pixels);
            m_glyphVersions[i] = pages[i].version;
        }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so an opaque target stays opaque: 0.5 drawn over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_program);
    glUniform2f(m_locScreen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(m_locSprites, 0);
    glUniform1i(m_locGlyphs, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_sprites);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(),
                 GL_STREAM_DRAW);
    // No bind is needed for the index buffer, as it comes back with the vertex array; the
    // GL_ARRAY_BUFFER binding is not part of that state.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    // The draw list's pixels follow the interface's screen size; scale if the window differs.
    const float sx = list.screenSize.x > 0.0f ? static_cast<float>(width) / list.screenSize.x : 1.0f;
    const float sy = list.screenSize.y > 0.0f ? static_cast<float>(height) / list.screenSize.y : 1.0f;
    // Positions then stretch with the viewport, while scissor boxes need sx and sy: with a
    // 1280-wide interface in a 2560-wide window, a clip x of 100 becomes 200.
    if (list.screenSize.x > 0.0f && list.screenSize.y > 0.0f) glUniform2f(m_locScreen, list.screenSize.x, list.screenSize.y);
    for (const UiDrawCommand& c : list.commands) {
        // Skips empty commands and those whose indices would run past the uploaded buffer.
        if (c.indexCount == 0 || c.firstIndex + c.indexCount > list.indices.size()) continue;
        glActiveTexture(GL_TEXTURE1);
        const bool page = c.glyphPage >= 0 && static_cast<std::size_t>(c.glyphPage) < m_glyphPages.size();
        // Texture 0 has no image and reads as black, so glyph quads without a valid page come out
        // invisible.
        glBindTexture(GL_TEXTURE_2D, page ? m_glyphPages[static_cast<std::size_t>(c.glyphPage)] : 0);
        glActiveTexture(GL_TEXTURE0);
        if (c.clip) {
            glEnable(GL_SCISSOR_TEST);
            // A negative size is a GL error that would leave the previous rectangle in force,
            // hence the clamp to zero.
            glScissor(static_cast<GLint>(c.clipRect.x * sx), static_cast<GLint>(c.clipRect.y * sy),
                      static_cast<GLsizei>(std::max(c.clipRect.width * sx, 0.0f)),
                      static_cast<GLsizei>(std::max(c.clipRect.height * sy, 0.0f)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(c.firstIndex) * sizeof(std::uint32_t)));
    }
    // Passes that follow find depth testing on and blending and scissoring off; face culling stays
    // disabled.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

bool UiOverlay::Install(RenderSystem& render, UiSystem& ui) {
    // The lambda keeps a reference, so the renderer must outlive the interface's use of this
    // provider.
    ui.SetScreenSizeProvider([&render] {
        return Vec2(static_cast<float>(render.width()), static_cast<float>(render.height()));
    });
    // Returns false for an object without a Camera, leaving the lens untouched.
    ui.SetLensProvider([](const GameObject& camera, CameraLens& lens) {
        const Camera* c = camera.GetComponent<Camera>();
        if (!c) return false;
        lens.fieldOfView = c->fieldOfView;
        lens.nearClip = c->nearClipPlane;
        lens.orthographic = false;
        return true;
    });
    // Checked after the providers are set, so a headless run still has screen size and lens data
    // but never creates GL objects.
    if (render.headless()) return false;
    render.SetOverlay(std::make_unique<UiOverlay>(ui));
    return true;
}

}  // namespace eng
