/*
 * Moves the frame under a new press and shows it before the base class measures the pointer
 * against it. During a drag the frame may also trail the finger, and release hides it.
 */
#include "controls/DynamicJoystick.h"

#include <cmath>

void DynamicJoystick::SetMoveThreshold(float v) { moveThreshold = std::fabs(v); }

void DynamicJoystick::Start() {
    Joystick::Start();
    ShowFrame(false);
}

void DynamicJoystick::OnPointerDown(eng::PointerEventData& eventData) {
    // OnDrag, reached through the base call below, measures from the frame's position, so the
    // frame has to be moved first.
    if (background) background->SetAnchoredPosition(ScreenPointToAnchoredPosition(eventData.position));
    ShowFrame(true);
    Joystick::OnPointerDown(eventData);
}

void DynamicJoystick::HandleInput(float magnitude, eng::Vec2 normalised, eng::Vec2 radius, eng::GameObject* camera) {
    FollowFinger(magnitude, normalised, radius, moveThreshold);
    Joystick::HandleInput(magnitude, normalised, radius, camera);
}

void DynamicJoystick::OnPointerUp(eng::PointerEventData& eventData) {
    ShowFrame(false);
    Joystick::OnPointerUp(eventData);
}
