// The look stick: fixed and floating frames, buttons mode only while fixed, the persisted flags, the
// offset by screen shape, and the hand-over to the keyboard axes at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlsWorld.h"
#include "LookScene.h"
#include "controls/Jost.h"
#include "platform/ui/Toggle.h"

namespace {

using eng::Vec2;

// Screen point of the fixed frame's centre.
constexpr Vec2 kCentre{640 + 300, 250};

class JostTest : public ::testing::Test {
protected:
    // The world outlives a single scene, so a second Build() in the same test starts against the
    // same stored preferences. The pointers in ls belong to the latest scene only.
    ControlsWorld w;
    LookScene ls;
    // Fills ls from inside the scene builder, then runs one frame so that the start-up work is
    // done before a test looks at the stick.
    void Build() {
        w.NewScene([this](eng::Scene& s) { ls = BuildLook(s); });
        w.Frame();
    }
};

TEST_F(JostTest, EmptyStoreStartsFixedWithoutButtons) {
    Build();
    EXPECT_TRUE(ls.jost->fixpos);
    EXPECT_FALSE(ls.jost->buttonsControl);
    EXPECT_TRUE(ls.fixTgl->isOn());
    EXPECT_FALSE(ls.butsTgl->isOn());
    EXPECT_TRUE(ls.frame->gameObject().activeSelf());
    EXPECT_TRUE(ls.butsTgl->gameObject().activeSelf());
    EXPECT_FALSE(ls.area->raycastTarget) << "a fixed stick takes touches on its frame only";
    EXPECT_TRUE(ls.knob->gameObject().activeSelf());
    EXPECT_FALSE(ls.buttons->activeSelf());
    // A key is present only for the choice that differs from the default, so a missing NofixJost
    // means fixed and a missing ButsCtrl means no buttons.
    EXPECT_FALSE(w.prefs->HasKey("NofixJost"));
    EXPECT_FALSE(w.prefs->HasKey("ButsCtrl"));
    EXPECT_EQ(ls.jost->stJpos, Vec2(300, 250));
}

TEST_F(JostTest, FixedDragGivesInputLimitedToOne) {
    Build();
    // Full deflection is 100 units from the centre, so 50 units to the right read as 50 / 100 =
    // 0.5. The knob moves by the same 50 units.
    w.Press(kCentre + Vec2(50, 0));
    EXPECT_NEAR(ls.jost->inpVec.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ls.jost->inpVec.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ls.knob->anchoredPosition().x, 50.0f, 1e-3f);
    // 300 units down would be a raw length of 3. The direction is kept and the length cut to 1,
    // which puts the knob 100 units below the centre.
    w.Move(kCentre + Vec2(0, -300));
    EXPECT_NEAR(ls.jost->inpVec.y, -1.0f, 1e-5f) << "limited to length 1";
    EXPECT_NEAR(ls.knob->anchoredPosition().y, -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(ls.jost->Vertical(), ls.jost->inpVec.y);
    w.Lift(kCentre + Vec2(0, -300));
    EXPECT_EQ(ls.jost->inpVec, Vec2(0.0f));
    EXPECT_EQ(ls.knob->anchoredPosition(), Vec2(0.0f));
    EXPECT_TRUE(ls.frame->gameObject().activeSelf()) << "a fixed frame stays shown";
}

TEST_F(JostTest, ButtonsModeSnapsAndLeavesTheKnob) {
    Build();
    ls.jost->ButtonController(true);
    EXPECT_TRUE(w.prefs->HasKey("ButsCtrl"));
    EXPECT_FALSE(ls.knob->gameObject().activeSelf());
    EXPECT_TRUE(ls.buttons->activeSelf());
    // The larger component decides: 30 beats 10, so the input becomes a full step to the left
    // instead of (-0.3, 0.1).
    w.Press(kCentre + Vec2(-30, 10));
    EXPECT_EQ(ls.jost->inpVec, Vec2(-1, 0));
    EXPECT_EQ(ls.knob->anchoredPosition(), Vec2(0.0f)) << "the knob stays where it is";
    w.Lift(kCentre + Vec2(-30, 10));
}

TEST_F(JostTest, FloatingHidesButtonsModeAndFixedRestoresIt) {
    Build();
    ls.jost->ButtonController(true);
    // Buttons mode is switched on first, so this call has to hide its graphic while leaving
    // buttonsControl set. The return to fixed further down relies on that kept value.
    ls.jost->FixJost(false);
    EXPECT_TRUE(w.prefs->HasKey("NofixJost"));
    EXPECT_TRUE(ls.knob->gameObject().activeSelf()) << "the knob is back while floating";
    EXPECT_FALSE(ls.buttons->activeSelf());
    EXPECT_FALSE(ls.frame->gameObject().activeSelf()) << "a floating frame shows only under a finger";
    EXPECT_FALSE(ls.butsTgl->gameObject().activeSelf()) << "the buttons setting only applies while fixed";
    EXPECT_TRUE(ls.area->raycastTarget);
    EXPECT_TRUE(ls.jost->buttonsControl) << "the choice is kept";

    // A floating drag is not snapped.
    w.Press({800, 400});
    EXPECT_TRUE(ls.frame->gameObject().activeSelf());
    // The look area starts at screen x 640, so a press at 800 lands at 800 - 640 = 160 in its
    // space.
    EXPECT_NEAR(ls.frame->anchoredPosition().x, 160.0f, 1e-3f) << "under the finger, in the area's space";
    EXPECT_NEAR(ls.frame->anchoredPosition().y, 400.0f, 1e-3f);
    // The finger is now (30, 40) from the press point, which gives (0.3, 0.4). Snapping would have
    // turned it into (0, 1), so this tells the two modes apart even though buttonsControl is still
    // true.
    w.Move({830, 440});
    EXPECT_NEAR(ls.jost->inpVec.x, 0.3f, 1e-5f);
    EXPECT_NEAR(ls.jost->inpVec.y, 0.4f, 1e-5f);
    w.Lift({830, 440});
    EXPECT_FALSE(ls.frame->gameObject().activeSelf());

    ls.jost->FixJost(true);
    EXPECT_FALSE(w.prefs->HasKey("NofixJost"));
    EXPECT_EQ(ls.frame->anchoredPosition(), Vec2(300, 250)) << "back home";
    EXPECT_FALSE(ls.knob->gameObject().activeSelf());
    EXPECT_TRUE(ls.buttons->activeSelf());
}

TEST_F(JostTest, StoredFlagsComeBackAtTheNextStart) {
    Build();
    ls.jost->FixJost(false);
    // The buttons choice is stored even while the stick floats, when its graphic cannot show.
    ls.jost->ButtonController(true);
    ls.jost->FixPos(true);
    EXPECT_TRUE(w.prefs->HasKey("fixJostPos"));
    Build();
    EXPECT_FALSE(ls.jost->fixpos);
    EXPECT_FALSE(ls.fixTgl->isOn());
    EXPECT_TRUE(ls.jost->buttonsControl);
    EXPECT_TRUE(ls.butsTgl->isOn());
    EXPECT_FALSE(ls.jost->offsetter) << "nothing reads the offset choice back";
    EXPECT_FALSE(ls.frame->gameObject().activeSelf());
    // Clearing flags that are absent deletes nothing and does no harm.
    ls.jost->FixPos(false);
    ls.jost->FixPos(false);
    EXPECT_FALSE(w.prefs->HasKey("fixJostPos"));
}

TEST_F(JostTest, RestFallsBackToTheKeyboardAxes) {
    Build();
    w.input.InjectKey(eng::Key::D, true);
    w.input.InjectKey(eng::Key::S, true);
    // Thirty frames give the key axes time to build up. The checks ask only for more than half
    // deflection, so they do not depend on the exact ramp.
    for (int i = 0; i < 30; ++i) w.Frame();
    EXPECT_EQ(ls.jost->inpVec, Vec2(0.0f));
    EXPECT_GT(ls.jost->Horizontal(), 0.5f);
    EXPECT_LT(ls.jost->Vertical(), -0.5f);
    // A held stick wins over the keys.
    w.Press(kCentre + Vec2(-40, 0));
    // The fallback is decided per axis. The stick's x is -0.4 and is used as it is, while its y is
    // exactly 0, so Vertical() goes on reading the held S key.
    EXPECT_NEAR(ls.jost->Horizontal(), -0.4f, 1e-5f);
    EXPECT_LT(ls.jost->Vertical(), -0.5f) << "its zero component still reads the key axis";
}

struct ScreenCase {
    int width, height;
    float offset;  // expected, from the authored 0.25
};

class JostOffsetTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(JostOffsetTest, OffsetFollowsTheScreenShapeAndMovesTheFloatingInput) {
    const ScreenCase c = GetParam();
    ControlsWorld w;
    // The size is set before the scene exists because the offset is expected to be settled after
    // the first frame.
    w.input.SetScreenSize(c.width, c.height);
    LookScene ls;
    w.NewScene([&](eng::Scene& s) { ls = BuildLook(s, 0); });
    w.Frame();
    EXPECT_FLOAT_EQ(ls.jost->offset, c.offset);
    ls.jost->FixJost(false);
    ls.jost->FixPos(true);
    const Vec2 p(300, 300);
    w.Press(p);
    // The frame sits under the finger plus the offset, so the press point is at −offset in it; the
    // input then adds the offset back on both axes (and is limited to length 1).
    float expect = 2.0f * (-c.offset / 200.0f + c.offset);
    // The limit applies to the vector's length, and both components are equal, so each is capped
    // at 1 / √2. For offset 0.25 the value is 2 × (-0.00125 + 0.25) = 0.4975 and stays; for 0.5 it
    // is 0.995, whose diagonal length of about 1.41 is cut to give 0.7071 per axis.
    if (expect * std::sqrt(2.0f) > 1.0f) expect = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(ls.jost->inpVec.x, expect, 1e-4f);
    EXPECT_NEAR(ls.jost->inpVec.y, expect, 1e-4f);
}

// A landscape screen drops the offset, a portrait one of ratio 1.78 keeps the authored 0.25, and a
// taller one of ratio 2.03 doubles it.
INSTANTIATE_TEST_SUITE_P(Screens, JostOffsetTest,
                         ::testing::Values(ScreenCase{1280, 720, 0.0f}, ScreenCase{720, 1280, 0.25f},
                                           ScreenCase{640, 1300, 0.5f}));

}  // namespace
