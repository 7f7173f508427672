#pragma once

#include "platform/core/Component.h"

namespace eng {

template <class T>
class TypeBuilder;

/// Lays out the active children of its object (blocks of fixed size) in rows from the top: as many
/// side by side as the object's width holds, each row centred, and makes the object as tall as the
/// rows need. With a ScrollRect viewport around it, a page of sections is three columns on a wide
/// screen and one scrolling column on a narrow one.
class FlowLayout : public Component {
public:
    /// Gap between blocks, both ways, and margin around them, in canvas units.
    float spacing = 20.0f;
    float padding = 16.0f;

    /// Places the children now (also done every frame after the updates).
    void Arrange();

    void OnEnable() override { Arrange(); }
    void LateUpdate() override { Arrange(); }

    static void Reflect(TypeBuilder<FlowLayout>& t);
};

}  // namespace eng
