#pragma once

#include <string>

#include "platform/ui/Graphic.h"

namespace eng {

/// A coloured rectangle: plain, with rounded corners, or showing a sprite of the sprite atlas; it can
/// be filled partly (progress bars).
class Image : public Graphic {
public:
    enum class FillMethod : int { None = 0, Horizontal = 1, Vertical = 2 };

    /// Name of a sprite in the atlas; empty for a plain rectangle.
    std::string sprite;
    /// Corner radius in canvas units (plain rectangles and sprites alike); 0 for square corners.
    float cornerRadius = 0.0f;
    /// Keeps the sprite's aspect ratio, centred in the rectangle.
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::None;
    /// Shown fraction, 0..1, from the left (bottom) or, with fillOrigin 1, from the right (top).
    float fillAmount = 1.0f;
    int fillOrigin = 0;

    void Populate(UiDrawBuilder& builder, const Rect& rect) override;
    bool IsRaycastLocationValid(Vec2 local, const Rect& rect) const override;

    static void Reflect(TypeBuilder<Image>& t);
};

}  // namespace eng
