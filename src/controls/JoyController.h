#pragma once

#include "controls/VariableJoystick.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Toggle.h"

/// Moves the player's viewpoint with the movement stick along the viewpoint's own axes, a fixed step
/// per frame while the screen is touched, inside the world box.
class JoyController : public eng::Component {
public:
    /// Movement speed (the step per frame at full deflection is half of it).
    float speed = 1.0f;
    /// The movement stick; the scene's movement stick when not set.
    eng::Ref<VariableJoystick> jostick;
    /// The movement stick's buttons setting; the toggle bound to SetButsControl when not set.
    eng::Ref<eng::Toggle> butsControl;
    /// The step of the current frame, in the viewpoint's axes.
    eng::Vec3 moveVector{0.0f};

    void Awake() override;
    void Update() override;

    static void Reflect(eng::TypeBuilder<JoyController>& t) {
        t.Field("speed", &JoyController::speed)
            .Field("jostick", &JoyController::jostick)
            .Field("butsControl", &JoyController::butsControl)
            .Field("moveVector", &JoyController::moveVector);
    }
};
