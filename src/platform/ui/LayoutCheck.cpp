/*
 * Flattens the interface into a list of screen rectangles and tests them for faults. CheckLayout
 * brings the layout up to date, then a Collector walks each root canvas depth first, parent before
 * children, and appends to one list shared by all of them. The order of that list matters: a
 * full-screen backdrop discards what was collected before it. Bounds and touch height are then
 * tested per item, overlap per pair.
 */
#include "platform/ui/LayoutCheck.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace eng {

namespace {

// Rounding and anti-aliased edges: closer than this is not a fault.
constexpr float kSlack = 1.5f;

// Holds a plain pointer to its object, so an item is good only while the interface stays
// unchanged; the list lives within one CheckLayout call.
struct Item {
    const GameObject* go;
    Rect rect;  // screen pixels, clipped by the viewports above it
    float height;  // unclipped height in pixels (a control scrolled half out is no smaller)
    bool control;
    bool decoration;  // an image that takes no pointer input: whatever is drawn over it is layered
};

bool Enabled(const Component* c) { return c && c->enabled() && !c->removed(); }

std::string PathOf(const GameObject& go) {
    std::string p = go.name;
    const Transform* t = go.transform().parent();
    for (int i = 0; t && i < 2; ++i, t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

// Starts at b's parent, so an object does not count as its own ancestor.
bool IsAncestor(const GameObject& a, const GameObject& b) {
    for (const Transform* t = b.transform().parent(); t; t = t->parent())
        if (&t->gameObject() == &a) return true;
    return false;
}

// Looks at the object's own graphics, not its children's. A nearly transparent graphic or an empty
// text is passed over, and another graphic on the same object can still make it visible.
bool Visible(const GameObject& go) {
    for (const auto& c : go.components()) {
        const auto* g = dynamic_cast<const Graphic*>(c.get());
        if (!g || !Enabled(g) || g->drawColor().a < 0.02f) continue;
        if (const auto* t = dynamic_cast<const Text*>(g); t && t->text.empty()) continue;
        return true;
    }
    return false;
}

bool TakesPointer(const GameObject& go) {
    for (const auto& c : go.components())
        if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && Enabled(g) && g->raycastTarget) return true;
    return false;
}

bool Decoration(const GameObject& go) { return go.GetComponent<Image>() && !TakesPointer(go); }

// A copy of the same words drawn just under a text is its shadow.
bool Shadow(const GameObject& a, const GameObject& b) {
    const Text* ta = a.GetComponent<Text>();
    const Text* tb = b.GetComponent<Text>();
    return ta && tb && ta->text == tb->text;
}

// With the slack, a rectangle from (1, 1) to (1079, 1919) covers a 1080 x 1920 screen; one
// starting at x = 2 does not.
bool Covers(const Rect& r, Vec2 screen) {
    return r.x <= kSlack && r.y <= kSlack && r.xMax() >= screen.x - kSlack && r.yMax() >= screen.y - kSlack;
}

struct Collector {
    Vec2 screen;
    const GameObject* root;
    std::vector<Item>& out;
    void Visit(const GameObject& go, bool clipped, Rect clip) {
        if (!go.activeSelf()) return;
        if (&go != root) {
            const Canvas* own = go.GetComponent<Canvas>();
            // The root is exempt, since a canvas with its own sorting would otherwise end its own
            // walk here.
            if (own && own->overrideSorting && Enabled(own)) return;  // checked as a canvas of its own
        }
        const RectTransform* rt = go.GetComponent<RectTransform>();
        if (!rt) return;
        const Rect r = rt->ScreenRect();
        const Rect shown = clipped ? r.Intersect(clip) : r;
        const bool hidden = clipped && (shown.width <= 0.5f || shown.height <= 0.5f);
        const Selectable* control = go.GetComponent<Selectable>();
        // A disabled control falls through: it is judged by its graphics, and its children are
        // visited one by one.
        if (Enabled(control)) {
            if (!hidden) out.push_back(Item{&go, shown, r.height, true, false});
            return;  // a control is one piece with its parts
        }
        if (!hidden && Visible(go)) {
            // Tested on the unclipped rectangle. A covering graphic is never listed itself, or it
            // would overlap everything drawn on it.
            if (!Covers(r, screen))
                out.push_back(Item{&go, shown, r.height, false, Decoration(go)});
            else if (TakesPointer(go))
                out.clear();  // a backdrop over the whole screen: what was drawn before is behind it
        }
        if (Enabled(go.GetComponent<RectMask2D>())) {
            // Narrowed only after the object's own item is made, so a mask clips its children and
            // not itself. The clip is passed by value, which leaves siblings unaffected.
            clip = clipped ? r.Intersect(clip) : r;
            clipped = true;
        }
        for (const Transform* child : go.transform().children()) Visit(child->gameObject(), clipped, clip);
    }
};

}  // namespace

std::vector<std::string> CheckLayout(UiSystem& ui, const LayoutCheckOptions& options) {
    ui.UpdateLayout();
    const Vec2 screen = ui.screenSize();
    std::vector<Item> items;
    for (Canvas* canvas : ui.RootCanvases()) {
        Collector c{screen, &canvas->gameObject(), items};
        c.Visit(canvas->gameObject(), false, Rect());
    }

    std::vector<std::string> faults;
    const Rect bounds(0.0f, 0.0f, screen.x, screen.y);
    for (const Item& it : items) {
        const Rect& r = it.rect;
        if (r.x < -kSlack || r.y < -kSlack || r.xMax() > bounds.xMax() + kSlack || r.yMax() > bounds.yMax() + kSlack)
            faults.push_back(PathOf(*it.go) + " leaves the screen");
        // Uses the unclipped height. With a minimum of 88, a control of 86.6 px passes (88.1) and
        // one of 86 px is reported (87.5).
        if (it.control && options.minTouchPixels > 0.0f && it.height + kSlack < options.minTouchPixels)
            faults.push_back(PathOf(*it.go) + " is " + std::to_string(static_cast<int>(std::lround(it.height))) +
                             " px tall, less than a finger needs");
    }
    // Starting j after i tests each pair once and names the earlier collected element first.
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            if (IsAncestor(*a.go, *b.go) || IsAncestor(*b.go, *a.go)) continue;
            if (a.decoration || b.decoration || Shadow(*a.go, *b.go)) continue;  // layered on purpose
            const Rect o = a.rect.Intersect(b.rect);
            // Both sides must exceed the slack, so neighbours sharing a strip 1 px wide and 200 px
            // tall pass.
            if (o.width > kSlack && o.height > kSlack) faults.push_back(PathOf(*a.go) + " overlaps " + PathOf(*b.go));
        }
    return faults;
}

}  // namespace eng
