/*
 * Turns child order into anchor rectangles expressed as fractions of the parent. Arrange picks the
 * column and row counts by the parent's shape, then walks the children and writes only the values
 * that differ.
 */
#include "platform/ui/GridAnchors.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace eng {

void GridAnchors::Reflect(TypeBuilder<GridAnchors>& t) {
    t.Field("columns", &GridAnchors::columns)
        .Field("rows", &GridAnchors::rows)
        .Field("portraitColumns", &GridAnchors::portraitColumns)
        .Field("portraitRows", &GridAnchors::portraitRows)
        .Field("spacing", &GridAnchors::spacing)
        .Op("Arrange", &GridAnchors::Arrange);
}

void GridAnchors::Arrange() {
    const RectTransform* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    const Rect r = own->rect();
    const bool portrait = r.height > r.width;
    // At least one column and row, which keeps the divisions below defined.
    const int cols = std::max(1, portrait ? portraitColumns : columns);
    const int rowCount = std::max(1, portrait ? portraitRows : rows);
    int i = 0;
    for (Transform* child : transform().children()) {
        if (i >= cols * rowCount) break;
        RectTransform* rt = child->gameObject().GetComponent<RectTransform>();
        const int c = i % cols, row = i / cols;
        // Counted before the check, so a child without a RectTransform still uses up a cell.
        ++i;
        if (!rt) continue;
        // Anchors run upwards while rows run down, hence the subtraction from 1. In a 3 x 2 grid
        // child 4 has column 1, row 1 and spans (1/3, 0) to (2/3, 1/2).
        const Vec2 min(static_cast<float>(c) / cols, 1.0f - static_cast<float>(row + 1) / rowCount);
        const Vec2 max(static_cast<float>(c + 1) / cols, 1.0f - static_cast<float>(row) / rowCount);
        if (rt->anchorMin() != min || rt->anchorMax() != max) rt->SetAnchors(min, max);
        if (rt->pivot() != Vec2(0.5f, 0.5f)) rt->SetPivot(Vec2(0.5f, 0.5f));
        if (rt->anchoredPosition() != Vec2(0.0f)) rt->SetAnchoredPosition(Vec2(0.0f));
        // With stretched anchors a negative size delta shrinks the child: 14 leaves 7 units on
        // each side.
        if (rt->sizeDelta() != Vec2(-spacing)) rt->SetSizeDelta(Vec2(-spacing));
    }
}

}  // namespace eng
