// The interface fed by the input system: the mouse acting as a touch, typed text, editing keys and their
// repeat, text input switched on while a field is edited, and the screen size.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace {

using eng::Key;
using eng::Vec2;

// Drives the interface only from the input side: the helpers inject mouse and key events into
// `input`, a call to Frame() carries them over to `ui`, and the test then looks at the controls.
// Nothing is queued on `ui` directly, so what the controls show has come through the input system.
// An injected event needs a frame before its effect can be checked.
class InputBridgeTest : public ::testing::Test {
protected:
    InputBridgeTest() : input(world.AddSystem<eng::InputSystem>(false)), ui(world.AddSystem<eng::UiSystem>(world)) {
        eng::RegisterUiComponents();
        input.SetScreenSize(640, 480);
        canvas = world.scene().CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
    }
    // Anchors and pivot at zero make `pos` the lower-left corner, and one canvas unit is one pixel
    // here. The button at (20, 20), sized 100 × 40, covers (20, 20) to (120, 60), so a click at
    // (50, 40) lands on it.
    eng::GameObject* Box(const std::string& name, Vec2 pos, Vec2 size) {
        eng::GameObject* go = world.scene().CreateObject(name, &canvas->transform());
        auto* rt = go->AddComponent<eng::RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        go->AddComponent<eng::Image>();
        return go;
    }
    // 0.125 is exact in binary, so four frames add up to exactly 0.5 s, which the key repeat check
    // relies on.
    void Frame(float dt = 0.125f) { world.Frame(dt); }
    void Click(Vec2 p) {
        input.InjectMouseMove(p);
        input.InjectMouseButton(0, true, p);
        Frame();
        input.InjectMouseButton(0, false, p);
        Frame();
    }
    // The key is down for one frame, 0.125 s, well short of the 0.5 s repeat delay, so it acts
    // once.
    void Press(Key k) {
        input.InjectKey(k, true);
        Frame();
        input.InjectKey(k, false);
        Frame();
    }

    // Must stay declared before the two references, since members are initialised in declaration
    // order and both come from it.
    eng::World world;
    eng::InputSystem& input;
    eng::UiSystem& ui;
    eng::GameObject* canvas = nullptr;
};

TEST_F(InputBridgeTest, MouseClicksTextAndKeysReachTheControls) {
    Frame();
    EXPECT_EQ(ui.screenSize(), Vec2(640, 480));
    EXPECT_EQ(canvas->GetComponent<eng::RectTransform>()->rect().width, 640.0f);

    auto* button = Box("Button", {20, 20}, {100, 40})->AddComponent<eng::Button>();
    int clicks = 0;
    button->onClick.AddListener([&](const eng::OpArg&) { ++clicks; });
    eng::GameObject* fieldGo = Box("Field", {200, 20}, {200, 40});
    auto* field = fieldGo->AddComponent<eng::InputField>();
    eng::GameObject* label = world.scene().CreateObject("Label", &fieldGo->transform());
    label->AddComponent<eng::RectTransform>()->SetAnchors({0, 0}, {1, 1});
    label->GetComponent<eng::RectTransform>()->SetSizeDelta({0, 0});
    field->textComponent = label->AddComponent<eng::Text>();
    Frame();

    Click({50, 40});
    EXPECT_EQ(clicks, 1);

    Click({300, 40});
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(input.textInputActive()) << "the platform's text input runs while a field is edited";
    input.InjectText("abcdef");
    Frame();
    EXPECT_EQ(field->text(), "abcdef");

    // Backspace deletes once, repeats after half a second held, and stops when released.
    input.InjectKey(Key::Backspace, true);
    Frame();
    EXPECT_EQ(field->text(), "abcde");
    for (int i = 0; i < 3; ++i) Frame();  // 0.375 s held
    EXPECT_EQ(field->text(), "abcde");
    Frame();  // 0.5 s: the first repeat
    EXPECT_EQ(field->text(), "abcd");
    input.InjectKey(Key::Backspace, false);
    // Two more frames, 0.25 s, give a repeat that failed to stop the time to show.
    Frame();
    Frame();
    EXPECT_EQ(field->text(), "abcd");

    // Letters with Ctrl are commands, plain letters are text (which arrives separately).
    input.InjectKey(Key::LeftCtrl, true);
    // Ctrl+A selects all four characters of "abcd": anchor at 0, caret at 4.
    Press(Key::A);
    input.InjectKey(Key::LeftCtrl, false);
    Frame();
    EXPECT_EQ(field->selectionAnchor(), 0);
    EXPECT_EQ(field->caretPosition(), 4);
    // The whole text is still selected, so a key press wrongly taken as typing would replace
    // "abcd" instead of leaving it.
    Press(Key::A);
    EXPECT_EQ(field->text(), "abcd");

    Press(Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(input.textInputActive());
}

}  // namespace
