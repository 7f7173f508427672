/*
 * Scrolls by moving the content's anchored y, which is the only record of the scroll position.
 * Drag, wheel and ScrollIntoView all go through ScrollBy to ScrollTo, which clamps the offset and
 * then refreshes the scroll bar. LateUpdate repeats this with the current offset, so changes of
 * size made elsewhere are picked up without a notification.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace eng {

void ScrollRect::Reflect(TypeBuilder<ScrollRect>& t) {
    t.Field("content", &ScrollRect::content)
        .Field("handle", &ScrollRect::handle)
        .Field("wheelStep", &ScrollRect::wheelStep)
        .Op("ScrollTo", &ScrollRect::ScrollTo);
}

float ScrollRect::offset() const {
    const RectTransform* c = content.Get();
    return c ? c->anchoredPosition().y : 0.0f;
}

float ScrollRect::maxOffset() const {
    const RectTransform* c = content.Get();
    const RectTransform* view = gameObject().GetComponent<RectTransform>();
    if (!c || !view) return 0.0f;
    // Content 1000 high in a viewport 400 high can scroll by 600; shorter content gives 0, which
    // pins it to the top.
    return std::max(0.0f, c->rect().height - view->rect().height);
}

void ScrollRect::ScrollTo(float units) {
    RectTransform* c = content.Get();
    // NaN has to be refused here, because std::clamp would let it through into the content's
    // position.
    if (!c || !std::isfinite(units)) return;
    Vec2 p = c->anchoredPosition();
    const float y = std::clamp(units, 0.0f, maxOffset());
    if (p.y != y) {
        p.y = y;
        c->SetAnchoredPosition(p);
    }
    // Runs even when the offset did not change, since the share shown by the handle also depends
    // on both heights.
    UpdateHandle();
}

void ScrollRect::ScrollIntoView(const RectTransform& target) {
    const RectTransform* view = gameObject().GetComponent<RectTransform>();
    if (!view || !content) return;
    // Corners in screen pixels, y up; the offset grows as the content moves up.
    const auto v = view->GetWorldCorners();
    const auto t = target.GetWorldCorners();
    const float viewTop = std::max(v[1].y, v[2].y), viewBottom = std::min(v[0].y, v[3].y);
    const float top = std::max(t[1].y, t[2].y), bottom = std::min(t[0].y, t[3].y);
    const float scale = CanvasScale();
    // The top edge takes precedence, so a target too tall to fit is aligned by its top. At scale
    // 2, a top 50 pixels above the viewport scrolls by -25 units, and a bottom 30 pixels below it
    // by +15.
    if (top > viewTop || top - bottom > viewTop - viewBottom)
        ScrollBy(-(top - viewTop) / scale);
    else if (bottom < viewBottom)
        ScrollBy((viewBottom - bottom) / scale);
}

bool ScrollRect::Shows(const RectTransform& target) const {
    const RectTransform* view = gameObject().GetComponent<RectTransform>();
    if (!view) return false;
    const auto v = view->GetWorldCorners();
    const auto t = target.GetWorldCorners();
    // The corners are in pixels, so half a canvas unit is converted: at scale 2 the tolerance is 1
    // pixel.
    const float slack = 0.5f * CanvasScale();
    return std::max(t[1].y, t[2].y) <= std::max(v[1].y, v[2].y) + slack &&
           std::min(t[0].y, t[3].y) >= std::min(v[0].y, v[3].y) - slack;
}

float ScrollRect::CanvasScale() const {
    const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
    const float s = canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f;
    // Callers divide by this value, so zero, negative and NaN scales fall back to 1.
    return s > 0.0f ? s : 1.0f;
}

void ScrollRect::OnEnable() { ScrollTo(offset()); }

// The viewport or the content may have changed size (a new screen shape, a layout pass): keep the
// offset inside the new range.
void ScrollRect::LateUpdate() { ScrollTo(offset()); }

// Nothing to record: OnDrag works from the movement in each event, not from a starting point.
void ScrollRect::OnBeginDrag(PointerEventData&) {}

// Screen y grows upwards, so dragging up moves the content up: further down the page.
void ScrollRect::OnDrag(PointerEventData& e) { ScrollBy(e.delta.y / CanvasScale()); }

void ScrollRect::OnScroll(PointerEventData& e) { ScrollBy(-e.scrollDelta.y * wheelStep); }

void ScrollRect::UpdateHandle() {
    RectTransform* h = handle.Get();
    const RectTransform* c = content.Get();
    const RectTransform* view = gameObject().GetComponent<RectTransform>();
    if (!h || !c || !view) return;
    const float total = c->rect().height, shown = view->rect().height;
    const bool scrolls = total > shown + 0.5f && shown > 0.0f;
    // The bar (the handle's track) shows only while there is something to scroll.
    Transform* track = h->transform().parent();
    // When the handle has no parent, or sits directly under this object, only the handle is
    // toggled; otherwise hiding the bar would deactivate the scroll view itself.
    GameObject& bar = track && track != &transform() ? track->gameObject() : h->gameObject();
    if (bar.activeSelf() != scrolls) bar.SetActive(scrolls);
    if (!scrolls) return;
    const float share = shown / total;
    const float top = 1.0f - offset() / total;
    // With 1000 units of content, 400 shown and an offset of 300, the share is 0.4 and the handle
    // spans 0.3 to 0.7 of the track. At the full offset of 600 it spans 0 to 0.4.
    const Vec2 lo(h->anchorMin().x, std::max(0.0f, top - share)), hi(h->anchorMax().x, top);
    // LateUpdate comes through here too, so unchanged anchors are not set again, which would lay
    // out the handle's subtree.
    if (lo != h->anchorMin() || hi != h->anchorMax()) h->SetAnchors(lo, hi);
}

}  // namespace eng
