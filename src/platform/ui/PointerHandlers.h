#pragma once

// Interfaces through which components receive pointer, selection and keyboard events from the
// interface system. A component implements the ones it needs next to eng::Component; events go to the
// nearest object (the element hit or one of its ancestors) with an active, enabled component that
// implements the interface, and to every such component on that object.

#include <string>

#include "platform/ui/PointerEventData.h"
#include "platform/ui/UiInputEvent.h"

namespace eng {

/// A pointer went down on the element.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

/// The pointer that went down on the element was released (wherever it is now).
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

/// Press and release on the same element, without a drag taken by another element in between.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

/// A drag target was found at the press; it may switch off the drag threshold here.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

/// The pressed pointer moved beyond the drag threshold.
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

/// The pressed pointer moved while dragging.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

/// The dragging pointer was released.
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

/// The mouse wheel turned over the element.
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

/// The object became the selected one (keyboard focus).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};

/// The object stopped being the selected one.
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

/// Keyboard and text input while the object is selected.
class IKeyboardHandler {
public:
    virtual ~IKeyboardHandler() = default;
    /// UTF-8 text typed by the player.
    virtual void OnTextInput(const std::string& text) = 0;
    virtual void OnKey(const UiKeyEvent& key) = 0;
};

}  // namespace eng
