/*
 * Passes a tenth of each drag step's pixel delta to the look component, so moving 50 pixels gives
 * an input of 5; with no look component, drags are ignored.
 */
#include "controls/UIRotator.h"

#include "platform/render/Camera.h"

void UIRotator::Awake() {
    if (lr) return;
    if (eng::Camera* cam = eng::Camera::main(scene())) lr = cam->gameObject().GetComponent<LookRotator>();
}

void UIRotator::OnInitializePotentialDrag(eng::PointerEventData& eventData) { eventData.useDragThreshold = false; }

void UIRotator::OnBeginDrag(eng::PointerEventData&) {}

void UIRotator::OnDrag(eng::PointerEventData& eventData) {
    if (lr) lr->RotateCam(eventData.delta.x / 10.0f, eventData.delta.y / 10.0f);
}
