/*
 * Adds placement and visibility of the frame around the base stick's own pointer handling. Start
 * reads the stored mode and applies it; after that the pointer methods branch on joystickType to
 * decide whether the frame appears on touch and vanishes on release, and HandleInput decides
 * whether it trails the finger.
 */
#include "controls/VariableJoystick.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

using eng::Vec2;

void VariableJoystick::SetMoveThreshold(float v) { moveThreshold = std::fabs(v); }

void VariableJoystick::Start() {
    Joystick::Start();
    const Vec2 authored = background ? background->anchoredPosition() : Vec2(0.0f);
    // The home must be known before the mode is applied below, since the fixed mode moves the
    // frame there. Both coordinates have to exceed 10: an authored (50, 5) is replaced by (190,
    // 190).
    fixedPosition = (authored.x > 10.0f && authored.y > 10.0f) ? authored : Vec2(kDefaultHome);
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    SetModeByInt(prefs ? prefs->GetInt("JostType", 0) : 0);
}

void VariableJoystick::SetModeByInt(int joystType) {
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt("JostType", joystType);
    SetMode(joystType == 2 ? JoystickType::Dynamic : joystType == 1 ? JoystickType::Floating : JoystickType::Fixed);
}

void VariableJoystick::SetMode(JoystickType mode) {
    joystickType = mode;
    if (mode == JoystickType::Fixed) {
        if (background) background->SetAnchoredPosition(fixedPosition);
        ShowFrame(true);
    } else {
        ShowFrame(false);
    }
}

void VariableJoystick::SetButsControl(bool butsCntrl) {
    buttonControl = butsCntrl;
    // Without a button graphic only the in-memory flag changes; the knob and the stored key are
    // left alone.
    if (!buts) return;
    buts->gameObject().SetActive(butsCntrl);
    if (handle) handle->gameObject().SetActive(!butsCntrl);
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    if (butsCntrl) prefs->SetString("ButsControl", "");
    else if (prefs->HasKey("ButsControl")) prefs->DeleteKey("ButsControl");
}

void VariableJoystick::OnPointerDown(eng::PointerEventData& eventData) {
    if (joystickType != JoystickType::Fixed) {
        // The frame is moved and shown before the base handler runs, so the handler works with the
        // frame already at the touch point.
        if (background) background->SetAnchoredPosition(ScreenPointToAnchoredPosition(eventData.position));
        ShowFrame(true);
    }
    Joystick::OnPointerDown(eventData);
}

void VariableJoystick::HandleInput(float magnitude, Vec2 normalised, Vec2 radius, eng::GameObject* camera) {
    // The frame follows first, and the base then handles the same magnitude and direction values.
    if (joystickType == JoystickType::Dynamic) FollowFinger(magnitude, normalised, radius, moveThreshold);
    Joystick::HandleInput(magnitude, normalised, radius, camera);
}

void VariableJoystick::OnPointerUp(eng::PointerEventData& eventData) {
    if (joystickType != JoystickType::Fixed) ShowFrame(false);
    Joystick::OnPointerUp(eventData);
}
