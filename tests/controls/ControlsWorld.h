#pragma once

// A headless world for the control components: input (driven by injected touches and keys), the
// interface system on a 1280×720 screen, an in-memory preference store, and builders for the sticks.

#include <memory>
#include <string>

#include "controls/RegisterControlsComponents.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"

struct ControlsWorld {
    ControlsWorld() {
        eng::RegisterUiComponents();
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

    void Frame(float dt = 1.0f / 60.0f) { world.Frame(dt); }

    /// One finger: press, move and lift, each followed by a frame.
    void Press(eng::Vec2 p, int finger = 1) {
        input.InjectTouch(finger, eng::TouchPhase::Began, p);
        Frame();
    }
    void Move(eng::Vec2 p, int finger = 1) {
        input.InjectTouch(finger, eng::TouchPhase::Moved, p);
        Frame();
    }
    void Lift(eng::Vec2 p, int finger = 1) {
        input.InjectTouch(finger, eng::TouchPhase::Ended, p);
        Frame();
    }

    /// A screen-overlay canvas, scaled by a constant-pixel-size scaler when `scale` is not 1.
    static eng::GameObject* MakeCanvas(eng::Scene& s, float scale = 1.0f) {
        eng::GameObject* go = s.CreateObject("Canvas");
        if (scale != 1.0f) go->AddComponent<eng::CanvasScaler>()->scaleFactor = scale;
        go->AddComponent<eng::Canvas>();
        return go;
    }

    /// A rectangle under `parent` anchored at a point of the parent (anchor = pivot = `anchor`).
    static eng::RectTransform* MakeRect(eng::Scene& s, eng::GameObject& parent, const std::string& name,
                                        eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, bool image = true) {
        eng::GameObject* go = s.CreateObject(name, &parent.transform());
        auto* rt = go->AddComponent<eng::RectTransform>();
        rt->SetAnchors(anchor, anchor);
        rt->SetPivot(anchor);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        if (image) go->AddComponent<eng::Image>();
        return rt;
    }

    std::unique_ptr<eng::PrefStore> prefs = std::make_unique<eng::PrefStore>("");
    eng::World world;
    eng::InputSystem& input = world.AddSystem<eng::InputSystem>(false);
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
};
