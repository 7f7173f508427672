#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"

/// The look stick: fixed at its home position or floating under the finger, with a buttons mode (only
/// while fixed) that snaps the input to four directions. At rest it hands over to the keyboard axes.
/// Its own image is the touch area, which takes touches only while the stick floats.
class Jost : public eng::Component,
             public eng::IPointerDownHandler,
             public eng::IInitializePotentialDragHandler,
             public eng::IDragHandler,
             public eng::IPointerUpHandler {
public:
    /// The stick's frame as a whole.
    eng::Ref<eng::RectTransform> joystickRect;
    /// The background: the image on the first child, found at start.
    eng::Ref<eng::Image> bgImg;
    /// The knob: the image on the first child of the background, found at start.
    eng::Ref<eng::Image> joystImg;
    /// The current input.
    eng::Vec2 inpVec{0.0f};
    /// The frame's home position, read at start.
    eng::Vec2 stJpos{0.0f};
    /// The fixed-stick setting.
    eng::Ref<eng::Toggle> jostTgl;
    /// The offset setting.
    eng::Ref<eng::Toggle> fixJostPosTgl;
    /// The buttons setting; shown only while the stick is fixed.
    eng::Ref<eng::Toggle> butsCtrlTgl;
    /// The four-direction button graphic.
    eng::Ref<eng::GameObject> butsCtrl;
    /// Input offset of the floating stick, scaled by the screen shape when the component wakes.
    float offset = 0.25f;
    /// Fixed at home (false: floating).
    bool fixpos = false;
    /// The offset is applied.
    bool offsetter = false;
    /// Buttons mode is chosen (in force only while fixed).
    bool buttonsControl = false;

    /// Stick input, or the keyboard/gamepad axis of the same name while the stick gives exactly 0.
    float Horizontal() const;
    float Vertical() const;

    /// Fixed-stick toggle: fixed at home (true) or floating (false, flag "NofixJost").
    void FixJost(bool stat);
    /// Buttons toggle (flag "ButsCtrl").
    void ButtonController(bool stat);
    /// Offset toggle (flag "fixJostPos").
    void FixPos(bool stat);

    void Awake() override;
    void Start() override;
    void OnPointerDown(eng::PointerEventData& eventData) override;
    /// The knob follows from the first pixel of movement (no drag threshold).
    void OnInitializePotentialDrag(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override;
    void OnPointerUp(eng::PointerEventData& eventData) override;

    static void Reflect(eng::TypeBuilder<Jost>& t) {
        t.Field("joystickRect", &Jost::joystickRect)
            .Field("bgImg", &Jost::bgImg)
            .Field("joystImg", &Jost::joystImg)
            .Field("inpVec", &Jost::inpVec)
            .Field("stJpos", &Jost::stJpos)
            .Field("jostTgl", &Jost::jostTgl)
            .Field("fixJostPosTgl", &Jost::fixJostPosTgl)
            .Field("butsCtrlTgl", &Jost::butsCtrlTgl)
            .Field("butsCtrl", &Jost::butsCtrl)
            .Field("offset", &Jost::offset)
            .Field("fixpos", &Jost::fixpos)
            .Field("offsetter", &Jost::offsetter)
            .Field("buttonsControl", &Jost::buttonsControl)
            .Op("FixJost", &Jost::FixJost)
            .Op("ButtonController", &Jost::ButtonController)
            .Op("FixPos", &Jost::FixPos);
    }

private:
    void SetFlag(const char* key, bool set);
    void ShowKnobAt(eng::Vec2 anchored);
};
