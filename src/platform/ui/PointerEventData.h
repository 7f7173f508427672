#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"

namespace eng {

/// What the interface system hit under a pointer.
struct RaycastResult {
    Ref<GameObject> gameObject;  ///< the element hit (the graphic's object)
    Vec2 screenPosition{0.0f};
    int depth = 0;  ///< draw position on its canvas; higher is nearer the viewer
    int sortingOrder = 0;
    bool isValid() const { return static_cast<bool>(gameObject); }
};

/// One pointer (a touch, or the mouse acting as a touch) as handlers see it. Positions are screen
/// pixels, origin bottom-left, y up.
class PointerEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    int pointerId = 0;
    InputButton button = InputButton::Left;
    Vec2 position{0.0f};
    /// Movement since the last event of this pointer.
    Vec2 delta{0.0f};
    Vec2 pressPosition{0.0f};
    /// Wheel movement of a scroll event (y positive away from the user).
    Vec2 scrollDelta{0.0f};
    /// The element under the pointer when this event was made.
    RaycastResult pointerCurrentRaycast;
    /// The element under the pointer when it was pressed.
    RaycastResult pointerPressRaycast;
    /// The object that took the press (its press or click handler), or empty.
    Ref<GameObject> pointerPress;
    /// The object that takes drag events, or empty.
    Ref<GameObject> pointerDrag;
    /// Camera of the canvas that took the press (null for overlay canvases).
    GameObject* pressEventCamera = nullptr;
    /// Camera of the canvas of the element currently under the pointer.
    GameObject* enterEventCamera = nullptr;
    bool eligibleForClick = false;
    bool dragging = false;
    /// When false the drag begins with the first movement instead of after the drag threshold.
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0.0;
    /// Set by a handler to tell later handlers the event is dealt with.
    bool used = false;

    void Use() { used = true; }
    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
};

}  // namespace eng
