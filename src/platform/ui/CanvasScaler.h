#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

namespace eng {

template <class T>
class TypeBuilder;

/// Chooses the scale factor of the canvas on the same object.
class CanvasScaler : public Component {
public:
    enum class ScaleMode : int {
        /// The scale factor is `scaleFactor`.
        ConstantPixelSize = 0,
        /// The scale factor makes `referenceResolution` fit the screen, weighting width against height
        /// by `matchWidthOrHeight` (0 width, 1 height) on a logarithmic scale.
        ScaleWithScreenSize = 1,
    };
    enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vec2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;

    /// The canvas scale factor for a screen of `screen` pixels (always positive and finite).
    float ComputeScaleFactor(Vec2 screen) const;

    static void Reflect(TypeBuilder<CanvasScaler>& t);
};

}  // namespace eng
