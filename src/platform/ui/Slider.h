#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace eng {

class RectTransform;

/// A value between a minimum and a maximum chosen by dragging a handle along the handle's parent
/// rectangle (or by pressing anywhere on it: the value jumps there; pressing the handle itself keeps
/// the grip offset). With whole numbers the value is rounded. Every change of the value, by the player
/// or by code through SetValue, runs `onValueChanged` with the new value once; a value that clamps
/// or rounds to the current one runs nothing.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    /// Stretched from the start to the value along the fill rectangle's parent.
    Ref<RectTransform> fillRect;
    /// Placed at the value along its parent, which is the rectangle the pointer is measured in.
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    UiEvent onValueChanged;

    float minValue() const { return m_minValue; }
    float maxValue() const { return m_maxValue; }
    bool wholeNumbers() const { return m_wholeNumbers; }
    /// Changing the range or rounding re-clamps the value (notifying when that changes it).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);

    float value() const { return m_value; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    /// The value as a fraction of the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    static void Reflect(TypeBuilder<Slider>& t);

private:
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e, const GameObject* camera);
    int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    RectTransform* ClickRect() const;

    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    bool m_wholeNumbers = false;
    float m_value = 0.0f;
    Transient<Vec2> m_offset;  // grip point on the handle during a drag
};

}  // namespace eng
