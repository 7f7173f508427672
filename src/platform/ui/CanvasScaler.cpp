/*
 * Derives one scale factor from the chosen mode, then forces it to be positive and finite.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflect.h"

namespace eng {

void CanvasScaler::Reflect(TypeBuilder<CanvasScaler>& t) {
    t.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::ComputeScaleFactor(Vec2 screen) const {
    float s = 1.0f;
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize) {
        const Vec2 ref = glm::max(referenceResolution, Vec2(1.0f));
        const Vec2 sc = glm::max(screen, Vec2(1.0f));
        switch (screenMatchMode) {
            // The smaller ratio keeps the whole reference area on screen; Shrink takes the larger,
            // so one axis may show less of it.
            case ScreenMatchMode::Expand: s = std::min(sc.x / ref.x, sc.y / ref.y); break;
            case ScreenMatchMode::Shrink: s = std::max(sc.x / ref.x, sc.y / ref.y); break;
            default: {
                const float w = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
                const float logW = std::log2(sc.x / ref.x);
                const float logH = std::log2(sc.y / ref.y);
                // Blending logarithms makes doubling and halving cancel out. An 800x600 reference
                // on 1600x600 at weight 0.5 gives 2^0.5, about 1.41.
                s = std::exp2(logW + (logH - logW) * w);
            }
        }
    } else {
        s = scaleFactor;
    }
    // Catches NaN, infinity, zero and negative factors, because pixel distances are divided by the
    // scale.
    if (!std::isfinite(s) || s <= 1e-4f) s = 1e-4f;
    return s;
}

}  // namespace eng
