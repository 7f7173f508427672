/*
 * Packs the active child rectangles into centred rows from the top down, then sets the object's
 * own height to fit them. Sizes come from each child's sizeDelta, and only positions, anchors and
 * pivots are changed.
 */
#include "platform/ui/FlowLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace eng {

void FlowLayout::Reflect(TypeBuilder<FlowLayout>& t) {
    t.Field("spacing", &FlowLayout::spacing).Field("padding", &FlowLayout::padding).Op("Arrange", &FlowLayout::Arrange);
}

void FlowLayout::Arrange() {
    RectTransform* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    std::vector<RectTransform*> blocks;
    for (Transform* child : transform().children())
        if (child->gameObject().activeSelf())
            if (auto* rt = child->gameObject().GetComponent<RectTransform>()) blocks.push_back(rt);
    const float width = own->rect().width;
    // With no blocks the height becomes a single padding.
    float y = padding, total = padding;
    std::size_t i = 0;
    while (i < blocks.size()) {
        // One row: as many blocks as fit (always at least one).
        std::size_t end = i;
        float rowWidth = 0.0f, rowHeight = 0.0f;
        while (end < blocks.size()) {
            const float w = blocks[end]->sizeDelta().x;
            const float next = rowWidth + (end > i ? spacing : 0.0f) + w;
            // The first block of a row is exempt, so one wider than the container still gets a row
            // and the outer loop advances. At width 300 with padding and spacing 10, blocks of 100
            // reach 210, then 320 exceeds 280, leaving two per row.
            if (end > i && next > width - 2.0f * padding) break;
            rowWidth = next;
            rowHeight = std::max(rowHeight, blocks[end]->sizeDelta().y);
            ++end;
        }
        // Those two start at 45; an overfull row starts at the padding.
        float x = std::max(padding, (width - rowWidth) * 0.5f);
        for (std::size_t k = i; k < end; ++k) {
            RectTransform* b = blocks[k];
            const Vec2 size = b->sizeDelta();
            if (b->anchorMin() != Vec2(0.0f, 1.0f) || b->anchorMax() != Vec2(0.0f, 1.0f))
                b->SetAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
            if (b->pivot() != Vec2(0.0f, 1.0f)) b->SetPivot(Vec2(0.0f, 1.0f));
            const Vec2 pos(x, -y);
            // Unchanged values are not written again, so repeating the arrangement leaves settled
            // blocks untouched.
            if (b->anchoredPosition() != pos) b->SetAnchoredPosition(pos);
            x += size.x + spacing;
        }
        y += rowHeight + spacing;
        // Takes back the spacing after the last row: two rows of 50 give 130.
        total = y - spacing + padding;
        i = end;
    }
    if (std::abs(own->rect().height - total) > 0.01f) own->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, total);
}

}  // namespace eng
