#pragma once

#include <optional>

#include "platform/core/MathTypes.h"
#include "platform/ui/CameraProjection.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UiDrawList.h"

namespace eng {

class GameObject;
class UiSystem;

/// Appends an element's quads to a draw list, mapping the element's local space to screen pixels
/// through its canvas (directly for overlays, through the camera's projection otherwise).
class UiDrawBuilder {
public:
    UiDrawBuilder(UiDrawList& list, UiSystem& ui) : m_list(list), m_ui(ui) {}

    UiSystem& ui() const { return m_ui; }

    /// Selects the canvas mapping: `camera` null for an overlay.
    void SetCanvas(const GameObject* camera, float scaleFactor);
    /// Selects the element whose local space the following quads are in.
    void SetElement(const Mat4& localToWorld);
    /// Limits the following quads to a screen rectangle (or lifts the limit).
    void SetClip(bool enabled, const Rect& screenRect);
    bool clipping() const { return m_clip; }
    const Rect& clipRect() const { return m_clipRect; }

    /// Canvas scale: screen pixels per canvas unit.
    float scaleFactor() const { return m_scaleFactor; }
    /// Screen position of a point in the current element's local space.
    Vec2 ToScreen(Vec2 local) const;
    /// Screen bounding rectangle of a local rectangle of the current element.
    Rect ToScreenRect(const Rect& local) const;

    /// A quad textured from the sprite atlas, tinted by `color`, with optional rounded corners
    /// (radius in local units).
    void AddQuad(const Rect& local, const Rect& uv, Vec4 color, float cornerRadius = 0.0f);
    /// A plain colour quad.
    void AddSolid(const Rect& local, Vec4 color, float cornerRadius = 0.0f);
    /// A glyph quad from glyph page `page`; on axis-aligned overlays its corner is snapped to whole
    /// pixels so glyphs stay sharp.
    void AddGlyph(const Rect& local, const Rect& uv, Vec4 color, int page);

private:
    void Push(const Vec2 screen[4], const Rect& uv, Vec4 color, Vec2 halfPx, float radiusPx, float mode, int page);
    UiDrawCommand& Command(int page);

    UiDrawList& m_list;
    UiSystem& m_ui;
    std::optional<CameraProjection> m_camera;
    float m_scaleFactor = 1.0f;
    Mat4 m_matrix{1.0f};
    bool m_clip = false;
    Rect m_clipRect;
};

}  // namespace eng
