/*
 * Converts a pointer position into `input`, measured from the frame's centre in units of its
 * radius, and moves the knob to match. A press is treated as a first drag, so both share OnDrag,
 * which filters the axes, calls the virtual HandleInput to limit the result and then places the
 * knob. Start must have run first, since it finds the canvas and centres the pivots this
 * arithmetic relies on. Derived sticks reuse the placement helpers at the end.
 */
#include "controls/Joystick.h"

#include <cmath>

#include "platform/app/DebugLog.h"
#include "platform/ui/RectTransformUtility.h"

using eng::Vec2;

float Joystick::Horizontal() const {
    // Snapping happens on reading; `input` itself stays unsnapped, so the knob still moves
    // smoothly.
    return snapX ? StickMath::SnapFloat(input.x, true, axisOptions, input) : input.x;
}

float Joystick::Vertical() const {
    return snapY ? StickMath::SnapFloat(input.y, false, axisOptions, input) : input.y;
}

void Joystick::SetHandleRange(float v) { handleRange = std::fabs(v); }

void Joystick::SetDeadZone(float v) { deadZone = std::fabs(v); }

void Joystick::Start() {
    // Passing the authored values through their setters makes negative ones positive.
    SetHandleRange(handleRange);
    SetDeadZone(deadZone);
    baseRect = gameObject().GetComponent<eng::RectTransform>();
    canvas = gameObject().GetComponentInParent<eng::Canvas>();
    if (!canvas) eng::DebugLogError(kNoCanvasMessage);
    const Vec2 centre(0.5f);
    if (background) background->SetPivot(centre);
    if (buts) buts->SetPivot(centre);
    if (handle) {
        // Centred anchors and pivot make the knob's anchored position an offset from the frame's
        // centre, as OnDrag assumes.
        handle->SetAnchors(centre, centre);
        handle->SetPivot(centre);
        handle->SetAnchoredPosition(Vec2(0.0f));
    }
}

void Joystick::OnPointerDown(eng::PointerEventData& eventData) { OnDrag(eventData); }

void Joystick::OnInitializePotentialDrag(eng::PointerEventData& eventData) { eventData.useDragThreshold = false; }

eng::GameObject* Joystick::CanvasCamera() const {
    if (!canvas) return nullptr;
    return canvas->renderMode == eng::RenderMode::ScreenSpaceCamera ? canvas->worldCamera.Get() : nullptr;
}

void Joystick::OnDrag(eng::PointerEventData& eventData) {
    if (!background) return;
    cam = CanvasCamera();
    const Vec2 centre = eng::RectTransformUtility::WorldToScreenPoint(cam.Get(), background->position());
    const Vec2 radius = background->rect().size() * 0.5f;
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // The radius is in canvas units and the pointer in screen pixels. With radius 100 and scale 2
    // the span is 200, so a pointer 100 pixels right of the centre gives 0.5.
    const Vec2 span = radius * scale;
    // A frame of no size has no meaningful input; keep the stick at rest rather than divide by zero.
    input = (span.x > 0.0f && span.y > 0.0f) ? (eventData.position - centre) / span : Vec2(0.0f);
    input = StickMath::FormatInput(input, axisOptions);
    // Magnitude and direction are taken before limiting, so an override can see how far the finger
    // went past the rim. The knob is placed afterwards because this call may change `input`.
    HandleInput(glm::length(input), StickMath::Normalized(input), radius, cam.Get());
    if (handle) handle->SetAnchoredPosition(input * radius * handleRange);
}

void Joystick::HandleInput(float magnitude, Vec2 normalised, Vec2, eng::GameObject*) {
    input = StickMath::LimitInput(input, magnitude, normalised, deadZone, buttonControl);
}

void Joystick::OnPointerUp(eng::PointerEventData&) {
    input = Vec2(0.0f);
    if (handle) handle->SetAnchoredPosition(Vec2(0.0f));
}

Vec2 Joystick::ScreenPointToAnchoredPosition(Vec2 screenPosition) {
    if (!baseRect || !background) return Vec2(0.0f);
    Vec2 local(0.0f);
    if (eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*baseRect, screenPosition, CanvasCamera(),
                                                                      local)) {
        // The actual size: a rectangle stretched to its parent has a size delta of (0, 0).
        const Vec2 size = baseRect->rect().size();
        // Adding pivot * size measures the point from the lower-left corner; subtracting anchor *
        // size measures it from the frame's anchor. For width 400, pivot 0.5, anchor 0 and local x
        // -100, the result is 100.
        return local - background->anchorMax() * size + baseRect->pivot() * size;
    }
    return Vec2(0.0f);
}

void Joystick::ShowFrame(bool show) {
    if (background) background->gameObject().SetActive(show);
}

void Joystick::FollowFinger(float magnitude, Vec2 normalised, Vec2 radius, float threshold) {
    if (!background || !(magnitude > threshold)) return;
    // Only the excess moves the frame: magnitude 1.5 with threshold 1 and radius 100 shifts it 50
    // canvas units towards the finger.
    const Vec2 difference = normalised * (magnitude - threshold) * radius;
    background->SetAnchoredPosition(background->anchoredPosition() + difference);
}
