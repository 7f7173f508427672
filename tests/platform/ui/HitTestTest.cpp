// Which element takes a pointer: drawing order, hidden and non-target elements, clipping, canvas order,
// and how press, click and drag events reach their handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Text.h"

namespace {

using eng::Vec2;

// Records the press-side events it receives.
class PressLog : public eng::Component,
                 public eng::IPointerDownHandler,
                 public eng::IPointerUpHandler,
                 public eng::IPointerClickHandler {
public:
    std::vector<std::string> events;
    void OnPointerDown(eng::PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(eng::PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(eng::PointerEventData&) override { events.push_back("click"); }
};

// Records drags, with the pointer positions it was given.
class DragLog : public eng::Component, public eng::IBeginDragHandler, public eng::IDragHandler, public eng::IEndDragHandler {
public:
    std::vector<std::string> events;
    std::vector<Vec2> positions;
    void OnBeginDrag(eng::PointerEventData&) override { events.push_back("begin"); }
    void OnDrag(eng::PointerEventData& e) override {
        events.push_back("drag");
        positions.push_back(e.position);
    }
    void OnEndDrag(eng::PointerEventData&) override { events.push_back("end"); }
};

using Events = std::vector<std::string>;

class HitTestTest : public uitest::UiFixture {
protected:
    std::vector<std::string> HitNames(Vec2 p) {
        std::vector<std::string> out;
        for (const eng::RaycastResult& r : ui.RaycastAll(p)) out.push_back(r.gameObject->name);
        return out;
    }
};

TEST_F(HitTestTest, LaterSiblingsAndChildrenLieOnTopAndHiddenOnesAreSkipped) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* a = MakeBox(canvas->gameObject(), "A", {0, 0}, {100, 100});
    eng::Image* child = MakeBox(a->gameObject(), "AChild", {60, 60}, {100, 100});
    eng::Image* b = MakeBox(canvas->gameObject(), "B", {50, 50}, {100, 100});
    const Vec2 p(90, 90);  // inside all three
    EXPECT_EQ(HitNames(p), (std::vector<std::string>{"B", "AChild", "A"}));

    b->gameObject().SetActive(false);
    EXPECT_EQ(HitNames(p), (std::vector<std::string>{"AChild", "A"}));

    child->SetEnabled(false);  // a disabled graphic takes nothing
    EXPECT_EQ(HitNames(p), (std::vector<std::string>{"A"}));

    child->SetEnabled(true);
    child->raycastTarget = false;  // drawn, but lets the pointer through
    EXPECT_EQ(HitNames(p), (std::vector<std::string>{"A"}));

    a->gameObject().SetActive(false);  // a hidden parent hides its children too
    child->raycastTarget = true;
    EXPECT_TRUE(HitNames(p).empty());
    EXPECT_TRUE(HitNames({500, 500}).empty());
}

TEST_F(HitTestTest, MaskClipsChildrenAndHigherCanvasesComeFirst) {
    eng::Canvas* low = MakeCanvas(1.0f, "Low");
    eng::Canvas* high = MakeCanvas(1.0f, "High");
    high->sortingOrder = 5;
    low->sortingOrder = 1;
    eng::Image* masked = MakeBox(low->gameObject(), "Masked", {0, 0}, {100, 100});
    masked->gameObject().AddComponent<eng::RectMask2D>();
    MakeBox(masked->gameObject(), "Overhang", {50, 50}, {200, 200});
    MakeBox(high->gameObject(), "Top", {40, 40}, {30, 30});
    ui.UpdateLayout();
    EXPECT_EQ(HitNames({60, 60}), (std::vector<std::string>{"Top", "Overhang", "Masked"}));
    EXPECT_EQ(HitNames({90, 90}), (std::vector<std::string>{"Overhang", "Masked"}));
    EXPECT_TRUE(HitNames({200, 200}).empty());  // the overhang lies outside the mask there
    high->gameObject().SetActive(false);
    EXPECT_EQ(HitNames({60, 60}), (std::vector<std::string>{"Overhang", "Masked"}));
}

TEST_F(HitTestTest, EventsBubbleToTheNearestHandlerAndClicksNeedPressAndReleaseOnIt) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* button = MakeBox(canvas->gameObject(), "Button", {100, 100}, {200, 50});
    auto* log = button->gameObject().AddComponent<PressLog>();
    // A label over the button takes the hit; its events go to the button.
    eng::RectTransform* label = MakeRect(button->gameObject(), "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    label->gameObject().AddComponent<eng::Text>()->text = "Go";
    eng::Image* other = MakeBox(canvas->gameObject(), "Other", {400, 100}, {50, 50});
    auto* otherLog = other->gameObject().AddComponent<PressLog>();

    Tap({150, 120});
    EXPECT_EQ(log->events, (Events{"down", "up", "click"}));

    // Released over another element: both halves reach the pressed one, no click anywhere.
    log->events.clear();
    ui.PointerDown(0, {150, 120});
    ui.PointerMove(0, {420, 120});
    ui.PointerUp(0, {420, 120});
    Frame();
    EXPECT_EQ(log->events, (Events{"down", "up"}));
    EXPECT_TRUE(otherLog->events.empty());

    // Released over nothing.
    log->events.clear();
    ui.PointerDown(0, {150, 120});
    ui.PointerUp(0, {700, 500});
    Frame();
    EXPECT_EQ(log->events, (Events{"down", "up"}));

    // An element above the button that takes input blocks it; one that does not lets it through.
    eng::Image* cover = MakeBox(canvas->gameObject(), "Cover", {100, 100}, {100, 50});
    log->events.clear();
    Tap({150, 120});
    EXPECT_TRUE(log->events.empty());
    cover->raycastTarget = false;
    Tap({150, 120});
    EXPECT_EQ(log->events, (Events{"down", "up", "click"}));
}

TEST_F(HitTestTest, DragStartsAfterTheThresholdAndTakesTheClickAway) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* list = MakeBox(canvas->gameObject(), "List", {0, 0}, {300, 300});
    auto* drag = list->gameObject().AddComponent<DragLog>();
    eng::Image* item = MakeBox(list->gameObject(), "Item", {10, 10}, {100, 40});
    auto* press = item->gameObject().AddComponent<PressLog>();

    // Small movements below the threshold keep it a click.
    ui.PointerDown(0, {50, 30});
    ui.PointerMove(0, {55, 33});
    ui.PointerUp(0, {55, 33});
    Frame();
    EXPECT_EQ(press->events, (Events{"down", "up", "click"}));
    EXPECT_TRUE(drag->events.empty());

    // Beyond it the list drags; the item is released at once and gets no click.
    press->events.clear();
    ui.PointerDown(0, {50, 30});
    ui.PointerMove(0, {50, 45});
    ui.PointerMove(0, {50, 60});
    ui.PointerUp(0, {50, 30});
    Frame();
    EXPECT_EQ(press->events, (Events{"down", "up"}));
    EXPECT_EQ(drag->events, (Events{"begin", "drag", "drag", "end"}));
    EXPECT_EQ(drag->positions, (std::vector<Vec2>{{50, 45}, {50, 60}}));
}

TEST_F(HitTestTest, PointersAreRoutedIndependently) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* left = MakeBox(canvas->gameObject(), "Left", {0, 0}, {200, 200});
    eng::Image* right = MakeBox(canvas->gameObject(), "Right", {600, 0}, {200, 200});
    auto* l = left->gameObject().AddComponent<DragLog>();
    auto* r = right->gameObject().AddComponent<DragLog>();
    ui.PointerDown(1, {100, 100});
    ui.PointerDown(2, {700, 100});
    ui.PointerMove(1, {130, 100});
    ui.PointerMove(2, {700, 150});
    ui.PointerUp(2, {700, 150});
    ui.PointerMove(1, {160, 100});
    Frame();
    EXPECT_EQ(l->events, (Events{"begin", "drag", "drag"}));
    EXPECT_EQ(r->events, (Events{"begin", "drag", "end"}));
    EXPECT_TRUE(ui.IsPointerOverGameObject(1));
    EXPECT_FALSE(ui.IsPointerOverGameObject(2));  // lifted
}

TEST_F(HitTestTest, ObjectRemovedDuringItsPressIsForgotten) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* under = MakeBox(canvas->gameObject(), "Under", {0, 0}, {200, 200});
    auto* underLog = under->gameObject().AddComponent<PressLog>();
    eng::Image* box = MakeBox(canvas->gameObject(), "Box", {0, 0}, {200, 200});
    box->gameObject().AddComponent<PressLog>();
    ui.PointerDown(0, {100, 100});
    Frame();
    EXPECT_TRUE(ui.IsPointerOverGameObject(0));
    world.scene().Destroy(&box->gameObject());
    Frame();  // removal takes effect at the end of this frame
    // The release finds the element below; it was not pressed, so it gets neither release nor click.
    ui.PointerUp(0, {100, 100});
    Frame();
    EXPECT_TRUE(underLog->events.empty());
    EXPECT_FALSE(ui.IsPointerOverGameObject(0));
}

}  // namespace
