/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle, a pivot position and
 * matrices, and copies the pivot position into the object's Transform. The setters store their
 * value and then run ApplyLayout, over the subtree when the size or pivot may have changed.
 * Queries such as rect() and localToWorld() cache nothing and climb the parent chain on each call,
 * so they follow the current fields even before a layout pass. An element placed by its canvas, or
 * whose parent has no RectTransform, takes its place from its Transform instead.
 */
#include "platform/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransformUtility.h"

namespace eng {

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::m_anchorMin)
        .Field("anchorMax", &RectTransform::m_anchorMax)
        .Field("anchoredPosition", &RectTransform::m_anchoredPosition)
        .Field("sizeDelta", &RectTransform::m_sizeDelta)
        .Field("pivot", &RectTransform::m_pivot);
}

void RectTransform::SetAnchorMin(Vec2 v) {
    m_anchorMin = v;
    ChildrenChanged();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    m_anchorMax = v;
    ChildrenChanged();
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    m_anchorMin = min;
    m_anchorMax = max;
    ChildrenChanged();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    m_anchoredPosition = v;
    ApplyLayout(false);  // children sit relative to the pivot and do not move locally
}
void RectTransform::SetSizeDelta(Vec2 v) {
    m_sizeDelta = v;
    ChildrenChanged();
}
void RectTransform::SetPivot(Vec2 v) {
    m_pivot = v;
    ChildrenChanged();
}

Vec2 RectTransform::offsetMin() const { return m_anchoredPosition - m_sizeDelta * m_pivot; }
Vec2 RectTransform::offsetMax() const { return m_anchoredPosition + m_sizeDelta * (Vec2(1.0f) - m_pivot); }

// Moves the lower-left corner and leaves the upper-right one where it is. With anchored position
// 10, size delta 100 and pivot 0.5 the offsets are -40 and 60; setting the lower one to -20 gives
// d = 20, size delta 80 and anchored position 20, so the upper offset is still 60.
void RectTransform::SetOffsetMin(Vec2 v) {
    const Vec2 d = v - offsetMin();
    m_sizeDelta -= d;
    m_anchoredPosition += d * (Vec2(1.0f) - m_pivot);
    ChildrenChanged();
}

void RectTransform::SetOffsetMax(Vec2 v) {
    const Vec2 d = v - offsetMax();
    m_sizeDelta += d;
    m_anchoredPosition += d * m_pivot;
    ChildrenChanged();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const Vec2 parentSize = parentRect().size();
    // The anchors' span already supplies part of the length, so only the rest is stored: 600 units
    // across a fully stretched 800-unit parent give 600 - 800 = -200.
    m_sizeDelta[i] = size - parentSize[i] * (m_anchorMax[i] - m_anchorMin[i]);
    ChildrenChanged();
}

RectTransform* RectTransform::parentRectTransform() const {
    const Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
    const RectTransform* p = parentRectTransform();
    // With an empty parent rectangle the anchors contribute nothing, so rect() gets the size delta
    // as its size.
    return p ? p->rect() : Rect();
}

Rect RectTransform::rect() const {
    const Rect pr = parentRect();
    const Vec2 size = pr.size() * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    return Rect(-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y);
}

Vec2 RectTransform::LocalPivotPosition() const {
    const Rect pr = parentRect();
    // An 800-wide parent with a centred pivot starts at x = -400, so anchors 0.25 and 0.75 lie at
    // -200 and 200, and a pivot of 0.5 selects 0 before the anchored position is added.
    const Vec2 refMin = pr.min() + m_anchorMin * pr.size();
    const Vec2 refMax = pr.min() + m_anchorMax * pr.size();
    return refMin + (refMax - refMin) * m_pivot + m_anchoredPosition;
}

Mat4 RectTransform::localToWorld() const {
    const RectTransform* p = parentRectTransform();
    if (!p || m_placedByCanvas) return transform().localToWorldMatrix();
    const Vec2 lp = LocalPivotPosition();
    const Transform& t = transform();
    // Translation, rotation, scale, in this order: rotation and scale then act about the pivot,
    // which is the local origin.
    Mat4 m = glm::translate(Mat4(1.0f), Vec3(lp.x, lp.y, t.localPosition().z));
    m *= glm::mat4_cast(t.localRotation());
    m = glm::scale(m, t.localScale());
    return p->localToWorld() * m;
}

Vec3 RectTransform::position() const { return Vec3(localToWorld()[3]); }

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {Vec3(r.x, r.y, 0.0f), Vec3(r.x, r.yMax(), 0.0f), Vec3(r.xMax(), r.yMax(), 0.0f), Vec3(r.xMax(), r.y, 0.0f)};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    const Mat4 m = localToWorld();
    std::array<Vec3, 4> c = GetLocalCorners();
    for (Vec3& v : c) v = Vec3(m * Vec4(v, 1.0f));
    return c;
}

Rect RectTransform::ScreenRect() const {
    const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
    const GameObject* cam = canvas ? canvas->eventCamera() : nullptr;
    const std::array<Vec3, 4> c = GetWorldCorners();
    // Inverted start bounds, so that the first corner replaces both. All four corners are needed
    // because a rotated element can have its extremes at any of them.
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Vec3& v : c) {
        const Vec2 s = RectTransformUtility::WorldToScreenPoint(cam, v);
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
    }
    return Rect::MinMax(lo, hi);
}

void RectTransform::ApplyLayout(bool recursive) {
    if (parentRectTransform() && !m_placedByCanvas) {
        Transform& t = transform();
        const Vec2 lp = LocalPivotPosition();
        const Vec3 cur = t.localPosition();
        if (cur.x != lp.x || cur.y != lp.y) t.SetLocalPosition(Vec3(lp.x, lp.y, cur.z));
    }
    if (!recursive) return;
    // A child without a RectTransform ends the descent on its branch.
    for (Transform* c : transform().children())
        if (RectTransform* rt = c->gameObject().GetComponent<RectTransform>()) rt->ApplyLayout(true);
}

void RectTransform::ChildrenChanged() { ApplyLayout(true); }

}  // namespace eng
