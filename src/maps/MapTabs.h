#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"

/// Marks the map browser's tab of the selected pack: tab i takes `selectedColor` while the published
/// browser's pack is i, the others `idleColor`.
class MapTabs : public eng::Component {
public:
    /// Tab backgrounds, in pack order.
    std::vector<eng::Ref<eng::Image>> tabs;
    eng::Vec4 selectedColor{0.2f, 0.42f, 0.7f, 0.95f};
    eng::Vec4 idleColor{0.08f, 0.09f, 0.11f, 0.72f};

    void Update() override;

    static void Reflect(eng::TypeBuilder<MapTabs>& t) {
        t.Field("tabs", &MapTabs::tabs).Field("selectedColor", &MapTabs::selectedColor).Field("idleColor", &MapTabs::idleColor);
    }
};
