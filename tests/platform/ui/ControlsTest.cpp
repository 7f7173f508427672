// Sliders, toggles, buttons and drop-downs driven by the pointer and by code: values, visuals and how
// often their events fire.
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

namespace {

using eng::Vec2;

class ControlsTest : public uitest::UiFixture {
protected:
    // A horizontal slider at screen (100, 100), 200 × 20, whose handle slides between x 110 and 290.
    eng::Slider* MakeSlider(float min, float max, bool whole) {
        eng::Canvas* canvas = MakeCanvas();
        eng::Image* bg = MakeBox(canvas->gameObject(), "Slider", {100, 100}, {200, 20});
        auto* s = bg->gameObject().AddComponent<eng::Slider>();
        eng::RectTransform* fillArea = MakeRect(bg->gameObject(), "Fill Area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, 0});
        fill = MakeRect(fillArea->gameObject(), "Fill", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        fill->gameObject().AddComponent<eng::Image>();
        eng::RectTransform* area = MakeRect(bg->gameObject(), "Handle Slide Area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, 0});
        handle = MakeRect(area->gameObject(), "Handle", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0});
        s->targetGraphic = handle->gameObject().AddComponent<eng::Image>();
        s->fillRect = fill;
        s->handleRect = handle;
        s->SetMaxValue(max);
        s->SetMinValue(min);
        s->SetWholeNumbers(whole);
        s->onValueChanged.AddListener([this](const eng::OpArg& a) { changes.push_back(std::get<float>(a)); });
        Frame();
        changes.clear();
        return s;
    }

    eng::RectTransform* fill = nullptr;
    eng::RectTransform* handle = nullptr;
    std::vector<float> changes;
};

TEST_F(ControlsTest, SliderDragGivesTheValueUnderThePointer) {
    struct Step {
        float x;
        float value;
    };
    struct Case {
        const char* name;
        bool whole;
        std::vector<Step> steps;  // first is the press, the rest drags
    };
    const Case cases[] = {
        // (x − 110) / 180 of the range 0..10.
        {"fractional", false, {{200, 5.0f}, {254, 8.0f}, {233, 6.8333333f}, {400, 10.0f}, {20, 0.0f}}},
        {"whole numbers", true, {{200, 5.0f}, {254, 8.0f}, {233, 7.0f}, {236, 7.0f}, {400, 10.0f}, {20, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Slider* s = MakeSlider(0, 10, c.whole);
        std::vector<float> expectedChanges;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            if (i == 0)
                ui.PointerDown(0, {c.steps[i].x, 110});
            else
                ui.PointerMove(0, {c.steps[i].x, 112});
            Frame();
            EXPECT_NEAR(s->value(), c.steps[i].value, 1e-4f) << "step " << i;
            if (expectedChanges.empty() || expectedChanges.back() != c.steps[i].value) expectedChanges.push_back(c.steps[i].value);
        }
        ui.PointerUp(0, {20, 110});
        Frame();
        // One notification per change of the value: the second whole-number step to 7 changed nothing.
        ASSERT_EQ(changes.size(), expectedChanges.size());
        for (std::size_t i = 0; i < changes.size(); ++i) EXPECT_NEAR(changes[i], expectedChanges[i], 1e-4f);
        world.scene().DestroyImmediate(&s->gameObject().transform().root().gameObject());
    }
}

TEST_F(ControlsTest, SliderHandleAndFillFollowTheValueAndTheHandleKeepsItsGrip) {
    eng::Slider* s = MakeSlider(0, 10, false);
    s->SetValue(5.0f);
    ui.UpdateLayout();
    EXPECT_NEAR(handle->ScreenRect().center().x, 200.0f, 1e-3f);
    EXPECT_NEAR(fill->ScreenRect().xMax(), 200.0f, 1e-3f);
    EXPECT_NEAR(fill->ScreenRect().x, 110.0f, 1e-3f);
    // Pressing the handle 4 px right of its centre does not move the value; dragging 18 px adds 1.
    ui.PointerDown(0, {204, 110});
    Frame();
    EXPECT_FLOAT_EQ(s->value(), 5.0f);
    ui.PointerMove(0, {222, 110});
    Frame();
    EXPECT_NEAR(s->value(), 6.0f, 1e-4f);
    ui.PointerUp(0, {222, 110});
    Frame();

    // Right-to-left: the same press gives the mirrored value.
    s->direction = eng::Slider::Direction::RightToLeft;
    s->SetValue(0.0f);
    ui.PointerDown(0, {254, 110});
    ui.PointerUp(0, {254, 110});
    Frame();
    EXPECT_NEAR(s->value(), 2.0f, 1e-4f);
}

TEST_F(ControlsTest, SliderValueFromCodeNotifiesOncePerChange) {
    eng::Slider* s = MakeSlider(0, 10, true);
    s->SetValue(3.2f);   // rounds to 3
    s->SetValue(2.9f);   // rounds to 3 again: no change
    s->SetValue(42.0f);  // clamps to 10
    s->SetValueWithoutNotify(4.0f);
    s->SetValue(std::nanf(""));  // refused, keeps 4
    EXPECT_EQ(changes, (std::vector<float>{3.0f, 10.0f}));
    EXPECT_FLOAT_EQ(s->value(), 4.0f);
    s->SetMaxValue(2.0f);  // narrowing the range moves the value: that is a change
    EXPECT_EQ(changes, (std::vector<float>{3.0f, 10.0f, 2.0f}));
    s->SetInteractable(false);
    ui.PointerDown(0, {120, 110});
    ui.PointerUp(0, {120, 110});
    Frame();
    EXPECT_FLOAT_EQ(s->value(), 2.0f);  // not interactable: the pointer changes nothing
}

class ToggleTest : public uitest::UiFixture {
protected:
    eng::Toggle* MakeToggle(eng::GameObject& parent, const std::string& name, Vec2 pos, bool on) {
        eng::Image* bg = MakeBox(parent, name, pos, {40, 40});
        auto* t = bg->gameObject().AddComponent<eng::Toggle>();
        eng::RectTransform* mark = MakeRect(bg->gameObject(), name + " Checkmark", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-8, -8});
        auto* check = mark->gameObject().AddComponent<eng::Image>();
        check->sprite = "Checkmark";
        check->raycastTarget = false;
        t->graphic = check;
        t->SetIsOnWithoutNotify(!on);  // a real change, so the on-graphic follows
        t->SetIsOnWithoutNotify(on);
        t->onValueChanged.AddListener([this, name](const eng::OpArg& a) {
            log.push_back(name + (std::get<bool>(a) ? " on" : " off"));
        });
        return t;
    }
    eng::Image* Check(eng::Toggle* t) { return static_cast<eng::Image*>(t->graphic.Get()); }
    std::vector<std::string> log;
};

TEST_F(ToggleTest, EventFiresOncePerChangeByPointerOrCode) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Toggle* t = MakeToggle(canvas->gameObject(), "T", {100, 100}, false);
    Frame();
    EXPECT_FLOAT_EQ(Check(t)->alphaMultiplier(), 0.0f);

    Tap({120, 120});
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(log, (std::vector<std::string>{"T on"}));
    EXPECT_FLOAT_EQ(Check(t)->alphaMultiplier(), 1.0f);

    t->SetIsOn(true);  // already on: nothing
    t->SetIsOn(false);
    t->SetIsOnWithoutNotify(true);
    EXPECT_EQ(log, (std::vector<std::string>{"T on", "T off"}));
    EXPECT_FLOAT_EQ(Check(t)->alphaMultiplier(), 1.0f);  // the graphic follows silent changes too

    Tap({120, 120});
    EXPECT_EQ(log, (std::vector<std::string>{"T on", "T off", "T off"}));
    t->SetInteractable(false);
    Tap({120, 120});
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(ToggleTest, GroupKeepsExactlyOneOn) {
    eng::Canvas* canvas = MakeCanvas();
    eng::GameObject* groupGo = &MakeRect(canvas->gameObject(), "Group", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
    auto* group = groupGo->AddComponent<eng::ToggleGroup>();
    eng::Toggle* a = MakeToggle(*groupGo, "A", {100, 100}, true);
    eng::Toggle* b = MakeToggle(*groupGo, "B", {200, 100}, false);
    a->SetGroup(group);
    b->SetGroup(group);
    Frame();

    Tap({220, 120});
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(log, (std::vector<std::string>{"A off", "B on"}));
    // Clicking the one that is on changes nothing: the group needs one.
    log.clear();
    Tap({220, 120});
    EXPECT_TRUE(b->isOn());
    EXPECT_TRUE(log.empty());
    a->SetIsOn(true);
    EXPECT_EQ(log, (std::vector<std::string>{"B off", "A on"}));
    group->allowSwitchOff = true;
    log.clear();
    Tap({120, 120});
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(log, (std::vector<std::string>{"A off"}));
}

class ButtonDropdownTest : public uitest::UiFixture {};

TEST_F(ButtonDropdownTest, ButtonRunsItsListenersOnClickAndPress) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* img = MakeBox(canvas->gameObject(), "Button", {10, 10}, {100, 40});
    auto* button = img->gameObject().AddComponent<eng::Button>();
    int clicks = 0;
    button->onClick.AddListener([&](const eng::OpArg& a) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(a));
        ++clicks;
    });
    Frame();
    ui.PointerDown(0, {50, 30});
    Frame();
    EXPECT_TRUE(button->isPressed());
    EXPECT_FLOAT_EQ(img->tint().r, button->colors.pressedColor.r);
    ui.PointerUp(0, {50, 30});
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(img->tint().r, button->colors.normalColor.r);
    button->Press();
    EXPECT_EQ(clicks, 2);
    button->SetInteractable(false);
    Tap({50, 30});
    button->Press();
    EXPECT_EQ(clicks, 2);
    EXPECT_FLOAT_EQ(img->tint().a, button->colors.disabledColor.a);
}

TEST_F(ButtonDropdownTest, DropdownListOpensChoosesAndCloses) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* img = MakeBox(canvas->gameObject(), "Terrain", {100, 400}, {160, 30});
    auto* dd = img->gameObject().AddComponent<eng::Dropdown>();
    eng::RectTransform* cap = MakeRect(img->gameObject(), "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    dd->captionText = cap->gameObject().AddComponent<eng::Text>();
    dd->options = {"Flat", "Hills", "Canyon"};
    std::vector<int> chosen;
    dd->onValueChanged.AddListener([&](const eng::OpArg& a) { chosen.push_back(std::get<int>(a)); });
    Frame();
    EXPECT_EQ(dd->captionText->text, "Flat");

    const std::size_t objects = world.scene().objectCount();
    Tap({180, 415});
    ASSERT_TRUE(dd->expanded());
    // The list hangs below the control: item i spans y 400 − 30 (i + 1) .. 400 − 30 i.
    const eng::Rect list = dd->listObject()->GetComponent<eng::RectTransform>()->ScreenRect();
    EXPECT_EQ(list, eng::Rect(100, 310, 160, 90));
    Tap({180, 325});  // item 2
    EXPECT_FALSE(dd->expanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(dd->captionText->text, "Canyon");
    EXPECT_EQ(chosen, (std::vector<int>{2}));

    // A click beside the open list closes it without a choice.
    Tap({180, 415});
    ASSERT_TRUE(dd->expanded());
    Tap({700, 100});
    EXPECT_FALSE(dd->expanded());
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(world.scene().objectCount(), objects);  // the list's objects are removed again

    // From code: clamped to the options, once per change.
    dd->SetValue(7);
    dd->SetValue(2);
    dd->SetValueWithoutNotify(0);
    dd->SetValue(-3);
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    dd->SetValue(1);
    EXPECT_EQ(chosen, (std::vector<int>{2, 1}));
    EXPECT_EQ(dd->captionText->text, "Hills");
}

TEST_F(ButtonDropdownTest, LongDropdownListScrollsByWheelAndDrag) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* img = MakeBox(canvas->gameObject(), "Map", {100, 400}, {160, 30});
    auto* dd = img->gameObject().AddComponent<eng::Dropdown>();
    for (int i = 0; i < 10; ++i) dd->options.push_back("Map " + std::to_string(i));
    dd->maxListHeight = 90;  // three items show: the list spans y 310 .. 400
    Frame();
    dd->Show();
    ASSERT_TRUE(dd->expanded());
    ui.Scroll({180, 350}, {0, -2});  // two notches towards the user: two items down
    Frame();
    Tap({180, 385});  // the top row now shows item 2
    EXPECT_EQ(dd->value(), 2);

    dd->Show();  // opens with the chosen item in view, scrolled as far as it goes towards it
    ui.PointerDown(0, {180, 385});
    ui.PointerMove(0, {180, 400});  // past the drag threshold: the list scrolls, no choice
    ui.PointerMove(0, {180, 445});
    ui.PointerUp(0, {180, 445});
    Frame();
    EXPECT_TRUE(dd->expanded());
    EXPECT_EQ(dd->value(), 2);
    ui.Scroll({180, 350}, {0, 100});  // far beyond the top: stops at the first item
    Frame();
    Tap({180, 385});
    EXPECT_EQ(dd->value(), 0);
}

TEST_F(ButtonDropdownTest, DropdownNearTheBottomOpensUpwards) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* img = MakeBox(canvas->gameObject(), "Low", {100, 20}, {160, 30});
    auto* dd = img->gameObject().AddComponent<eng::Dropdown>();
    dd->options = {"A", "B", "C"};
    Frame();
    dd->Show();
    ASSERT_TRUE(dd->expanded());
    EXPECT_EQ(dd->listObject()->GetComponent<eng::RectTransform>()->ScreenRect(), eng::Rect(100, 50, 160, 90));
    Tap({150, 125});  // top item: A, already chosen
    EXPECT_EQ(dd->value(), 0);
    EXPECT_FALSE(dd->expanded());
}

}  // namespace
