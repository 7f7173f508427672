/*
 * Turns touches on the look stick into `inpVec`, which Horizontal and Vertical hand to readers.
 * Start loads the saved settings and applies them through the same methods the toggles use, so
 * those methods both change the state and store it. A press places the floating frame first and
 * then goes through OnDrag, which computes the input relative to the background. Release clears
 * the input, which lets the other input axes take over.
 */
#include "controls/Jost.h"

#include "controls/StickMath.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/RectTransformUtility.h"

using eng::Vec2;

namespace {

// The anchored position that puts `r`'s pivot under a screen point. With the frame anchored at the
// lower-left corner of a full-screen parent on a canvas of scale 1 this is the screen point itself; the
// conversion keeps the stick under the finger on scaled canvases and other anchorings too.
Vec2 AnchoredPositionUnder(const eng::RectTransform& r, Vec2 screen, const eng::GameObject* camera) {
    const eng::RectTransform* parent = r.parentRectTransform();
    if (!parent) return screen;
    Vec2 local(0.0f);
    // When the point cannot be converted, the frame stays where it is.
    if (!eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, screen, camera, local))
        return r.anchoredPosition();
    const eng::Rect pr = parent->rect();
    const Vec2 anchor = glm::mix(r.anchorMin(), r.anchorMax(), r.pivot());
    // Anchored positions count from the anchor point, local ones from the parent's pivot. In an
    // 800 by 600 parent with a centred pivot, pr.min() is (-400, -300), so with a lower-left
    // anchor the local point (-300, -200) becomes (100, 100).
    return local - (pr.min() + pr.size() * anchor);
}

}  // namespace

void Jost::Awake() {
    const eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    // The scaled value replaces the authored one, so running this twice would scale it twice.
    // Without an input system the offset is 0.
    offset = input ? StickMath::ScaleOffsetByScreen(offset, input->screenWidth(), input->screenHeight()) : 0.0f;
}

void Jost::Start() {
    // The home position must be read before FixJost below, which moves a fixed frame back to it.
    if (joystickRect) stJpos = joystickRect->anchoredPosition();
    if (eng::Transform* bg = transform().GetChild(0)) {
        bgImg = bg->gameObject().GetComponent<eng::Image>();
        if (eng::Transform* knob = bg->GetChild(0)) joystImg = knob->gameObject().GetComponent<eng::Image>();
    }
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    // This flag is stored inverted: with no key, or no preference store, the stick is fixed.
    fixpos = !(prefs && prefs->HasKey("NofixJost"));
    if (jostTgl) jostTgl->SetIsOn(fixpos);
    FixJost(fixpos);
    buttonsControl = prefs && prefs->HasKey("ButsCtrl");
    if (butsCtrlTgl) butsCtrlTgl->SetIsOn(buttonsControl);
    // Called after `fixpos` is settled, because the button graphic depends on both settings.
    ButtonController(buttonsControl);
}

// A flag is set by the key existing and cleared by deleting it; readers test only for presence.
void Jost::SetFlag(const char* key, bool set) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    if (set) prefs->SetString(key, "");
    else if (prefs->HasKey(key)) prefs->DeleteKey(key);
}

void Jost::FixJost(bool stat) {
    fixpos = stat;
    // Buttons mode is in force only while fixed, so a change of `fixpos` has to refresh which
    // graphic is shown.
    if (buttonsControl) ButtonController(true);
    if (joystickRect) joystickRect->gameObject().SetActive(stat);
    if (butsCtrlTgl) butsCtrlTgl->gameObject().SetActive(stat);
    // The whole touch area listens only while the stick floats.
    if (auto* area = gameObject().GetComponent<eng::Image>()) area->raycastTarget = !stat;
    if (!stat) {
        SetFlag("NofixJost", true);
    } else {
        if (joystickRect) joystickRect->SetAnchoredPosition(stJpos);
        SetFlag("NofixJost", false);
    }
}

void Jost::ButtonController(bool stat) {
    buttonsControl = stat;
    const bool inForce = stat && fixpos;
    if (joystImg) joystImg->gameObject().SetActive(!inForce);
    if (butsCtrl) butsCtrl->SetActive(inForce);
    // The choice itself is stored, not whether it is in force, so it survives a spell of floating.
    SetFlag("ButsCtrl", stat);
}

void Jost::FixPos(bool stat) {
    offsetter = stat;
    SetFlag("fixJostPos", stat);
}

void Jost::OnPointerDown(eng::PointerEventData& eventData) {
    if (!fixpos && joystickRect) {
        joystickRect->gameObject().SetActive(true);
        Vec2 at = AnchoredPositionUnder(*joystickRect, eventData.position, eventData.pressEventCamera);
        if (offsetter) at += Vec2(offset);
        joystickRect->SetAnchoredPosition(at);
    }
    OnDrag(eventData);
}

void Jost::OnInitializePotentialDrag(eng::PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Jost::ShowKnobAt(Vec2 anchored) {
    if (joystImg)
        if (eng::RectTransform* r = joystImg->rectTransform()) r->SetAnchoredPosition(anchored);
}

void Jost::OnDrag(eng::PointerEventData& eventData) {
    if (!bgImg) return;
    eng::RectTransform* bg = bgImg->rectTransform();
    if (!bg) return;
    Vec2 local(0.0f);
    if (!eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*bg, eventData.position,
                                                                      eventData.pressEventCamera, local))
        return;
    const Vec2 size = bg->rect().size();
    // Guards the divisions below; written as a negation, it also rejects NaN sizes.
    if (!(size.x > 0.0f && size.y > 0.0f)) return;
    float a = local.x / size.x;
    float b = local.y / size.y;
    if (offsetter && !fixpos) {
        // Added before the doubling below, so an offset of 0.25 moves the input by 0.5 on both
        // axes.
        a += offset;
        b += offset;
    }
    // With a centred pivot, a point 50 right of the middle of a 200 wide background gives a = 0.25
    // and an input of 0.5.
    inpVec = Vec2(2.0f * a, 2.0f * b);
    if (buttonsControl && fixpos) {
        inpVec = StickMath::ButtonsSnap(inpVec);
        // The knob is hidden in buttons mode, so it is not moved.
        return;
    }
    if (glm::length(inpVec) > 1.0f) inpVec = StickMath::Normalized(inpVec);
    // Reverses the scaling above: an input of 0.5 on a width of 200 puts the knob 50 from the
    // centre, under the finger unless the input was offset or shortened.
    ShowKnobAt(Vec2(inpVec.x * size.x / 2.0f, inpVec.y * size.y / 2.0f));
}

void Jost::OnPointerUp(eng::PointerEventData&) {
    if (!fixpos && joystickRect) joystickRect->gameObject().SetActive(false);
    inpVec = Vec2(0.0f);
    ShowKnobAt(Vec2(0.0f));
}

float Jost::Horizontal() const {
    // The axes fall back separately: a stick at exactly (0.5, 0) still takes its vertical value
    // from the input system.
    if (inpVec.x != 0.0f) return inpVec.x;
    const eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    return input ? input->GetAxis("Horizontal") : 0.0f;
}

float Jost::Vertical() const {
    if (inpVec.y != 0.0f) return inpVec.y;
    const eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    return input ? input->GetAxis("Vertical") : 0.0f;
}
