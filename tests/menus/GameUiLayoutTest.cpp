// The game interface layout as content: every control's binding resolves, and the main paths work
// through real pointer input on a 1280×720 screen (the layout's reference size, scale 1).
#include "MenusWorld.h"
#include "controls/JoyController.h"
#include "controls/VariableJoystick.h"
#include "menus/Pausepress.h"
#include "platform/app/LogCapture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace {

class GameUiLayoutTest : public menutest::MenusWorld {
protected:
    void Tap(eng::Vec2 p) {
        input.InjectTouch(1, eng::TouchPhase::Began, p);
        Frame();
        input.InjectTouch(1, eng::TouchPhase::Ended, p);
        Frame();
    }
};

TEST_F(GameUiLayoutTest, EveryBindingResolves) {
    eng::LogCapture engineLog(eng::LogChannel::Engine);
    LoadGame();
    int controls = 0, bad = 0;
    for (eng::Button* b : world.scene().FindObjectsOfType<eng::Button>(true)) {
        bad += b->onClick.Validate(b->gameObject().name);
        ++controls;
        EXPECT_FALSE(b->onClick.bindings.empty()) << b->gameObject().name << " does nothing";
    }
    for (eng::Toggle* t : world.scene().FindObjectsOfType<eng::Toggle>(true)) {
        bad += t->onValueChanged.Validate(t->gameObject().name);
        ++controls;
        EXPECT_FALSE(t->onValueChanged.bindings.empty()) << t->gameObject().name << " does nothing";
    }
    for (eng::Slider* s : world.scene().FindObjectsOfType<eng::Slider>(true)) {
        bad += s->onValueChanged.Validate(s->gameObject().name);
        ++controls;
    }
    EXPECT_GT(controls, 25);
    EXPECT_EQ(bad, 0);
    for (const auto& line : engineLog.Lines()) EXPECT_EQ(line.find("binding"), std::string::npos) << line;
}

TEST_F(GameUiLayoutTest, TutorialShowsUntilClosedOnce) {
    LoadGame();
    eng::GameObject* tutorial = Object("Tutorial");
    ASSERT_TRUE(tutorial);
    EXPECT_TRUE(tutorial->activeSelf()) << "a first run shows it";
    Tap({1232, 672});
    EXPECT_FALSE(Find<Pausepress>()->menu->activeSelf()) << "it takes the touches while shown";
    Tap({640, 249});  // "Got it"
    EXPECT_FALSE(tutorial->activeSelf());
    EXPECT_EQ(prefs->GetInt("Tut"), 1);
    LoadGame();
    EXPECT_FALSE(Object("Tutorial")->activeSelf());
}

TEST_F(GameUiLayoutTest, PauseIconOpensTheMenuAndContinueClosesIt) {
    prefs->SetInt("Tut", 1);
    LoadGame();
    auto* pp = Find<Pausepress>();
    eng::GameObject* panel = pp->menu.Get();
    ASSERT_TRUE(panel);
    Tap({1232, 672});  // the pause icon in the top right corner
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(world.time.timeScale, 0.0f);
    Tap({140, 106});  // Continue, first of the bottom row
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.3f);
    EXPECT_FALSE(pp->paused);
}

// Pausing while the first-run card is up: the menu draws above the card and takes the touches.
TEST_F(GameUiLayoutTest, PauseMenuOpensAboveTheTutorialCard) {
    LoadGame();
    ASSERT_TRUE(Object("Tutorial")->activeSelf());
    input.InjectKey(eng::Key::Escape, true);
    Frame();
    input.InjectKey(eng::Key::Escape, false);
    Frame();
    auto* pp = Find<Pausepress>();
    ASSERT_TRUE(pp->menu->activeSelf());
    const std::vector<eng::RaycastResult> hits = ui.RaycastAll({140, 106});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name, "Continue Button");
    // The last canvas drawn is the menu's.
    const std::vector<eng::Canvas*> canvases = ui.RootCanvases();
    ASSERT_FALSE(canvases.empty());
    EXPECT_EQ(&canvases.back()->gameObject(), pp->menu.Get());
    Tap({140, 106});
    EXPECT_FALSE(pp->menu->activeSelf());
    EXPECT_TRUE(Object("Tutorial")->activeSelf()) << "the card is still there to be read";
}

TEST_F(GameUiLayoutTest, MovementStickWalksTheViewpoint) {
    prefs->SetInt("Tut", 1);
    LoadGame();
    auto* stick = Find<VariableJoystick>();
    auto* walker = Find<JoyController>();
    ASSERT_EQ(walker->jostick.Get(), stick) << "found in the layout";
    const eng::Vec3 start = walker->transform().position();
    input.InjectTouch(1, eng::TouchPhase::Began, {190, 190 + 55});  // half way up the frame (radius 110)
    Frame();
    EXPECT_NEAR(stick->input.y, 0.5f, 1e-4f);
    EXPECT_NEAR(walker->transform().position().z - start.z, 0.25f, 1e-4f) << "0.5 × speed × 0.5";
    input.InjectTouch(1, eng::TouchPhase::Ended, {190, 245});
    Frame();
    EXPECT_EQ(stick->input, eng::Vec2(0.0f));
}

}  // namespace
