#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandlers.h"

namespace eng {

template <class T>
class TypeBuilder;
class RectTransform;

/// A vertical scroll view: the object's rectangle is the viewport (give it a RectMask2D and a
/// raycast-target Image so drags on empty space reach it), `content` is a child anchored to the
/// viewport's top whose height is the scrolled length. A drag that no control takes, or the mouse
/// wheel, moves the content; it never leaves a gap above or below. An optional `handle` inside a
/// track shows the visible share and place of the content.
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IScrollHandler {
public:
    Ref<RectTransform> content;
    /// Scroll-bar handle: its anchors are set to the visible share of its parent (the track), which is
    /// shown only while the content is longer than the viewport.
    Ref<RectTransform> handle;
    /// Canvas units moved per notch of the mouse wheel.
    float wheelStep = 60.0f;

    /// How far the content is scrolled down, in canvas units (0 at the top).
    float offset() const;
    /// Largest offset: the content height beyond the viewport (0 when it fits).
    float maxOffset() const;
    /// Scrolls to `units` below the top, clamped to 0..maxOffset().
    void ScrollTo(float units);
    void ScrollBy(float units) { ScrollTo(offset() + units); }
    /// Scrolls as little as needed for `target` (inside the content) to lie within the viewport; a
    /// target taller than the viewport shows its top.
    void ScrollIntoView(const RectTransform& target);
    /// Whether `target` lies within the viewport now (to half a unit).
    bool Shows(const RectTransform& target) const;

    void OnEnable() override;
    void LateUpdate() override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    static void Reflect(TypeBuilder<ScrollRect>& t);

private:
    float CanvasScale() const;
    void UpdateHandle();
};

}  // namespace eng
