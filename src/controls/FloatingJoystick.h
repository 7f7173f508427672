#pragma once

#include "controls/Joystick.h"

/// A movement stick that appears where the finger lands and hides on release (the variable stick held
/// in the floating mode).
class FloatingJoystick : public Joystick {
public:
    void Start() override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;

    static void Reflect(eng::TypeBuilder<FloatingJoystick>& t) { ReflectFields(t); }
};
