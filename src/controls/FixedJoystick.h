#pragma once

#include "controls/Joystick.h"

/// A movement stick that always stays at its authored place (the variable stick held in the fixed mode).
class FixedJoystick : public Joystick {
public:
    static void Reflect(eng::TypeBuilder<FixedJoystick>& t) { ReflectFields(t); }
};
