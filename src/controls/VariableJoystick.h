#pragma once

#include "controls/Joystick.h"

/// The movement stick with a mode chosen in the settings: fixed at home, shown where the finger lands,
/// or following the finger. Mode ("JostType") and buttons mode ("ButsControl") persist.
class VariableJoystick : public Joystick {
public:
    /// In the following mode, input magnitude beyond which the frame follows the finger.
    float moveThreshold = 1.0f;
    JoystickType joystickType = JoystickType::Fixed;
    /// The frame's home position in the fixed mode.
    eng::Vec2 fixedPosition{0.0f};

    float MoveThreshold() const { return moveThreshold; }
    void SetMoveThreshold(float v);

    /// Applies a mode: the fixed mode puts the frame home and shows it, the others hide it.
    void SetMode(JoystickType mode);
    /// Stores `joystType` as "JostType" and selects 2 following, 1 floating, anything else fixed.
    void SetModeByInt(int joystType);
    /// Switches buttons mode; shows the button graphic instead of the knob and keeps the "ButsControl" flag.
    void SetButsControl(bool butsCntrl);

    void Start() override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;

    /// Home position used when the frame's authored position is not clear of the screen corner.
    static constexpr float kDefaultHome = 190.0f;

    static void Reflect(eng::TypeBuilder<VariableJoystick>& t) {
        ReflectFields(t);
        t.Field("moveThreshold", &VariableJoystick::moveThreshold)
            .Field("joystickType", &VariableJoystick::joystickType)
            .Field("fixedPosition", &VariableJoystick::fixedPosition)
            .Op("SetModeByInt", &VariableJoystick::SetModeByInt)
            .Op("SetButsControl", &VariableJoystick::SetButsControl)
            .OpFn("SetMode", eng::ArgKind::Int, [](VariableJoystick& j, const eng::OpArg& a) {
                j.SetMode(static_cast<JoystickType>(std::get<int>(a)));
            });
    }

protected:
    void HandleInput(float magnitude, eng::Vec2 normalised, eng::Vec2 radius, eng::GameObject* camera) override;
};
