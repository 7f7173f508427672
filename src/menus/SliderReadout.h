#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

namespace eng {
class Slider;
}

/// Shows a slider's value as a number in the text on its object, kept current every frame (also
/// while the game is paused): value (squared when `squared`) × `scale`, with `decimals` places and
/// `suffix` after it, so a volume reads "40 %" and the gravity slider "9.81".
class SliderReadout : public eng::Component {
public:
    eng::Ref<eng::Slider> slider;
    int decimals = 1;
    float scale = 1.0f;
    bool squared = false;
    std::string suffix;

    /// The text for slider value `v`.
    std::string Format(float v) const;

    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

    static void Reflect(eng::TypeBuilder<SliderReadout>& t);

private:
    void Refresh();
};
