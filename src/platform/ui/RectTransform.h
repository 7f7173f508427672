#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/ui/Rect.h"

namespace eng {

template <class T>
class TypeBuilder;

/// The rectangle of an interface element, placed inside its parent's rectangle. Anchors (fractions of
/// the parent's rectangle) give the reference corners; the anchored position is the pivot's offset from
/// the point between the anchors that the pivot selects; the size delta is the size beyond the anchors'
/// span. The object's Transform stays the hierarchy: its local x and y are written from these values
/// (its z, rotation and scale are kept), so world positions of elements on a screen-overlay canvas are
/// screen pixels (origin bottom-left, y up).
class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vec2 anchorMin() const { return m_anchorMin; }
    Vec2 anchorMax() const { return m_anchorMax; }
    Vec2 anchoredPosition() const { return m_anchoredPosition; }
    Vec2 sizeDelta() const { return m_sizeDelta; }
    Vec2 pivot() const { return m_pivot; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    /// Sets both anchors.
    void SetAnchors(Vec2 min, Vec2 max);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetPivot(Vec2 v);
    /// Lower-left corner relative to the lower-left anchor point.
    Vec2 offsetMin() const;
    /// Upper-right corner relative to the upper-right anchor point.
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    /// Makes the rectangle `size` long along `axis` without moving its anchors or pivot.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// The rectangle in its own local space (the pivot is the origin).
    Rect rect() const;
    /// The parent's rectangle in the parent's local space; an empty rectangle when the parent has none.
    Rect parentRect() const;
    /// The RectTransform of the parent object, or null.
    RectTransform* parentRectTransform() const;
    /// Position of the pivot in the parent's local space, from the anchors.
    Vec2 LocalPivotPosition() const;

    /// Local-to-world matrix computed from the current rectangle values (never stale).
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    /// World position of the pivot.
    Vec3 position() const;
    /// Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    /// Corners in local space, same order.
    std::array<Vec3, 4> GetLocalCorners() const;
    /// Screen-space bounding rectangle in pixels, through the enclosing canvas's camera.
    Rect ScreenRect() const;

    /// Writes the local x and y of this object's Transform (and of every descendant's) from the
    /// rectangle values. Elements whose parent has no RectTransform keep their Transform as it is.
    void ApplyLayout(bool recursive = true);

    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    friend class UiSystem;
    void ChildrenChanged();

    // Set by the interface system on a nested canvas that draws on its own: it covers the screen and
    // its Transform, not its parent's rectangle, places it.
    bool m_placedByCanvas = false;

    Vec2 m_anchorMin{0.5f};
    Vec2 m_anchorMax{0.5f};
    Vec2 m_anchoredPosition{0.0f};
    Vec2 m_sizeDelta{100.0f};
    Vec2 m_pivot{0.5f};
};

}  // namespace eng
