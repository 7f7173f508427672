#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

/// The settings panel's game-controller rows: look sensitivity of the right stick ("PadSens", a float)
/// and invert-Y ("PadInvertY", a flag). The controls show the stored values when the panel starts and
/// store every change at once; the controller reads them as it plays.
class GamepadSettings : public eng::Component {
public:
    eng::Ref<eng::Slider> sensSlider;
    eng::Ref<eng::Toggle> invertToggle;

    static constexpr const char* kSensKey = "PadSens";
    static constexpr const char* kInvertKey = "PadInvertY";

    void Start() override;
    /// Stores the sensitivity (values that are not finite or not above 0 are refused).
    void SetSensitivity(float value);
    void SetInvertY(bool on);

    static void Reflect(eng::TypeBuilder<GamepadSettings>& t) {
        t.Field("sensSlider", &GamepadSettings::sensSlider)
            .Field("invertToggle", &GamepadSettings::invertToggle)
            .Op("SetSensitivity", &GamepadSettings::SetSensitivity)
            .Op("SetInvertY", &GamepadSettings::SetInvertY);
    }
};
