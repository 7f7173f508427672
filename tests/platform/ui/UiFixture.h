#pragma once

// A world with the interface system, a screen of known size and helpers that build elements.

#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"

namespace uitest {

class UiFixture : public ::testing::Test {
protected:
    UiFixture() : ui(world.AddSystem<eng::UiSystem>(world)) {
        eng::RegisterUiComponents();
        ui.SetScreenSize({800.0f, 600.0f});
    }

    /// A screen-overlay canvas; with `scale` other than 1 a constant-pixel-size scaler sets it.
    eng::Canvas* MakeCanvas(float scale = 1.0f, const std::string& name = "Canvas") {
        eng::GameObject* go = world.scene().CreateObject(name);
        if (scale != 1.0f) go->AddComponent<eng::CanvasScaler>()->scaleFactor = scale;
        auto* c = go->AddComponent<eng::Canvas>();
        ui.UpdateLayout();
        return c;
    }

    /// A rectangle under `parent` with the given anchors, pivot, anchored position and size.
    eng::RectTransform* MakeRect(eng::GameObject& parent, const std::string& name, eng::Vec2 anchorMin, eng::Vec2 anchorMax,
                                 eng::Vec2 pivot, eng::Vec2 pos, eng::Vec2 size) {
        eng::GameObject* go = world.scene().CreateObject(name, &parent.transform());
        auto* rt = go->AddComponent<eng::RectTransform>();
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    /// A rectangle with an image, anchored at the parent's lower-left corner with its own lower-left
    /// corner at `pos` (canvas units).
    eng::Image* MakeBox(eng::GameObject& parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size) {
        eng::RectTransform* rt = MakeRect(parent, name, {0, 0}, {0, 0}, {0, 0}, pos, size);
        return rt->gameObject().AddComponent<eng::Image>();
    }

    /// Runs one frame (events, starts, updates, drawing).
    void Frame() { world.Frame(1.0f / 60.0f); }

    /// A press and release at one point, routed in one frame.
    void Tap(eng::Vec2 p, int id = 0) {
        ui.PointerDown(id, p);
        ui.PointerUp(id, p);
        Frame();
    }

    eng::World world;
    eng::UiSystem& ui;
};

}  // namespace uitest
