// Walking with the movement stick: only while the screen is touched, along the view's own axes, a
// fixed step per frame, inside the world box; the buttons choice is restored at start.
#include <gtest/gtest.h>

#include "ControlsWorld.h"
#include "controls/JoyController.h"
#include "controls/VariableJoystick.h"
#include "platform/ui/Toggle.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// Plain pointers into the current scene, which owns the objects. They must be taken again after
// each new scene.
struct WalkScene {
    JoyController* walker = nullptr;
    VariableJoystick* stick = nullptr;
    eng::Toggle* buttonsToggle = nullptr;
    eng::GameObject* buttons = nullptr;
};

// The viewpoint with its walker; the stick and its buttons toggle are found in the layout.
WalkScene BuildWalk(eng::Scene& s, Vec3 start) {
    WalkScene r;
    eng::GameObject* canvas = ControlsWorld::MakeCanvas(s);
    eng::RectTransform* area = ControlsWorld::MakeRect(s, *canvas, "MoveArea", {0, 0}, {0, 0}, {640, 720});
    r.stick = area->gameObject().AddComponent<VariableJoystick>();
    eng::RectTransform* frame = ControlsWorld::MakeRect(s, area->gameObject(), "Frame", {0, 0}, {300, 250}, {200, 200});
    r.stick->background = frame;
    r.stick->handle = ControlsWorld::MakeRect(s, frame->gameObject(), "Knob", {0.5f, 0.5f}, {0, 0}, {80, 80});
    r.buttons = &ControlsWorld::MakeRect(s, frame->gameObject(), "Buttons", {0.5f, 0.5f}, {0, 0}, {200, 200})->gameObject();
    r.stick->buts = r.buttons->GetComponent<eng::RectTransform>();
    eng::RectTransform* tg = ControlsWorld::MakeRect(s, *canvas, "ButtonsToggle", {1, 1}, {0, 0}, {40, 40});
    r.buttonsToggle = tg->gameObject().AddComponent<eng::Toggle>();
    // The toggle starts off, so finding it on after start-up can only come from the stored choice.
    r.buttonsToggle->SetIsOnWithoutNotify(false);
    // Links the toggle to the stick by component and operation name. A change of the toggle
    // thereby runs SetButsControl on the stick, which updates the graphic and the stored flag.
    eng::UiBinding bind;
    bind.target = &area->gameObject();
    bind.component = "VariableJoystick";
    bind.op = "SetButsControl";
    r.buttonsToggle->onValueChanged.bindings.push_back(bind);

    eng::GameObject* player = s.CreateObject("Player");
    player->transform().SetPosition(start);
    r.walker = player->AddComponent<JoyController>();
    // With speed 2 the step is 0.5 × 2 = 1 unit per frame, so the distances expected below equal
    // the number of touched frames.
    r.walker->speed = 2.0f;
    return r;
}

class JoyControllerTest : public ::testing::Test {
protected:
    ControlsWorld w;
    WalkScene ws;
    // The default height of 10 keeps the walker clear of the floor at 0, so that limit does not
    // disturb tests about other directions.
    void Build(Vec3 start = {0, 10, 0}) {
        w.NewScene([this, start](eng::Scene& s) { ws = BuildWalk(s, start); });
        w.Frame();
    }
    Vec3 pos() const { return ws.walker->transform().position(); }
    // The finger lands to the right of the 640-unit movement area. It counts as a screen touch but
    // sends the stick no events, so an input set by hand is not overwritten. No frame runs here;
    // the caller decides when the touch is first seen.
    void TouchElsewhere() { w.input.InjectTouch(7, eng::TouchPhase::Began, {1100, 600}); }
    void LiftElsewhere() {
        // The extra frame lets the release be processed before the next scene is built.
        w.input.InjectTouch(7, eng::TouchPhase::Ended, {1100, 600});
        w.Frame();
    }
};

TEST_F(JoyControllerTest, MovesOnlyWhileTheScreenIsTouched) {
    Build();
    ws.stick->input = Vec2(0, 1);  // the stick keeps its last input between events
    w.input.InjectKey(eng::Key::W, true);
    for (int i = 0; i < 5; ++i) w.Frame();
    EXPECT_EQ(pos(), Vec3(0, 10, 0)) << "no touch: no movement, whatever the keys say";

    TouchElsewhere();
    w.Frame();
    EXPECT_NEAR(pos().z, 1.0f, 1e-5f) << "0.5 × speed per frame, forward";
    // Three more steps of 1 unit take z from 1 to 4, although these frames last 0.3 seconds. A
    // step scaled by time would land elsewhere.
    for (int i = 0; i < 3; ++i) w.Frame(0.3f);
    EXPECT_NEAR(pos().z, 4.0f, 1e-4f) << "the step does not depend on the frame time";
    EXPECT_FLOAT_EQ(ws.walker->moveVector.z, 1.0f);

    // At game speed 0 walking still works.
    w.world.time.timeScale = 0.0f;
    ws.stick->input = Vec2(-1, 0);
    w.Frame();
    EXPECT_NEAR(pos().x, -1.0f, 1e-5f);
}

TEST_F(JoyControllerTest, ForwardFollowsThePitchAndStopsAtTheFloor) {
    Build({0, 3, 0});
    // Looking straight down: forward is the world's −y.
    ws.walker->transform().SetEulerAngles({90, 0, 0});
    ws.stick->input = Vec2(0, 1);
    TouchElsewhere();
    w.Frame();
    EXPECT_NEAR(pos().y, 2.0f, 1e-4f);
    for (int i = 0; i < 10; ++i) w.Frame();
    // The first step goes from 3 to 2, and ten more would reach -8. The height is set to the limit
    // itself, hence the exact comparison; x and z get a tolerance because a 90 degree rotation
    // leaves tiny rounding residues.
    EXPECT_EQ(pos().y, 0.0f);
    EXPECT_NEAR(pos().x, 0.0f, 1e-4f);
    EXPECT_NEAR(pos().z, 0.0f, 1e-4f);
}

TEST_F(JoyControllerTest, NeverLeavesTheWorldBox) {
    // Starts lie 1 or 5 units short of a limit, and 20 frames carry the walker 20 units, well past
    // it: z from 195 would reach 215 and must stop at 200. The other two coordinates have to stay
    // as they were.
    const struct {
        Vec3 euler;  // facing
        Vec2 stick;
        Vec3 start;
        Vec3 end;  // after many frames
    } cases[] = {
        {{0, 0, 0}, {0, 1}, {0, 5, 195}, {0, 5, 200}},
        {{0, 0, 0}, {0, -1}, {0, 5, -195}, {0, 5, -200}},
        {{0, 0, 0}, {1, 0}, {199, 5, 0}, {200, 5, 0}},
        {{0, 0, 0}, {-1, 0}, {-199, 5, 0}, {-200, 5, 0}},
        {{-90, 0, 0}, {0, 1}, {0, 195, 0}, {0, 200, 0}},  // looking up
    };
    for (const auto& c : cases) {
        Build(c.start);
        ws.walker->transform().SetEulerAngles(c.euler);
        ws.stick->input = c.stick;
        TouchElsewhere();
        for (int i = 0; i < 20; ++i) w.Frame();
        const Vec3 p = pos();
        EXPECT_NEAR(p.x, c.end.x, 1e-3f);
        EXPECT_NEAR(p.y, c.end.y, 1e-3f);
        EXPECT_NEAR(p.z, c.end.z, 1e-3f);
        // The world and its input are shared by the cases, so finger 7 has to be lifted before the
        // next case reports it as newly pressed.
        LiftElsewhere();
    }
}

TEST_F(JoyControllerTest, RestoresTheStoredButtonsChoiceIntoStickAndToggle) {
    // Must come before Build(), since the choice is read at start. The presence of the key is what
    // marks buttons mode as chosen.
    w.prefs->SetString("ButsControl", "");
    Build();
    EXPECT_TRUE(ws.buttonsToggle->isOn());
    EXPECT_TRUE(ws.stick->buttonControl);
    EXPECT_TRUE(ws.buttons->activeSelf());
    // Its toggle switches it off again, and the flag with it.
    ws.buttonsToggle->SetIsOn(false);
    EXPECT_FALSE(ws.stick->buttonControl);
    EXPECT_FALSE(w.prefs->HasKey("ButsControl"));
    Build();
    EXPECT_FALSE(ws.buttonsToggle->isOn());
    EXPECT_FALSE(ws.buttons->activeSelf());
}

}  // namespace
