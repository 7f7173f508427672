#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Shows the first-run tutorial panel until the player has closed it once.
class PlayerController : public eng::Component {
public:
    /// The tutorial panel.
    eng::Ref<eng::GameObject> tutor;

    /// Hides the panel when the stored "Tut" is 1.
    void Awake() override;
    /// Records that the tutorial was closed ("Tut" ← 1).
    void TutorEnd();

    static void Reflect(eng::TypeBuilder<PlayerController>& t) {
        t.Field("tutor", &PlayerController::tutor).Op("TutorEnd", &PlayerController::TutorEnd);
    }
};
