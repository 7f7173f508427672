/*
 * Turns rectangles in an element's local space into vertices, indices and commands in screen
 * pixels. SetCanvas, SetElement and SetClip store state that later calls read, so they must come
 * before the quads they apply to. The Add calls map the corners and measure them in pixels, then
 * Push drops what cannot be seen and appends the rest to the command that Command picks. Quads
 * keep their call order.
 */
#include "platform/ui/UiDrawBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void UiDrawBuilder::SetCanvas(const GameObject* camera, float scaleFactor) {
    if (camera)
        m_camera = CameraProjection::Of(*camera);
    else
        m_camera.reset();
    m_scaleFactor = scaleFactor;
}

void UiDrawBuilder::SetElement(const Mat4& localToWorld) { m_matrix = localToWorld; }

void UiDrawBuilder::SetClip(bool enabled, const Rect& screenRect) {
    m_clip = enabled;
    m_clipRect = screenRect;
}

Vec2 UiDrawBuilder::ToScreen(Vec2 local) const {
    const Vec3 world(m_matrix * Vec4(local, 0.0f, 1.0f));
    // Without a camera, world x and y already are screen pixels and z is dropped.
    return m_camera ? m_camera->WorldToScreen(world) : Vec2(world);
}

Rect UiDrawBuilder::ToScreenRect(const Rect& local) const {
    const Vec2 c[4] = {ToScreen(local.min()), ToScreen({local.x, local.yMax()}), ToScreen(local.max()),
                       ToScreen({local.xMax(), local.y})};
    Vec2 lo = c[0], hi = c[0];
    // Under rotation or perspective any corner can be the outermost, so all four are compared.
    for (const Vec2& v : c) lo = glm::min(lo, v), hi = glm::max(hi, v);
    return Rect::MinMax(lo, hi);
}

// Extends the last command when clip and glyph page agree, otherwise starts a new one. Page -1
// needs no glyph page and fits any run: with one clip, pages -1, 2, -1, 2 share one command, and a
// following 3 opens another.
UiDrawCommand& UiDrawBuilder::Command(int page) {
    auto& cmds = m_list.commands;
    if (!cmds.empty()) {
        UiDrawCommand& last = cmds.back();
        const bool sameClip = last.clip == m_clip && (!m_clip || last.clipRect == m_clipRect);
        if (sameClip && (page < 0 || last.glyphPage < 0 || last.glyphPage == page)) {
            if (page >= 0) last.glyphPage = page;
            return last;
        }
    }
    UiDrawCommand c;
    c.glyphPage = page;
    c.clip = m_clip;
    c.clipRect = m_clipRect;
    c.firstIndex = static_cast<std::uint32_t>(m_list.indices.size());
    cmds.push_back(c);
    return cmds.back();
}

void UiDrawBuilder::Push(const Vec2 s[4], const Rect& uv, Vec4 color, Vec2 halfPx, float radiusPx, float mode, int page) {
    // Rejected quads return before Command is called, so they never leave an empty command behind.
    if (color.a <= 0.0f) return;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(s[i].x) || !std::isfinite(s[i].y)) return;
    if (m_clip) {  // drop quads wholly outside the scissor rectangle
        Vec2 lo = s[0], hi = s[0];
        for (int i = 1; i < 4; ++i) lo = glm::min(lo, s[i]), hi = glm::max(hi, s[i]);
        // Tests the bounding box, so a quad that only touches or partly crosses the clip is kept
        // whole.
        if (hi.x < m_clipRect.x || hi.y < m_clipRect.y || lo.x > m_clipRect.xMax() || lo.y > m_clipRect.yMax()) return;
    }
    // The reference stays valid to the end because only vertices and indices grow below, not the
    // command list.
    UiDrawCommand& cmd = Command(page);
    const auto base = static_cast<std::uint32_t>(m_list.vertices.size());
    // Corner order: bottom-left, top-left, top-right, bottom-right; uv v runs down from the top row.
    const Vec2 uvs[4] = {{uv.x, uv.yMax()}, {uv.x, uv.y}, {uv.xMax(), uv.y}, {uv.xMax(), uv.yMax()}};
    const Vec2 locals[4] = {{-halfPx.x, -halfPx.y}, {-halfPx.x, halfPx.y}, {halfPx.x, halfPx.y}, {halfPx.x, -halfPx.y}};
    for (int i = 0; i < 4; ++i) {
        UiVertex v;
        v.position = s[i];
        v.uv = uvs[i];
        v.color = glm::clamp(color, Vec4(0.0f), Vec4(1.0f));
        v.local = locals[i];
        v.halfSize = halfPx;
        v.radius = radiusPx;
        v.mode = mode;
        m_list.vertices.push_back(v);
    }
    // Two triangles share the diagonal from corner 0 to corner 2. With 8 vertices already in the
    // list, the indices are 8, 9, 10, 8, 10, 11.
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m_list.indices.push_back(base + k);
    cmd.indexCount += 6;
}

void UiDrawBuilder::AddQuad(const Rect& local, const Rect& uv, Vec4 color, float cornerRadius) {
    // Also keeps the division by local.width below away from zero.
    if (local.width <= 0.0f || local.height <= 0.0f) return;
    const Vec2 s[4] = {ToScreen(local.min()), ToScreen({local.x, local.yMax()}), ToScreen(local.max()),
                       ToScreen({local.xMax(), local.y})};
    // Edge lengths rather than a bounding box, so a rotated quad keeps its true size.
    const Vec2 halfPx(glm::length(s[3] - s[0]) * 0.5f, glm::length(s[1] - s[0]) * 0.5f);
    float radiusPx = 0.0f;
    if (cornerRadius > 0.0f) {
        const float unitPx = halfPx.x * 2.0f / local.width;
        // A quad 50 units wide shown 100 pixels wide has 2 pixels per unit, so radius 8 becomes
        // 16; if it is only 20 pixels high, the cap makes it 10.
        radiusPx = std::min(cornerRadius * unitPx, std::min(halfPx.x, halfPx.y));
    }
    Push(s, uv, color, halfPx, radiusPx, 0.0f, -1);
}

void UiDrawBuilder::AddSolid(const Rect& local, Vec4 color, float cornerRadius) {
    AddQuad(local, m_ui.sprites().whiteUv(), color, cornerRadius);
}

void UiDrawBuilder::AddGlyph(const Rect& local, const Rect& uv, Vec4 color, int page) {
    Vec2 s[4] = {ToScreen(local.min()), ToScreen({local.x, local.yMax()}), ToScreen(local.max()),
                 ToScreen({local.xMax(), local.y})};
    // The two off-diagonal terms are near zero when the element is not rotated or skewed in the
    // plane.
    const bool axisAligned = !m_camera && std::fabs(m_matrix[0].y) < 1e-6f && std::fabs(m_matrix[1].x) < 1e-6f;
    if (axisAligned) {
        // One shift for all corners keeps the glyph's size: a corner at (10.3, 5.8) moves
        // everything by (-0.3, 0.2).
        const Vec2 snap = glm::round(s[0]) - s[0];
        for (Vec2& v : s) v += snap;
    }
    const Vec2 halfPx(glm::length(s[3] - s[0]) * 0.5f, glm::length(s[1] - s[0]) * 0.5f);
    Push(s, uv, color, halfPx, 0.0f, 1.0f, page);
}

}  // namespace eng
