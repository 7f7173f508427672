#pragma once

#include "controls/StickMath.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"

/// The movement stick's base: a frame with a knob that follows a pointer pressed on the control and
/// gives an input vector with components in -1..1. In buttons mode a four-direction graphic replaces
/// the knob and the input snaps to one of the four directions.
class Joystick : public eng::Component,
                 public eng::IPointerDownHandler,
                 public eng::IInitializePotentialDragHandler,
                 public eng::IDragHandler,
                 public eng::IPointerUpHandler {
public:
    /// How far the knob travels, as a fraction of the frame's radius.
    float handleRange = 1.0f;
    /// Input magnitudes up to this give no input.
    float deadZone = 0.0f;
    AxisOptions axisOptions = AxisOptions::Both;
    bool snapX = false;
    bool snapY = false;
    /// The stick's frame.
    eng::Ref<eng::RectTransform> background;
    /// The four-direction button graphic shown in buttons mode.
    eng::Ref<eng::RectTransform> buts;
    /// The knob.
    eng::Ref<eng::RectTransform> handle;
    bool buttonControl = false;
    /// The control's own rectangle, found at start.
    eng::Ref<eng::RectTransform> baseRect;
    /// The canvas enclosing the control, found at start.
    eng::Ref<eng::Canvas> canvas;
    /// The camera the canvas is rendered through, or none (overlay).
    eng::Ref<eng::GameObject> cam;
    /// The current input.
    eng::Vec2 input{0.0f};

    /// Input components as read by the movement component (snapped when snapX / snapY is set).
    float Horizontal() const;
    float Vertical() const;
    eng::Vec2 Direction() const { return {Horizontal(), Vertical()}; }

    float HandleRange() const { return handleRange; }
    void SetHandleRange(float v);
    float DeadZone() const { return deadZone; }
    void SetDeadZone(float v);
    AxisOptions GetAxisOptions() const { return axisOptions; }
    void SetAxisOptions(AxisOptions v) { axisOptions = v; }
    bool SnapX() const { return snapX; }
    void SetSnapX(bool v) { snapX = v; }
    bool SnapY() const { return snapY; }
    void SetSnapY(bool v) { snapY = v; }

    void Start() override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    /// The knob follows from the first pixel of movement (no drag threshold).
    void OnInitializePotentialDrag(eng::PointerEventData& eventData) override;
    /// Moves the knob with the pointer; the same for every kind of stick.
    void OnDrag(eng::PointerEventData& eventData) final;
    void OnPointerUp(eng::PointerEventData& eventData) override;

    /// Log line of a control that is not inside a canvas.
    static constexpr const char* kNoCanvasMessage = "The Joystick is not placed inside a canvas";

    static void Reflect(eng::TypeBuilder<Joystick>& t) { ReflectFields(t); }

protected:
    /// The input step after a drag moved the pointer: `magnitude` and `normalised` describe `input`,
    /// `radius` is half the frame's size.
    virtual void HandleInput(float magnitude, eng::Vec2 normalised, eng::Vec2 radius, eng::GameObject* camera);

    /// Anchored position of the frame that puts its centre under `screenPosition`.
    eng::Vec2 ScreenPointToAnchoredPosition(eng::Vec2 screenPosition);
    /// Shows or hides the frame.
    void ShowFrame(bool show);
    /// The camera of the enclosing canvas, or null for an overlay canvas.
    eng::GameObject* CanvasCamera() const;
    /// Moves the frame along with a finger that pulls the knob beyond `threshold` (the following mode).
    void FollowFinger(float magnitude, eng::Vec2 normalised, eng::Vec2 radius, float threshold);

    template <class T>
    static void ReflectFields(eng::TypeBuilder<T>& t) {
        t.Field("handleRange", &Joystick::handleRange)
            .Field("deadZone", &Joystick::deadZone)
            .Field("axisOptions", &Joystick::axisOptions)
            .Field("snapX", &Joystick::snapX)
            .Field("snapY", &Joystick::snapY)
            .Field("background", &Joystick::background)
            .Field("buts", &Joystick::buts)
            .Field("handle", &Joystick::handle)
            .Field("buttonControl", &Joystick::buttonControl)
            .Field("baseRect", &Joystick::baseRect)
            .Field("canvas", &Joystick::canvas)
            .Field("cam", &Joystick::cam)
            .Field("input", &Joystick::input);
    }
};
