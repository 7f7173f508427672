#pragma once

#include "controls/LookRotator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/PointerHandlers.h"

/// A screen area whose drags turn the view: a tenth of a degree of input per pixel.
class UIRotator : public eng::Component,
                  public eng::IInitializePotentialDragHandler,
                  public eng::IBeginDragHandler,
                  public eng::IDragHandler {
public:
    /// The look component it drives; the one on the main camera's object when not set.
    eng::Ref<LookRotator> lr;

    void Awake() override;
    /// Every pixel counts: no drag threshold.
    void OnInitializePotentialDrag(eng::PointerEventData& eventData) override;
    void OnBeginDrag(eng::PointerEventData& eventData) override;
    void OnDrag(eng::PointerEventData& eventData) override;

    static void Reflect(eng::TypeBuilder<UIRotator>& t) { t.Field("lr", &UIRotator::lr); }
};
