#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace eng {

/// A control that runs `onClick` (no argument, or each binding's fixed argument) when clicked.
class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    /// Clicks the button from code (runs onClick when it is interactable).
    void Press();

    void Start() override;
    static void Reflect(TypeBuilder<Button>& t);
};

}  // namespace eng
