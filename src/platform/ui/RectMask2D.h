#pragma once

#include "platform/core/Component.h"

namespace eng {

template <class T>
class TypeBuilder;

/// Clips everything below its object to its rectangle, for drawing and for pointer input.
class RectMask2D : public Component {
public:
    static void Reflect(TypeBuilder<RectMask2D>&) {}
};

}  // namespace eng
