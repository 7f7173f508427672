#pragma once

#include "platform/core/Component.h"

namespace eng {

template <class T>
class TypeBuilder;

/// Places the children of its object in a grid of equal cells that fills its rectangle, through the
/// children's anchors: `columns` x `rows` while the rectangle is at least as wide as tall,
/// `portraitColumns` x `portraitRows` otherwise. Child i takes cell i, row by row from the top left;
/// children past the last cell keep their place. Inactive children keep their cell too, so a page's
/// slots stay where they are whichever are shown.
class GridAnchors : public Component {
public:
    int columns = 3;
    int rows = 2;
    int portraitColumns = 2;
    int portraitRows = 3;
    /// Gap between cells, in canvas units (half of it is also left at the edges).
    float spacing = 14.0f;

    /// Places the children now (also done every frame after the updates).
    void Arrange();

    void OnEnable() override { Arrange(); }
    void LateUpdate() override { Arrange(); }

    static void Reflect(TypeBuilder<GridAnchors>& t);
};

}  // namespace eng
