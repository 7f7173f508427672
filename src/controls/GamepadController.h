#pragma once

#include <string>
#include <vector>

#include "controls/LookRotator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Transient.h"

/// Play with a game controller: the left stick moves along the view, the right stick looks, the
/// d-pad's up and down rise and sink, the right trigger fires (the weapon's launch), the left trigger
/// places a charge, the right shoulder detonates every charge, the left shoulder and the d-pad's left
/// and right step through the weapons of the equipped pack, Start pauses and resumes (as Escape does).
/// Look sensitivity ("PadSens", degrees per second at full tilt = 120 × it) and invert-Y ("PadInvertY"
/// flag) are the controller's own settings, read from the preference store whenever they change.
/// Nothing but Start acts while a blocking panel (the pause menu, a browser) is shown.
class GamepadController : public eng::Component {
public:
    /// Movement in world units per second of real time at full tilt.
    float moveSpeed = 12.0f;
    /// Degrees per second of look at full tilt and sensitivity 1.
    float lookRate = 120.0f;
    eng::Ref<LookRotator> look;
    /// Panels that take the controller while they are shown; the pause menu is always one of them.
    std::vector<eng::Ref<eng::GameObject>> blockers;

    /// Preference keys of the controller settings.
    static constexpr const char* kSensKey = "PadSens";
    static constexpr const char* kInvertKey = "PadInvertY";
    /// The stored look sensitivity (1 when absent, not finite or not above 0) and invert flag.
    float sensitivity() const;
    bool invertY() const;

    void Start() override;
    void Update() override;

    /// Steps the equipped weapon by `delta` slots within its pack (wrapping); false when nothing changed.
    bool StepWeapon(int delta);

    static void Reflect(eng::TypeBuilder<GamepadController>& t) {
        t.Field("moveSpeed", &GamepadController::moveSpeed)
            .Field("lookRate", &GamepadController::lookRate)
            .Field("look", &GamepadController::look)
            .Field("blockers", &GamepadController::blockers)
            .Op("NextWeapon", &GamepadController::NextWeapon)
            .Op("PreviousWeapon", &GamepadController::PreviousWeapon);
    }

private:
    void NextWeapon() { StepWeapon(1); }
    void PreviousWeapon() { StepWeapon(-1); }
    bool Blocked() const;
    eng::Component* Find(const char* type) const;
    void CallLauncher(const char* op, bool placeOnly);

    bool m_rightPulled = false;  // trigger past half way last frame
    bool m_leftPulled = false;
};
