#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// The pause button: opens and closes the menu panel, toggles it with the platform's back/cancel
/// button, and initialises the menu when the scene starts.
class Pausepress : public eng::Component {
public:
    /// Flipped on every press of the cancel button; false again when the menu is closed by its
    /// Continue button or left in builder mode.
    bool paused = false;
    /// The pause-menu panel (carries the PauseMenu).
    eng::Ref<eng::GameObject> menu;

    /// Execution order: earlier than the browsers, whose starts read the speed the menu keeps.
    static constexpr int kOrder = -100;

    void Start() override;
    void Update() override;
    /// Shows the menu and pauses.
    void Paus();
    /// Resumes and hides the menu.
    void Cont();

    static void Reflect(eng::TypeBuilder<Pausepress>& t) {
        t.Order(kOrder)
            .Field("paused", &Pausepress::paused)
            .Field("menu", &Pausepress::menu)
            .Op("Paus", &Pausepress::Paus)
            .Op("Cont", &Pausepress::Cont);
    }
};
