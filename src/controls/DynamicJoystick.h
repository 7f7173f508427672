#pragma once

#include "controls/Joystick.h"

/// A movement stick that appears where the finger lands and follows a finger that pulls beyond
/// `moveThreshold` (the variable stick held in the following mode).
class DynamicJoystick : public Joystick {
public:
    float moveThreshold = 1.0f;

    float MoveThreshold() const { return moveThreshold; }
    void SetMoveThreshold(float v);

    void Start() override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;

    static void Reflect(eng::TypeBuilder<DynamicJoystick>& t) {
        ReflectFields(t);
        t.Field("moveThreshold", &DynamicJoystick::moveThreshold);
    }

protected:
    void HandleInput(float magnitude, eng::Vec2 normalised, eng::Vec2 radius, eng::GameObject* camera) override;
};
