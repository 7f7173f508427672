#pragma once

// The look stick as the tests build it.

#include "ControlsWorld.h"
#include "controls/Jost.h"
#include "platform/ui/Toggle.h"

struct LookScene {
    Jost* jost = nullptr;
    eng::Image* area = nullptr;
    eng::RectTransform* frame = nullptr;
    eng::RectTransform* knob = nullptr;
    eng::GameObject* buttons = nullptr;
    eng::Toggle* fixTgl = nullptr;
    eng::Toggle* butsTgl = nullptr;
    eng::Toggle* offsetTgl = nullptr;
};

// The look stick's touch area is the right half of the screen; its frame (200 units, home (300, 250)
// in the area) holds the knob and the four-direction graphic.
inline LookScene BuildLook(eng::Scene& s, float areaX = 640) {
    LookScene r;
    eng::GameObject* canvas = ControlsWorld::MakeCanvas(s);
    eng::RectTransform* area = ControlsWorld::MakeRect(s, *canvas, "LookArea", {0, 0}, {areaX, 0}, {640, 720});
    r.area = area->gameObject().GetComponent<eng::Image>();
    r.area->color.a = 0.0f;
    r.jost = area->gameObject().AddComponent<Jost>();
    r.frame = ControlsWorld::MakeRect(s, area->gameObject(), "Frame", {0, 0}, {300, 250}, {200, 200});
    r.frame->SetPivot({0.5f, 0.5f});
    r.knob = ControlsWorld::MakeRect(s, r.frame->gameObject(), "Knob", {0.5f, 0.5f}, {0, 0}, {80, 80});
    r.buttons = &ControlsWorld::MakeRect(s, r.frame->gameObject(), "Buttons", {0.5f, 0.5f}, {0, 0}, {200, 200})->gameObject();
    auto toggle = [&](const char* name) {
        eng::RectTransform* rt = ControlsWorld::MakeRect(s, *canvas, name, {0, 1}, {0, 0}, {40, 40});
        return rt->gameObject().AddComponent<eng::Toggle>();
    };
    r.fixTgl = toggle("FixToggle");
    r.butsTgl = toggle("ButtonsToggle");
    r.offsetTgl = toggle("OffsetToggle");
    r.jost->joystickRect = r.frame;
    r.jost->butsCtrl = r.buttons;
    r.jost->jostTgl = r.fixTgl;
    r.jost->butsCtrlTgl = r.butsTgl;
    r.jost->fixJostPosTgl = r.offsetTgl;
    return r;
}

