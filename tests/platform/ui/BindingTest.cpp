// Layouts as JSON content: controls bound to component operations by name, fixed and passed arguments,
// bindings inside templates following their copies, and bad bindings refused with a logged reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/app/LogCapture.h"
#include "platform/content/ContentStore.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace {

using eng::Json;

// Stands in for a game component whose operations the interface calls.
class UiTestMenu : public eng::Component {
public:
    // One line per call, in order, so a single comparison checks which operations ran, how often
    // and with what argument.
    std::vector<std::string> calls;
    void Quality(int i) { calls.push_back("Quality " + std::to_string(i)); }
    void SmokeToggle(bool on) { calls.push_back(std::string("Smoke ") + (on ? "on" : "off")); }
    void SetGameSpeed(float s) { calls.push_back("Speed " + std::to_string(s)); }
    void SetName(const std::string& s) { calls.push_back("Name " + s); }
    void Count() { calls.push_back("Count"); }
    // The strings given here are the names a binding's "op" is matched against.
    static void Reflect(eng::TypeBuilder<UiTestMenu>& t) {
        t.Op("Quality", &UiTestMenu::Quality)
            .Op("SmokeToggle", &UiTestMenu::SmokeToggle)
            .Op("SetGameSpeed", &UiTestMenu::SetGameSpeed)
            .Op("SetName", &UiTestMenu::SetName)
            .Op("Count", &UiTestMenu::Count);
    }
};

// Runs during static initialisation, before any test body, so layouts can already name the type
// when they are built.
const bool kRegistered = [] {
    eng::TypeRegistry::Instance().Add<UiTestMenu>("UiTestMenu");
    return true;
}();

// Anchors and pivot all sit at the parent's bottom-left corner, so pos is the rectangle's own
// bottom-left corner and size its full extent, both in canvas units before scaling.
Json Rect(std::initializer_list<float> pos, std::initializer_list<float> size) {
    return Json{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0, 0}},
                {"anchoredPosition", pos}, {"sizeDelta", size}};
}

class BindingTest : public uitest::UiFixture {
protected:
    void Load(const Json& scene) {
        // The scene is captured by value because the world keeps the loader after Load has
        // returned and its argument may be gone. A false result from BuildScene makes the load
        // fail, with err carrying the reason.
        world.SetSceneLoader([this, scene](eng::World&, eng::Scene& target, int, std::string& err) {
            return store.BuildScene(target, scene, "menu.json", err);
        });
        ASSERT_TRUE(world.LoadSceneNow(0)) << world.lastSceneError();
        Frame();
    }
    // Needs a loaded scene with an object named "Menu", since the result of Find is used
    // unchecked.
    UiTestMenu* Menu() { return world.scene().Find("Menu")->GetComponent<UiTestMenu>(); }
    // Being a member of the derived class, the store is built after the fixture's world and
    // destroyed before it.
    eng::ContentStore store{world};
};

TEST_F(BindingTest, ControlsCallTheOperationsTheirLayoutNames) {
    const Json menu = {{"target", {{"ref", "menu"}}}, {"component", "UiTestMenu"}};
    // Copies the shared target and component and adds the operation. No "arg" is set, so the
    // operation receives the value the control's event carries, such as the toggle's new state.
    auto bind = [&](const char* op) {
        Json b = menu;
        b["op"] = op;
        return b;
    };
    Json quality = bind("Quality");
    // A fixed argument: a button click carries no value of its own, so the layout supplies the 2.
    quality["arg"] = 2;
    const Json scene = {
        {"name", "Menu"},
        {"objects",
         {{{"id", "menu"}, {"name", "Menu"}, {"components", {{{"type", "UiTestMenu"}}}}},
          {{"id", "help"}, {"name", "Help"}, {"active", false}},
          {{"name", "Canvas"},
           {"components",
            {{{"type", "Canvas"}},
             {{"type", "CanvasScaler"}, {"uiScaleMode", 1}, {"referenceResolution", {400, 300}}}}},
           {"children",
            {{{"name", "QualityButton"},
              {"components",
               {Rect({10, 10}, {100, 30}),
                {{"type", "Image"}},
                {{"type", "Button"},
                 {"onClick",
                  {quality, {{"target", {{"ref", "help"}}}, {"component", "GameObject"}, {"op", "SetActive"}, {"arg", true}}}}}}}},
             {{"name", "SmokeToggle"},
              {"components",
               {Rect({10, 50}, {30, 30}), {{"type", "Image"}}, {{"type", "Toggle"}, {"isOn", true}, {"onValueChanged", {bind("SmokeToggle")}}}}}},
             {{"name", "Speed"},
              {"components",
               {Rect({10, 100}, {100, 20}),
                {{"type", "Slider"}, {"minValue", 0}, {"maxValue", 2}, {"value", 1}, {"onValueChanged", {bind("SetGameSpeed")}}}}}},
             {{"name", "Name"},
              {"components",
               {Rect({10, 150}, {120, 30}), {{"type", "Image"}},
                {{"type", "InputField"}, {"textComponent", {{"ref", "nameText"}}}, {"text", "Rubble"}, {"onEndEdit", {bind("SetName")}}}}},
              {"children",
               {{{"id", "nameText"}, {"name", "NameText"}, {"components", {Rect({0, 0}, {120, 30}), {{"type", "Text"}}}}}}}}}}}}}};
    Load(scene);
    UiTestMenu* m = Menu();
    ASSERT_NE(m, nullptr);
    // Every tap below depends on this factor of 2. The toggle at (10, 50), 30 by 30, lands on
    // screen (20, 100) to (80, 160), so (50, 130) is its centre; the field covers (20, 300) to
    // (260, 360).
    ASSERT_FLOAT_EQ(world.scene().Find("Canvas")->GetComponent<eng::Canvas>()->scaleFactor(), 2.0f);

    Tap({100, 50});  // the button covers screen (20, 20) .. (220, 80)
    // The list holds nothing before the click's entry, so the starting values in the layout
    // (toggle on, slider at 1, text "Rubble") called no operation while loading.
    EXPECT_EQ(m->calls, (std::vector<std::string>{"Quality 2"}));
    ASSERT_NE(world.scene().Find("Help"), nullptr);  // the second binding showed it

    Tap({50, 130});  // the toggle, on at start
    world.scene().Find("SmokeToggle")->GetComponent<eng::Toggle>()->SetIsOn(true);  // code: notifies too
    auto* slider = world.scene().Find("Speed")->GetComponent<eng::Slider>();
    slider->SetValue(1.5f);
    // Setting the same value again is no change, so the expected list has a single Speed entry.
    slider->SetValue(1.5f);
    Tap({60, 330});    // into the field
    // Queued text is taken in by the next frame, which therefore has to run before the tap that
    // ends the edit. The expected name is "Crumble" alone, so typing replaced the "Rubble" that
    // was there.
    ui.QueueText("Crumble");
    Frame();
    Tap({700, 500});  // away: ends the edit
    // The speed is formatted with the same to_string call as in SetGameSpeed, giving "1.500000" on
    // both sides.
    EXPECT_EQ(m->calls, (std::vector<std::string>{"Quality 2", "Smoke off", "Smoke on", "Speed " + std::to_string(1.5f),
                                                  "Name Crumble"}));
}

TEST_F(BindingTest, BindingsInsideATemplateFollowEachCopy) {
    std::string err;
    // The button's target refers to the id of the template's own root, so the reference has to be
    // redirected to the new root in each copy.
    const Json row = {
        {"name", "Row"},
        {"id", "row"},
        {"components", {Rect({0, 0}, {100, 40}), {{"type", "UiTestMenu"}}}},
        {"children",
         {{{"name", "Plus"},
           {"components",
            {Rect({0, 0}, {40, 40}),
             {{"type", "Image"}},
             {{"type", "Button"}, {"onClick", {{{"target", {{"ref", "row"}}}, {"component", "UiTestMenu"}, {"op", "Count"}}}}}}}}}}};
    ASSERT_NE(store.AddTemplate("ui/row", row, err), nullptr) << err;
    eng::Canvas* canvas = MakeCanvas();
    eng::GameObject* a = world.Instantiate(*store.Template("ui/row"), &canvas->transform());
    eng::GameObject* b = world.Instantiate(*store.Template("ui/row"), &canvas->transform());
    // Moves the second copy clear of the first: a's button covers y 0 to 40 and b's y 100 to 140,
    // so a tap at (20, 120) can hit just b's.
    b->GetComponent<eng::RectTransform>()->SetAnchoredPosition({0, 100});
    Frame();
    Tap({20, 120});  // b's button
    // A binding still pointing at the template would leave both lists empty, and one tied to the
    // first copy would fill a's.
    EXPECT_TRUE(a->GetComponent<UiTestMenu>()->calls.empty());
    EXPECT_EQ(b->GetComponent<UiTestMenu>()->calls, (std::vector<std::string>{"Count"}));
}

// Puts a field and a toggle into the middle of an interaction, copies both, and checks that text
// and on-state carry over while focus, caret and press do not.
TEST_F(BindingTest, CopiesCarrySettingsButNotRunTimeState) {
    eng::Canvas* canvas = MakeCanvas();
    eng::Image* fieldBg = MakeBox(canvas->gameObject(), "Field", {0, 0}, {200, 40});
    auto* field = fieldBg->gameObject().AddComponent<eng::InputField>();
    eng::RectTransform* tr = MakeRect(fieldBg->gameObject(), "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    field->textComponent = tr->gameObject().AddComponent<eng::Text>();
    field->SetText("7");
    eng::Image* toggleBg = MakeBox(canvas->gameObject(), "Toggle", {300, 0}, {40, 40});
    auto* toggle = toggleBg->gameObject().AddComponent<eng::Toggle>();
    eng::RectTransform* mark = MakeRect(toggleBg->gameObject(), "Mark", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    toggle->graphic = mark->gameObject().AddComponent<eng::Image>();
    toggle->SetIsOnWithoutNotify(false);
    Frame();
    ui.PointerDown(1, {320, 20});  // the toggle held down (a press elsewhere would end the edit)
    Tap({100, 20});
    ui.QueueText("8");  // replaces the selected "7"
    // Moves the caret from 1, after the typed "8", to 0. Without this the original's caret would
    // already be at the end, and a wrongly copied caret would look the same as a fresh one.
    ui.QueueKey({eng::UiKey::Left});
    Frame();
    // The copies are made while both states are live; if either had ended early, the later checks
    // for their absence would prove nothing.
    ASSERT_TRUE(field->isFocused());
    ASSERT_TRUE(toggle->isPressed());

    eng::GameObject* fieldCopy = world.Instantiate(fieldBg->gameObject(), &canvas->transform());
    eng::GameObject* toggleCopy = world.Instantiate(toggleBg->gameObject(), &canvas->transform());
    Frame();
    auto* f2 = fieldCopy->GetComponent<eng::InputField>();
    ASSERT_EQ(field->caretPosition(), 0);
    EXPECT_EQ(f2->text(), "8");
    EXPECT_FALSE(f2->isFocused());
    EXPECT_EQ(f2->caretPosition(), 1) << "a copy starts with the caret at the end, not where the original's was";
    EXPECT_EQ(f2->textComponent->text, "8");
    EXPECT_NE(f2->textComponent.Get(), field->textComponent.Get()) << "the copy shows its text in its own label";
    auto* t2 = toggleCopy->GetComponent<eng::Toggle>();
    EXPECT_FALSE(t2->isOn());
    EXPECT_FALSE(t2->isPressed());
    // The copy's mark is hidden to match its off state, without the copy ever having been
    // switched.
    EXPECT_FLOAT_EQ(t2->graphic->alphaMultiplier(), 0.0f);
    // The original is still held down here, so a copied pressed tint would show up as a difference
    // from the normal colour.
    EXPECT_FLOAT_EQ(toggleCopy->GetComponent<eng::Image>()->tint().r, t2->colors.normalColor.r);
    ui.PointerUp(1, {320, 20});
    Frame();
}

TEST_F(BindingTest, BadBindingsAreSkippedWithAReasonAndTheRestStillRun) {
    eng::Canvas* canvas = MakeCanvas();
    eng::GameObject* target = world.scene().CreateObject("Menu");
    auto* m = target->AddComponent<UiTestMenu>();
    eng::Image* img = MakeBox(canvas->gameObject(), "Button", {0, 0}, {100, 100});
    auto* button = img->gameObject().AddComponent<eng::Button>();
    // Adds bindings directly to the button, bypassing the JSON path. The set flag tells a fixed
    // argument from none: when false, arg is a mere placeholder.
    auto add = [&](const std::string& comp, const std::string& op, eng::OpArg arg, bool set) {
        eng::UiBinding b;
        b.target = target;
        b.component = comp;
        b.op = op;
        b.arg = eng::BoundArgument{arg, set};
        button->onClick.bindings.push_back(b);
    };
    // Three bad bindings come first and the good one last, so its call shows that a failure does
    // not stop those after it. They fail for different reasons: unknown operation, unknown
    // component, and text where an int is needed.
    add("UiTestMenu", "NoSuchOp", {}, false);
    add("NoSuchComponent", "Count", {}, false);
    add("UiTestMenu", "Quality", std::string("not a number"), true);
    add("", "Quality", 3, true);  // no component named: the first one with the operation
    // Has to exist before the frame below, or the warnings from the button's start check would be
    // missed.
    eng::LogCapture log(eng::LogChannel::Engine);
    Frame();  // the button's start checks its bindings
    const std::size_t startWarnings = log.Lines().size();
    // A lower bound, since the missing operation and component can be found without a call;
    // whether the unsuitable argument is reported this early is left open.
    EXPECT_GE(startWarnings, 2u);
    Tap({50, 50});
    EXPECT_EQ(m->calls, (std::vector<std::string>{"Quality 3"}));
    Tap({50, 50});  // the same failures again are not logged again
    EXPECT_EQ(m->calls, (std::vector<std::string>{"Quality 3", "Quality 3"}));
    const std::vector<std::string> lines = log.Lines();
    // Counts what was logged after the start check: one line for each bad binding on the first
    // click and none on the second. Logging every time would give 6.
    EXPECT_EQ(lines.size() - startWarnings, 3u);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("NoSuchOp") != std::string::npos; }));

    // Content with a bound argument that is not a scalar is refused when the file loads.
    const Json bad = {{"name", "Bad"},
                      {"objects",
                       {{{"id", "m"},
                         {"name", "M"},
                         {"components",
                          {{{"type", "Button"}, {"onClick", {{{"target", {{"ref", "m"}}}, {"op", "Count"}, {"arg", {1, 2}}}}}}}}}}}};
    // Replaces the fixture's loader for this load, again holding the content by value. The
    // argument in it is the array {1, 2}.
    world.SetSceneLoader([this, bad](eng::World&, eng::Scene& t, int, std::string& e) { return store.BuildScene(t, bad, "bad.json", e); });
    std::string err;
    // The reason set by BuildScene travels through the loader's error string into err, which lets
    // the next check look for its wording.
    EXPECT_FALSE(world.LoadSceneNow(0, &err));
    EXPECT_NE(err.find("bound argument"), std::string::npos) << err;
}

}  // namespace
