/*
 * Turns pad presses into focus moves and control presses on the first active panel. Update reads
 * the buttons and calls Move or Activate. Move rebuilds the ordered control list through Controls
 * on each call, looks up the UI system's selected object in it and hands the new one to Focus. The
 * selection itself lives in the UI system; the name, count and scroll fields here only mirror the
 * latest result.
 */
#include "menus/GamepadNavigator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

using eng::PadButton;

namespace {

// Walks the hierarchy depth first. An inactive object cuts off its whole subtree, while the
// children of a control are still visited.
void Collect(eng::GameObject& go, std::vector<eng::GameObject*>& out) {
    if (!go.activeSelf()) return;
    for (const auto& c : go.components())
        if (auto* s = dynamic_cast<eng::Selectable*>(c.get()); s && s->isActiveAndEnabled() && s->IsInteractable()) {
            // One entry per object, even if it carries several selectable components; a duplicate
            // would make the focus stop there twice.
            out.push_back(&go);
            break;
        }
    for (eng::Transform* child : go.transform().children()) Collect(child->gameObject(), out);
}

// A shown child that covers the whole panel with a graphic taking presses (a confirmation's backdrop):
// a pointer reaches nothing behind it, so neither does the focus. The last such child is on top.
eng::GameObject* ModalLayer(eng::GameObject& panel) {
    const auto& children = panel.transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        eng::GameObject& go = (*it)->gameObject();
        if (!go.activeSelf()) continue;
        const auto* rt = go.GetComponent<eng::RectTransform>();
        // Anchors from 0 to 1 with no size delta stretch the child to its parent's size. The
        // comparison is exact, so a child inset by even one unit does not count as a modal layer.
        if (!rt || rt->anchorMin() != eng::Vec2(0.0f) || rt->anchorMax() != eng::Vec2(1.0f) || rt->sizeDelta() != eng::Vec2(0.0f))
            continue;
        for (const auto& c : go.components())
            if (auto* g = dynamic_cast<eng::Graphic*>(c.get()); g && g->isActiveAndEnabled() && g->raycastTarget && g->color.a > 0.0f)
                return &go;
    }
    return nullptr;
}

eng::Vec2 Centre(eng::GameObject& go) {
    if (auto* rt = go.GetComponent<eng::RectTransform>()) {
        const auto c = rt->GetWorldCorners();
        // Corners 0 and 2 are taken as diagonal opposites, so their average is the middle: x
        // values of 100 and 300 give 200.
        return eng::Vec2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
    }
    return eng::Vec2(go.transform().position());
}

// The scroll view a control lies in below `panel`, or null.
eng::ScrollRect* ScrollOf(eng::GameObject& go, const eng::GameObject& panel) {
    // The walk starts at the parent and stops before the panel, so the nearest enclosing scroll
    // view wins and one on the panel object itself is ignored.
    for (eng::Transform* t = go.transform().parent(); t && &t->gameObject() != &panel; t = t->parent())
        if (auto* s = t->gameObject().GetComponent<eng::ScrollRect>()) return s;
    return nullptr;
}

// Reading order: rows from the top (screen y grows upwards), a row being centres within 8 pixels of
// each other, then left to right.
bool ReadsBefore(eng::Vec2 a, eng::Vec2 b) {
    if (std::abs(a.y - b.y) > 8.0f) return a.y > b.y;
    return a.x < b.x;
}

}  // namespace

void GamepadNavigator::Start() {
    // The pause menu goes to the front of the list and so takes precedence in ActivePanel; a panel
    // already listed keeps its place.
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>(true))
        if (c->type() && c->type()->name == "PauseMenu" &&
            std::find(panels.begin(), panels.end(), eng::Ref<eng::GameObject>(&c->gameObject())) == panels.end())
            panels.insert(panels.begin(), &c->gameObject());
}

eng::GameObject* GamepadNavigator::ActivePanel() const {
    for (const auto& p : panels)
        if (p && p->activeInHierarchy()) return p.Get();
    return nullptr;
}

std::vector<eng::GameObject*> GamepadNavigator::Controls(eng::GameObject& panel) const {
    std::vector<eng::GameObject*> out;
    eng::GameObject* modal = ModalLayer(panel);
    Collect(modal ? *modal : panel, out);
    // A scroll view is one block placed where its viewport is, its controls in reading order inside it;
    // sorting the scrolled controls among the others would put the ones scrolled out of view after
    // the buttons below the page.
    struct Block {
        eng::Vec2 at;
        eng::ScrollRect* scroll;
        std::vector<std::pair<eng::Vec2, eng::GameObject*>> items;
    };
    std::vector<Block> blocks;
    for (eng::GameObject* go : out) {
        eng::ScrollRect* s = ScrollOf(*go, panel);
        // Controls of the same scroll view join its existing block. A control outside any scroll
        // view skips the search and gets a block of its own.
        auto it = s ? std::find_if(blocks.begin(), blocks.end(), [s](const Block& b) { return b.scroll == s; }) : blocks.end();
        if (it == blocks.end()) {
            const eng::Vec2 at = s ? Centre(s->gameObject()) : Centre(*go);
            blocks.push_back(Block{at, s, {}});
            // push_back may reallocate the vector, so the iterator has to be taken again.
            it = blocks.end() - 1;
        }
        it->items.emplace_back(Centre(*go), go);
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return ReadsBefore(a.at, b.at); });
    // The list is refilled block by block. With a button at y 600, a scroll view centred at 400
    // and a button at 100, a page control scrolled down to y -200 still comes before the last
    // button.
    out.clear();
    for (Block& b : blocks) {
        std::stable_sort(b.items.begin(), b.items.end(), [](const auto& x, const auto& y) { return ReadsBefore(x.first, y.first); });
        for (auto& k : b.items) out.push_back(k.second);
    }
    return out;
}

// The selection may lie outside the active panel or be hidden; Move and Activate each check for
// that themselves.
eng::GameObject* GamepadNavigator::Focused() const {
    const auto* ui = world().GetSystem<eng::UiSystem>();
    return ui ? ui->selectedGameObject() : nullptr;
}

void GamepadNavigator::Focus(eng::GameObject* go) {
    if (auto* ui = world().GetSystem<eng::UiSystem>()) ui->SetSelectedGameObject(go);
    focusName = go ? go->name : std::string();
    // Reset first, so a null focus or a control outside a scroll view reports visible, offset 0
    // and not scrolled.
    focusVisible = true;
    scrollOffset = 0.0f;
    inScroll = false;
    eng::GameObject* panel = ActivePanel();
    auto* rt = go ? go->GetComponent<eng::RectTransform>() : nullptr;
    if (eng::ScrollRect* s = go && panel && rt ? ScrollOf(*go, *panel) : nullptr) {
        // Scrolling comes before the two reads below, which must describe the page after it has
        // moved.
        s->ScrollIntoView(*rt);
        focusVisible = s->Shows(*rt);
        scrollOffset = s->offset();
        inScroll = true;
    }
}

eng::GameObject* GamepadNavigator::Move(int delta) {
    eng::GameObject* panel = ActivePanel();
    if (!panel) return nullptr;
    const auto list = Controls(*panel);
    controls = static_cast<int>(list.size());
    if (list.empty()) {
        // Drops the old selection, so Activate has nothing left to press on a panel without usable
        // controls.
        Focus(nullptr);
        return nullptr;
    }
    const auto it = std::find(list.begin(), list.end(), Focused());
    // The remainder of a negative number is negative in C++, so the count is added back: with 5
    // controls, index 0 and delta -1, (-1 % 5 + 5) % 5 is 4.
    int i = 0;
    if (it == list.end())
        i = delta >= 0 ? 0 : controls - 1;  // the first press lands on the first (or last) control
    else
        i = ((static_cast<int>(it - list.begin()) + delta) % controls + controls) % controls;
    Focus(list[static_cast<std::size_t>(i)]);
    return list[static_cast<std::size_t>(i)];
}

// Tries button, toggle and drop-down in that order and acts on the first one that is present and
// interactable. The selected object may have been hidden since it was focused, hence the active
// check.
void GamepadNavigator::Activate() {
    eng::GameObject* go = Focused();
    if (!go || !go->activeInHierarchy()) return;
    if (auto* b = go->GetComponent<eng::Button>(); b && b->IsInteractable()) {
        b->Press();
    } else if (auto* t = go->GetComponent<eng::Toggle>(); t && t->IsInteractable()) {
        t->SetIsOn(!t->isOn());
    } else if (auto* d = go->GetComponent<eng::Dropdown>(); d && d->IsInteractable()) {
        const int n = static_cast<int>(d->options.size());
        // Wraps after the last option: with three options, value 2 goes to 0. The test for n
        // guards the remainder against division by zero.
        if (n > 0) d->SetValue((d->value() + 1) % n);
    }
}

void GamepadNavigator::Update() {
    auto* pad = world().GetSystem<eng::Gamepads>();
    eng::GameObject* panel = ActivePanel();
    // Set before the pad check, so scripts can read the active panel with no controller connected.
    panelName = panel ? panel->name : std::string();
    if (!pad || pad->connected() == 0 || !panel) return;
    eng::GameObject* focused = Focused();
    auto* slider = focused ? focused->GetComponent<eng::Slider>() : nullptr;
    // Left and right pressed in the same frame cancel out to 0.
    const int side = (pad->GetButtonDown(PadButton::DpadRight) ? 1 : 0) - (pad->GetButtonDown(PadButton::DpadLeft) ? 1 : 0);
    if (side != 0 && slider && slider->IsInteractable()) {
        const float range = slider->maxValue() - slider->minValue();
        // A range of 0 to 2 in 20 steps moves by 0.1 per press; whole-number sliders move by 1.
        // The lower bound of 1 prevents a division by zero when sliderSteps is 0.
        const float step = slider->wholeNumbers() ? 1.0f : range / static_cast<float>(std::max(sliderSteps, 1));
        slider->SetValue(slider->value() + step * static_cast<float>(side));
    } else if (side != 0) {
        Move(side);
    }
    if (pad->GetButtonDown(PadButton::DpadDown)) Move(1);
    if (pad->GetButtonDown(PadButton::DpadUp)) Move(-1);
    // Checked after the moves, so a direction and A in the same frame press the newly focused
    // control.
    if (pad->GetButtonDown(PadButton::A)) Activate();
    if (pad->GetButtonDown(PadButton::B))
        if (auto* input = world().GetSystem<eng::InputSystem>()) {
            // Key down and key up are injected together, so Escape is not left held.
            input->InjectKey(eng::Key::Escape, true);
            input->InjectKey(eng::Key::Escape, false);
        }
}
