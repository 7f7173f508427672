/*
 * Holds a value in a range and shows it through a fill and a handle, whose anchors follow the
 * value's normalized position. Pointer input runs the other way: a screen point becomes a fraction
 * of the click rectangle, then a value, which updates the visuals and notifies listeners if it
 * differs. Awake must bring a loaded value into range before OnEnable first draws it.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace eng {

// The range and value are bound to the raw members, not to their setters, which is why Awake has
// to check what was loaded.
void Slider::Reflect(TypeBuilder<Slider>& t) {
    ReflectSelectable(t);
    t.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::m_minValue)
        .Field("maxValue", &Slider::m_maxValue)
        .Field("wholeNumbers", &Slider::m_wholeNumbers)
        .Field("value", &Slider::m_value)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Op("SetValue", &Slider::SetValue)
        .Op("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Op("SetNormalizedValue", &Slider::SetNormalizedValue);
}

float Slider::ClampValue(float v) const {
    if (!std::isfinite(v)) return m_value;  // refuse NaN and infinities: keep the value in force
    // The range may run downwards (minimum above maximum), but std::clamp needs its bounds in
    // ascending order.
    const float lo = std::min(m_minValue, m_maxValue), hi = std::max(m_minValue, m_maxValue);
    v = std::clamp(v, lo, hi);
    if (m_wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    const float nv = ClampValue(v);
    if (nv == m_value) return;
    m_value = nv;
    // The visuals are updated before the event, so listeners find the slider already showing the
    // new value.
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(m_value);
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == m_minValue) return;
    m_minValue = v;
    Set(m_value, true);
    // Needed even when Set returns early: the value may stay the same while its place in the range
    // moves. Value 5 in 0..10 sits at 0.5, but at 0.25 once the maximum becomes 20.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == m_maxValue) return;
    m_maxValue = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    if (on == m_wholeNumbers) return;
    m_wholeNumbers = on;
    Set(m_value, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero for an empty range. A downward range needs no special case: value 2
    // between 10 and 0 gives -8 / -10 = 0.8.
    if (m_maxValue == m_minValue) return 0.0f;
    return std::clamp((m_value - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    t = std::clamp(t, 0.0f, 1.0f);
    SetValue(m_minValue + (m_maxValue - m_minValue) * t);
}

// Writes the member directly rather than through Set. ClampValue could not repair a non-finite
// value here, because it falls back on m_value itself.
void Slider::Awake() {
    Selectable::Awake();
    // Content may give a value outside the range: bring it inside without notifying anyone.
    if (!std::isfinite(m_value)) m_value = m_minValue;
    const float lo = std::min(m_minValue, m_maxValue), hi = std::max(m_minValue, m_maxValue);
    m_value = std::clamp(m_value, lo, hi);
    if (m_wholeNumbers) m_value = std::round(m_value);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::Start() {
    UpdateVisuals();
    onValueChanged.Validate("slider '" + gameObject().name + "'");
}

void Slider::UpdateVisuals() {
    const float nv = normalizedValue();
    const int a = axis();
    if (RectTransform* fill = fillRect.Get()) {
        Image* img = fill->gameObject().GetComponent<Image>();
        // An image with a fill method is cropped by its fill amount and keeps its rectangle;
        // otherwise the rectangle itself is resized. At 0.25 it spans 0 to 0.25 of its parent
        // along the axis, or 0.75 to 1 when reversed.
        if (img && img->fillMethod != Image::FillMethod::None) {
            img->fillAmount = nv;
        } else {
            Vec2 mn(0.0f), mx(1.0f);
            if (reversed())
                mn[a] = 1.0f - nv;
            else
                mx[a] = nv;
            fill->SetAnchors(mn, mx);
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vec2 mn(0.0f), mx(1.0f);
        // Both anchors meet at one point along the axis, so the handle's length there comes from
        // its size delta alone; across the axis it stretches with its parent.
        mn[a] = mx[a] = reversed() ? 1.0f - nv : nv;
        handle->SetAnchors(mn, mx);
    }
}

// The area that maps to the whole range is the parent of the handle, or failing that of the fill.
// With neither, the pointer cannot move the value.
RectTransform* Slider::ClickRect() const {
    if (RectTransform* h = handleRect.Get())
        if (RectTransform* p = h->parentRectTransform()) return p;
    if (RectTransform* f = fillRect.Get())
        if (RectTransform* p = f->parentRectTransform()) return p;
    return nullptr;
}

void Slider::UpdateDrag(const PointerEventData& e, const GameObject* camera) {
    RectTransform* click = ClickRect();
    if (!click) return;
    const int a = axis();
    const Rect r = click->rect();
    const float len = r.size()[a];
    if (len <= 0.0f) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*click, e.position, camera, local)) return;
    // Local points are measured from the pivot, so this shifts them to start at the rectangle's
    // lower-left corner. On a centred track 200 long, local x = -50 becomes 50, a fraction of 0.25
    // with no grip offset.
    local -= r.position();
    const float t = std::clamp((local[a] - (*m_offset)[a]) / len, 0.0f, 1.0f);
    SetNormalizedValue(reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    Selectable::OnPointerDown(e);
    *m_offset = Vec2(0.0f);
    // Pressing the handle stores the grip and leaves the value alone; a press anywhere else moves
    // the value there at once.
    RectTransform* handle = handleRect.Get();
    Vec2 local;
    if (handle && ClickRect() &&
        RectTransformUtility::RectangleContainsScreenPoint(*handle, e.pointerPressRaycast.screenPosition, e.enterEventCamera) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.pointerPressRaycast.screenPosition,
                                                                 e.pressEventCamera, local)) {
        *m_offset = local;  // grabbed the handle: keep the grip point under the pointer
    } else {
        UpdateDrag(e, e.pressEventCamera);
    }
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each event, so a slider switched off in the middle of a drag stops following the
    // pointer.
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    UpdateDrag(e, e.pressEventCamera);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

}  // namespace eng
