/*
 * Keeps a chosen index into the options and builds its pop-up list from scratch each time it
 * opens. Show places a blocker and a list under the root canvas, fills the list with one row per
 * option, and stores references to them in m_state, which is also what marks the control as
 * expanded. A click on a row goes through Choose, which closes the list and then sets the value; a
 * click on the blocker only closes it. Set is the path by which a new value updates the caption
 * and notifies listeners.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace eng {

// Covers the canvas under the open list; a click on it closes the list.
class Dropdown::Blocker : public Component, public IPointerClickHandler {
public:
    Ref<Dropdown> owner;
    // Any pointer button closes the list, whereas the rows react to the left one alone.
    void OnPointerClick(PointerEventData&) override {
        if (Dropdown* d = owner.Get()) d->Hide();
    }
};

// One option of the open list.
class Dropdown::Item : public Selectable, public IPointerClickHandler {
public:
    Ref<Dropdown> owner;
    int index = 0;
    void OnPointerClick(PointerEventData& e) override {
        if (e.button != PointerEventData::InputButton::Left) return;
        if (Dropdown* d = owner.Get()) d->Choose(index);
    }
};

// The open list's viewport: a drag or the mouse wheel scrolls the options.
class Dropdown::List : public Component, public IDragHandler, public IScrollHandler {
public:
    Ref<RectTransform> content;
    // These sizes are copied in when the list opens, so options added while it is open do not
    // extend the scroll range.
    float viewHeight = 0.0f;
    float contentHeight = 0.0f;
    float itemHeight = 0.0f;
    void OnDrag(PointerEventData& e) override {
        const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
        // Pointer movement is in screen pixels and the content offset in canvas units: 30 pixels
        // at scale 2 scroll by 15.
        if (canvas) ScrollBy(e.delta.y / canvas->rootCanvas()->scaleFactor());
    }
    // A larger offset moves the content up towards later options, so a positive wheel delta is
    // negated to go back towards the first. One wheel unit moves one row.
    void OnScroll(PointerEventData& e) override { ScrollBy(-e.scrollDelta.y * itemHeight); }
    void ScrollBy(float units) {
        RectTransform* c = content.Get();
        if (!c) return;
        Vec2 p = c->anchoredPosition();
        // Ten rows of 30 in a view of 240 allow offsets from 0 to 60; a list that fits stays at 0.
        p.y = std::clamp(p.y + units, 0.0f, std::max(0.0f, contentHeight - viewHeight));
        c->SetAnchoredPosition(p);
    }
};

void Dropdown::Reflect(TypeBuilder<Dropdown>& t) {
    ReflectSelectable(t);
    t.Field("options", &Dropdown::options)
        .Field("value", &Dropdown::m_value)
        .Field("captionText", &Dropdown::captionText)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("itemHeight", &Dropdown::itemHeight)
        .Field("maxListHeight", &Dropdown::maxListHeight)
        .Field("listColor", &Dropdown::listColor)
        .Field("itemHighlightColor", &Dropdown::itemHighlightColor)
        .Op("SetValue", &Dropdown::SetValue)
        .Op("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Op("Show", &Dropdown::Show)
        .Op("Hide", &Dropdown::Hide);
}

void Dropdown::Start() {
    // The reflected field writes m_value directly, bypassing Set, so its range is enforced here,
    // without a notification.
    m_value = options.empty() ? 0 : std::clamp(m_value, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
    onValueChanged.Validate("drop-down '" + gameObject().name + "'");
}

void Dropdown::Set(int v, bool notify) {
    const int nv = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // Choosing the current option again, or a value that clamps to it, runs no event.
    if (nv == m_value) return;
    // Stored before the event runs, so a listener that reads value() sees the new index.
    m_value = nv;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(m_value);
}

void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.Get())
        t->text = (m_value >= 0 && m_value < static_cast<int>(options.size())) ? options[static_cast<std::size_t>(m_value)]
                                                                             : std::string();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // Resets the index without running onValueChanged.
    m_value = 0;
    RefreshShownValue();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Show();
}

void Dropdown::Choose(int index) {
    // Closing first means that listeners run with the list already closed and may open it again.
    // The clicked row survives until the end of the frame, and the index was passed by value.
    Hide();
    SetValue(index);
}

void Dropdown::Show() {
    if (expanded() || !IsInteractable() || options.empty()) return;
    Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
    if (!canvas) {
        spdlog::warn("ui: drop-down '{}' is not inside a canvas; its list cannot open", gameObject().name);
        return;
    }
    Canvas* root = canvas->rootCanvas();
    RectTransform* rootRt = root->gameObject().GetComponent<RectTransform>();
    RectTransform* own = gameObject().GetComponent<RectTransform>();
    if (!rootRt || !own) return;
    Scene& sc = scene();
    Transform* rootT = &root->transform();

    // Where this control sits in the root canvas's space.
    const Mat4 toRoot = rootRt->worldToLocal();
    const std::array<Vec3, 4> corners = own->GetWorldCorners();
    // Taking the extremes of all four corners yields an upright box even when the control is
    // rotated.
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Vec3& c : corners) {
        const Vec2 p(toRoot * Vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const Rect area = rootRt->rect();
    const float item = std::max(itemHeight, 1.0f);
    const float contentH = item * static_cast<float>(options.size());
    // The list shrinks to its content and is never lower than one row.
    const float viewH = std::min(contentH, std::max(maxListHeight, item));
    // Opens upwards only if the list does not fit below but does fit above. With an area from -300
    // to 300, a control from -200 to -170 and a list of 240, the bottom would be -440 and the top
    // 70, so it opens upwards.
    const bool below = lo.y - viewH >= area.y || hi.y + viewH > area.yMax();

    GameObject* blocker = sc.CreateObject("Blocker", rootT);
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->SetAnchors(Vec2(0.0f), Vec2(1.0f));
    brt->SetSizeDelta(Vec2(0.0f));
    // Zero alpha keeps this graphic invisible while it covers the canvas for pointer input.
    blocker->AddComponent<Image>()->color = Vec4(0.0f);
    blocker->AddComponent<Blocker>()->owner = this;

    GameObject* list = sc.CreateObject("Dropdown List", rootT);
    auto* lrt = list->AddComponent<RectTransform>();
    lrt->SetAnchors(Vec2(0.5f), Vec2(0.5f));
    // The pivot sits on the edge that touches the control, so the list grows away from it.
    lrt->SetPivot(Vec2(0.0f, below ? 1.0f : 0.0f));
    lrt->SetSizeDelta(Vec2(hi.x - lo.x, viewH));
    // Both anchors are at the centre of the root, so the position is measured from there.
    lrt->SetAnchoredPosition(Vec2(lo.x, below ? lo.y : hi.y) - area.center());
    list->AddComponent<Image>()->color = listColor;
    list->AddComponent<RectMask2D>();
    auto* scroller = list->AddComponent<List>();

    GameObject* content = sc.CreateObject("Content", &list->transform());
    auto* crt = content->AddComponent<RectTransform>();
    // Stretched across the list and pinned to its top edge, so a zero width delta means full width
    // and a positive y scrolls down the options.
    crt->SetAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
    crt->SetPivot(Vec2(0.5f, 1.0f));
    crt->SetSizeDelta(Vec2(0.0f, contentH));
    crt->SetAnchoredPosition(Vec2(0.0f));
    scroller->content = crt;
    scroller->viewHeight = viewH;
    scroller->contentHeight = contentH;
    scroller->itemHeight = item;

    const Text* caption = captionText.Get();
    for (std::size_t i = 0; i < options.size(); ++i) {
        GameObject* it = sc.CreateObject("Item " + std::to_string(i) + ": " + options[i], &content->transform());
        auto* irt = it->AddComponent<RectTransform>();
        irt->SetAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
        irt->SetPivot(Vec2(0.5f, 1.0f));
        irt->SetSizeDelta(Vec2(0.0f, item));
        // Rows hang downwards from the top of the content: with a height of 30, row 3 sits at -90.
        irt->SetAnchoredPosition(Vec2(0.0f, -item * static_cast<float>(i)));
        auto* bg = it->AddComponent<Image>();
        bg->color = static_cast<int>(i) == m_value ? itemHighlightColor : listColor;
        auto* sel = it->AddComponent<Item>();
        sel->owner = this;
        sel->index = static_cast<int>(i);
        sel->targetGraphic = bg;

        GameObject* label = sc.CreateObject("Item Label", &it->transform());
        auto* trt = label->AddComponent<RectTransform>();
        trt->SetAnchors(Vec2(0.0f), Vec2(1.0f));
        trt->SetSizeDelta(Vec2(-20.0f, 0.0f));
        auto* txt = label->AddComponent<Text>();
        txt->text = options[i];
        txt->alignment = TextAnchor::MiddleLeft;
        // The label lies over the row, so it stays out of hit testing and leaves clicks to the
        // row.
        txt->raycastTarget = false;
        txt->verticalOverflow = VerticalWrapMode::Overflow;
        if (caption) {
            txt->font = caption->font;
            txt->fontSize = caption->fontSize;
            txt->fontStyle = caption->fontStyle;
            txt->color = caption->color;
        }
    }
    // Keep the chosen option in view.
    const float wanted = item * static_cast<float>(m_value) - (viewH - item) * 0.5f;
    // Centres the chosen row where the range allows. With 20 rows of 30 in a view of 240, option 5
    // gives 150 - 105 = 45, while option 0 would be negative and stays at 0.
    crt->SetAnchoredPosition(Vec2(0.0f, std::clamp(wanted, 0.0f, std::max(0.0f, contentH - viewH))));
    lrt->ApplyLayout(true);
    brt->ApplyLayout(true);

    m_state->blocker = blocker;
    m_state->list = list;
    m_state->content = content;
}

void Dropdown::Hide() {
    // References are reset even if their objects are already gone, so calling this on a closed
    // list does nothing. The content is a child of the list and goes with it.
    for (Ref<GameObject>* r : {&m_state->blocker, &m_state->list}) {
        if (GameObject* go = r->Get()) {
            go->SetActive(false);  // gone at once for input and drawing; removed at the end of the frame
            go->scene().Destroy(go);
        }
        r->Reset();
    }
    m_state->content.Reset();
}

void Dropdown::OnDisable() {
    // The list hangs under the root canvas, not under this control, so disabling the control would
    // otherwise leave it on screen.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnDestroy() { Hide(); }

}  // namespace eng
