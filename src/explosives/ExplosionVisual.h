#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Sits on a visual-explosion template: at start it removes the smoke parts when the scene's smoke
/// switch is off and the light parts when its light switch is off.
class ExplosionVisual : public eng::Component {
public:
    /// The template's smoke parts.
    std::vector<eng::Ref<eng::GameObject>> smokeObj;
    /// The template's light parts.
    std::vector<eng::Ref<eng::GameObject>> lightObj;

    void Start() override;

    static void Reflect(eng::TypeBuilder<ExplosionVisual>& t) {
        t.Field("smokeObj", &ExplosionVisual::smokeObj).Field("lightObj", &ExplosionVisual::lightObj);
    }
};
