#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/ui/Transient.h"

namespace eng {

template <class T>
class TypeBuilder;

/// A second placement of its object's rectangle for screens taller than wide. The rectangle's own
/// values are the wide-screen placement; while the screen is in portrait the values here replace
/// them (the interface system switches before it lays out), so a phone held upright gets a layout
/// of its own without a second copy of the element.
class PortraitLayout : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f};

    void Awake() override;
    /// Puts the portrait values (true) or the wide-screen ones (false) on the rectangle; nothing
    /// when that placement is already in force.
    void Apply(bool portrait);

    static void Reflect(TypeBuilder<PortraitLayout>& t);

private:
    struct Placement {
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    };
    Transient<int> m_applied;  // 0 none yet, 1 wide, 2 portrait
    Transient<Placement> m_wide;
};

}  // namespace eng
