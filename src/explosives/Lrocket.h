#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"
#include "platform/physics/Rigidbody.h"

/// Gives a fired object its own motion: one push at start (a thrown object), or sustained thrust along
/// its nose with an optional random wobble that follows the scatter setting. Contacts are its charge's.
class Lrocket : public eng::Component {
public:
    /// One push at start and nothing after; false: sustained thrust.
    bool onceShot = false;
    /// Smoke trail child; may be empty.
    eng::Ref<eng::GameObject> smok;
    /// Light child; may be empty.
    eng::Ref<eng::GameObject> light;
    /// Speed factor; adjusted once at start for randomness and game speed.
    float speed = 1.0f;
    /// The object's rigid body, looked up at start.
    eng::Ref<eng::Rigidbody> rb;

    void Start() override;
    void Update() override;

    /// The game speed a rocket assumes while the time scale is 0: the pause menu's class-wide kept
    /// speed `PauseMenu.gams` (its initial 0.25 when the menus are not registered).
    static float KeptGameSpeed();

    static void Reflect(eng::TypeBuilder<Lrocket>& t) {
        t.Field("onceShot", &Lrocket::onceShot)
            .Field("smok", &Lrocket::smok)
            .Field("light", &Lrocket::light)
            .Field("speed", &Lrocket::speed)
            .Field("rb", &Lrocket::rb);
    }

private:
    /// The wobble: turns the nose about its right and up axes at rates redrawn every 0.05-0.35 s.
    eng::Routine RandRot();
};
