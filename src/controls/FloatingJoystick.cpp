/*
 * Places the frame under the press and shows it before the base class measures the pointer against
 * it, then hides it on release.
 */
#include "controls/FloatingJoystick.h"

void FloatingJoystick::Start() {
    Joystick::Start();
    ShowFrame(false);
}

void FloatingJoystick::OnPointerDown(eng::PointerEventData& eventData) {
    if (background) background->SetAnchoredPosition(ScreenPointToAnchoredPosition(eventData.position));
    ShowFrame(true);
    Joystick::OnPointerDown(eventData);
}

void FloatingJoystick::OnPointerUp(eng::PointerEventData& eventData) {
    ShowFrame(false);
    Joystick::OnPointerUp(eventData);
}
