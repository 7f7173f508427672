/*
 * Binds each control class to a name string in the one shared type registry. The class given as
 * template argument and the string beside it must stay a matching pair, because the string is what
 * the registry is given to identify the type. A new control component needs its own line here to
 * be registered along with the rest.
 */
#include "controls/RegisterControlsComponents.h"

#include "controls/DesktopController.h"
#include "controls/GamepadController.h"
#include "controls/DynamicJoystick.h"
#include "controls/FixedJoystick.h"
#include "controls/FloatingJoystick.h"
#include "controls/JoyController.h"
#include "controls/Joystick.h"
#include "controls/Jost.h"
#include "controls/LookRotator.h"
#include "controls/PlayerController.h"
#include "controls/UIRotator.h"
#include "controls/VariableJoystick.h"
#include "platform/core/Reflect.h"

void RegisterControlsComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<Joystick>("Joystick");
    r.Add<VariableJoystick>("VariableJoystick");
    r.Add<FixedJoystick>("FixedJoystick");
    r.Add<FloatingJoystick>("FloatingJoystick");
    r.Add<DynamicJoystick>("DynamicJoystick");
    r.Add<Jost>("Jost");
    r.Add<JoyController>("JoyController");
    r.Add<LookRotator>("LookRotator");
    r.Add<UIRotator>("UIRotator");
    r.Add<PlayerController>("PlayerController");
    r.Add<DesktopController>("DesktopController");
    r.Add<GamepadController>("GamepadController");
}
