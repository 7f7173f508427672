#pragma once

// Screen rectangles of interface elements for the layout tests: an element's world corners as an
// axis-aligned box, and the inside and overlap tests those layout checks share.

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace eng::test {

struct Box {
    float x0, y0, x1, y1;
};

/// The box around the element's rectangle on screen, in pixels.
inline Box BoxOf(const GameObject& go) {
    const auto c = go.GetComponent<RectTransform>()->GetWorldCorners();
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}
/// `in` lies within `out`, allowing `tol` pixels of rounding.
inline bool Inside(const Box& in, const Box& out, float tol = 1.0f) {
    return in.x0 >= out.x0 - tol && in.y0 >= out.y0 - tol && in.x1 <= out.x1 + tol && in.y1 <= out.y1 + tol;
}
/// The boxes share more than half a pixel in both directions.
inline bool Overlap(const Box& a, const Box& b) {
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5f && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5f;
}

}  // namespace eng::test
