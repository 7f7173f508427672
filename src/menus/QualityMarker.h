#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

/// Marks the renderer's quality level in force on the graphics page: the preset button of that level
/// takes `activeColor`, the others `idleColor`, and `label` names the level.
class QualityMarker : public eng::Component {
public:
    /// The preset buttons' images, by quality level.
    std::vector<eng::Ref<eng::Image>> levels;
    eng::Ref<eng::Text> label;
    eng::Vec4 activeColor{0.95f, 0.62f, 0.18f, 1.0f};
    eng::Vec4 idleColor{0.22f, 0.24f, 0.28f, 1.0f};

    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

    static void Reflect(eng::TypeBuilder<QualityMarker>& t);

private:
    void Refresh();
};
