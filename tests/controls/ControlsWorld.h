#pragma once

// A headless world with an in-memory preference store, for the control components.

#include <memory>

#include "controls/RegisterControlsComponents.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

struct ControlsWorld {
    ControlsWorld() {
        RegisterControlsComponents();
        world.SetService<eng::PrefStore>(prefs.get());
    }
    /// Replaces the scene with one built by `build`, the way a scene load does: everything it makes
    /// wakes together; the starts follow in the next frame.
    template <class F>
    void NewScene(F build) {
        world.SetSceneLoader([build](eng::World&, eng::Scene& s, int, std::string&) {
            build(s);
            return true;
        });
        world.LoadSceneNow(1);
    }

    std::unique_ptr<eng::PrefStore> prefs = std::make_unique<eng::PrefStore>("");
    eng::World world;
};
