#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/Transient.h"

namespace eng {

class Graphic;

/// Tints of a control's target graphic by state.
struct ColorBlock {
    Vec4 normalColor{1.0f};
    Vec4 highlightedColor{0.961f, 0.961f, 0.961f, 1.0f};
    Vec4 pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Vec4 selectedColor{0.961f, 0.961f, 0.961f, 1.0f};
    Vec4 disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1.0f;

    static void Reflect(StructBuilder<ColorBlock>& t) {
        t.Field("normalColor", &ColorBlock::normalColor)
            .Field("highlightedColor", &ColorBlock::highlightedColor)
            .Field("pressedColor", &ColorBlock::pressedColor)
            .Field("selectedColor", &ColorBlock::selectedColor)
            .Field("disabledColor", &ColorBlock::disabledColor)
            .Field("colorMultiplier", &ColorBlock::colorMultiplier);
    }
};

/// Base of the controls: the interactable switch and the tint of the target graphic (normal, pressed,
/// selected, disabled). A control that is not interactable ignores the pointer.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition : int { None = 0, ColorTint = 1 };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    /// The graphic tinted by state; the graphic on the control's own object when not set.
    Ref<Graphic> targetGraphic;

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    /// Interactable, enabled and on an active object.
    bool IsInteractable() const;
    bool isPressed() const { return *m_pressed; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    template <class T>
    static void ReflectSelectable(TypeBuilder<T>& t) {
        t.Field("interactable", &Selectable::m_interactable)
            .Field("transition", &Selectable::transition)
            .Field("colors", &Selectable::colors)
            .Field("targetGraphic", &Selectable::targetGraphic)
            .Op("SetInteractable", &T::SetInteractable);
    }

protected:
    /// Applies the tint of the current state to the target graphic.
    void ApplyTint();
    /// True while this control's object is the selected one.
    bool IsSelected() const;

    Transient<bool> m_pressed;

private:
    bool m_interactable = true;
};

}  // namespace eng
