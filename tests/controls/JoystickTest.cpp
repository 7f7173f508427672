// The movement stick driven by injected touches through the interface system: input scaling, dead
// zone, buttons mode, the fixed home, the three modes and the persisted choices.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlsWorld.h"
#include "controls/DynamicJoystick.h"
#include "controls/FloatingJoystick.h"
#include "controls/VariableJoystick.h"
#include "platform/app/LogCapture.h"
#include "platform/ui/RectTransformUtility.h"

namespace {

using eng::Vec2;

constexpr float kRadius = 100.0f;  // half of the 200-unit frame

// Pointers into the scene built last. The stick is held as its base class so that one builder
// serves the different stick types; buttons stays null when the scene is built without the
// graphic.
struct StickScene {
    eng::RectTransform* frame = nullptr;
    eng::RectTransform* knob = nullptr;
    eng::RectTransform* buttons = nullptr;
    Joystick* stick = nullptr;
};

// A movement stick on the left half of the screen: its frame (200 units) at `home`, the knob and the
// four-direction graphic inside it.
template <class Stick = VariableJoystick>
StickScene BuildStick(eng::Scene& s, Vec2 home, float scale = 1.0f, bool withButtons = true, bool inCanvas = true) {
    StickScene r;
    // The loose root has no canvas above the stick, which is the condition the log test needs. It
    // still gets a rectangle transform, so the area below has a parent rectangle.
    eng::GameObject* root = inCanvas ? ControlsWorld::MakeCanvas(s, scale) : s.CreateObject("Loose");
    if (!inCanvas) root->AddComponent<eng::RectTransform>();
    eng::RectTransform* area = ControlsWorld::MakeRect(s, *root, "MoveArea", {0, 0}, {0, 0}, {640, 720});
    // Fully transparent, yet the area still receives the presses that drive the stick.
    area->gameObject().GetComponent<eng::Image>()->color.a = 0.0f;
    r.stick = area->gameObject().AddComponent<Stick>();
    r.frame = ControlsWorld::MakeRect(s, area->gameObject(), "Frame", {0, 0}, home, {200, 200});
    // The knob is authored off centre, with anchors (0.3, 0.7) and a shift of (5, 5), so that
    // finding it centred later shows that start-up put it there.
    r.knob = ControlsWorld::MakeRect(s, r.frame->gameObject(), "Knob", {0.3f, 0.7f}, {5, 5}, {80, 80});
    if (withButtons) {
        r.buttons = ControlsWorld::MakeRect(s, r.frame->gameObject(), "Buttons", {0.5f, 0.5f}, {0, 0}, {200, 200});
        r.buttons->gameObject().SetActive(false);
    }
    r.stick->background = r.frame;
    r.stick->handle = r.knob;
    r.stick->buts = r.buttons;
    // Scales only how far the knob travels, not the input: at full deflection the input is 1 and
    // the knob is 80 units out.
    r.stick->handleRange = 0.8f;
    return r;
}

// Angles run counter-clockwise from the right, so 90 degrees is up, matching the upward y of
// screen points.
Vec2 Polar(float degrees, float length) {
    const float a = glm::radians(degrees);
    return Vec2(std::cos(a), std::sin(a)) * length;
}

void ExpectVec(Vec2 got, Vec2 want, float tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

// The parameter is the canvas scale. The same expectations must hold at both scales, because input
// is measured in canvas units and not in pixels.
class JoystickTest : public ::testing::TestWithParam<float> {
protected:
    ControlsWorld w;
    StickScene st;
    void Build(Vec2 home = {300, 250}) {
        const float scale = GetParam();
        w.NewScene([this, home, scale](eng::Scene& s) { st = BuildStick(s, home, scale); });
        w.Frame();  // starts
    }
    // Screen point of the frame's centre plus an offset in canvas units.
    Vec2 At(Vec2 home, Vec2 offsetUnits) const { return (home + offsetUnits) * GetParam(); }
};

TEST_P(JoystickTest, DragScalesByRadiusAndCanvasScaleAndLimitsLengthToOne) {
    const Vec2 home(300, 250);
    Build(home);
    // Half way to the rim, up and to the right.
    w.Press(At(home, {30, 40}));
    ExpectVec(st.stick->input, {0.3f, 0.4f}, 1e-4f, "inside the frame");
    // The knob's place is input × radius × handleRange, here (0.3 × 100 × 0.8, 0.4 × 100 × 0.8) =
    // (24, 32).
    ExpectVec(st.knob->anchoredPosition(), Vec2(0.3f, 0.4f) * kRadius * 0.8f, 1e-3f, "knob follows");
    // A few pixels of movement already count (no drag threshold on the stick).
    w.Move(At(home, {33, 44}));
    ExpectVec(st.stick->input, {0.33f, 0.44f}, 1e-4f, "small move");
    // Twice the radius: length 1, knob at handleRange × radius.
    w.Move(At(home, {-2 * kRadius, 0}));
    ExpectVec(st.stick->input, {-1, 0}, 1e-5f, "twice the radius");
    ExpectVec(st.knob->anchoredPosition(), {-0.8f * kRadius, 0}, 1e-3f, "knob at the range");
    ExpectVec(st.stick->Direction(), {-1, 0}, 1e-5f, "read back");
    // Releasing clears the input as well as the knob, so nothing is left over for code that reads
    // the stick between touches.
    w.Lift(At(home, {-2 * kRadius, 0}));
    EXPECT_EQ(st.stick->input, Vec2(0.0f));
    EXPECT_EQ(st.knob->anchoredPosition(), Vec2(0.0f));
}

TEST_P(JoystickTest, DeadZoneGivesNothing) {
    const Vec2 home(300, 250);
    Build(home);
    st.stick->deadZone = 0.2f;
    w.Press(At(home, {12, 9}));  // magnitude 0.15
    EXPECT_EQ(st.stick->input, Vec2(0.0f));
    EXPECT_EQ(st.knob->anchoredPosition(), Vec2(0.0f));
    // Beyond the dead zone the value is passed on unchanged: 30 units give 0.3, not a value
    // rescaled to start from 0 at the edge of the zone.
    w.Move(At(home, {30, 0}));
    ExpectVec(st.stick->input, {0.3f, 0}, 1e-4f, "beyond the dead zone");
}

TEST_P(JoystickTest, ButtonsModeSnapsToFourDirections) {
    const Vec2 home(300, 250);
    Build(home);
    // The cast is valid because BuildStick creates a VariableJoystick unless told otherwise.
    // Switching the buttons is not part of what the base pointer is used for here.
    auto* vj = static_cast<VariableJoystick*>(st.stick);
    vj->SetButsControl(true);
    EXPECT_TRUE(st.buttons->gameObject().activeSelf());
    EXPECT_FALSE(st.knob->gameObject().activeSelf());
    EXPECT_TRUE(w.prefs->HasKey("ButsControl"));
    EXPECT_EQ(w.prefs->GetString("ButsControl", "x"), "");
    // The angles stay clear of the diagonals, where the two components would tie. At 30 degrees
    // the offset is about (43.3, 25), so x wins and gives (1, 0); at 240 it is about (-25, -43.3),
    // so y wins and gives (0, -1).
    const struct {
        float degrees;
        Vec2 want;
    } cases[] = {{30, {1, 0}}, {60, {0, 1}}, {150, {-1, 0}}, {240, {0, -1}}};
    for (const auto& c : cases) {
        w.Press(At(home, Polar(c.degrees, 50)));
        ExpectVec(st.stick->input, c.want, 1e-6f, std::to_string(c.degrees) + " degrees");
        w.Lift(At(home, Polar(c.degrees, 50)));
    }
    // Leaving buttons mode undoes all three effects: the graphic hides, the knob returns and the
    // key is deleted instead of being stored as off.
    vj->SetButsControl(false);
    EXPECT_FALSE(st.buttons->gameObject().activeSelf());
    EXPECT_TRUE(st.knob->gameObject().activeSelf());
    EXPECT_FALSE(w.prefs->HasKey("ButsControl"));
}

INSTANTIATE_TEST_SUITE_P(CanvasScale, JoystickTest, ::testing::Values(1.0f, 2.0f));

TEST(VariableJoystick, FixedHomeNeedsBothCoordinatesAboveTen) {
    // The comparison is strict and covers the pair: (300, 10) fails because 10 is not above 10,
    // and then the good x of 300 is replaced too. (11, 12) is just large enough and stays.
    const struct {
        Vec2 authored;
        Vec2 home;
    } cases[] = {{{5, 300}, {190, 190}}, {{300, 10}, {190, 190}}, {{11, 12}, {11, 12}}, {{250, 300}, {250, 300}}};
    for (const auto& c : cases) {
        // A new world for each case starts with its own preferences, so a mode stored by the
        // previous case cannot decide where this frame goes.
        ControlsWorld w;
        StickScene st;
        w.NewScene([&](eng::Scene& s) { st = BuildStick(s, c.authored); });
        w.Frame();
        auto* vj = static_cast<VariableJoystick*>(st.stick);
        EXPECT_EQ(vj->fixedPosition, c.home) << c.authored.x << "," << c.authored.y;
        EXPECT_EQ(st.frame->anchoredPosition(), c.home) << "the fixed mode puts the frame home";
        EXPECT_TRUE(st.frame->gameObject().activeSelf());
        // Start sets up the pieces: centred pivots, the knob anchored in the middle at rest.
        EXPECT_EQ(st.frame->pivot(), Vec2(0.5f));
        EXPECT_EQ(st.knob->anchorMin(), Vec2(0.5f));
        EXPECT_EQ(st.knob->anchorMax(), Vec2(0.5f));
        EXPECT_EQ(st.knob->pivot(), Vec2(0.5f));
        EXPECT_EQ(st.knob->anchoredPosition(), Vec2(0.0f));
    }
}

TEST(VariableJoystick, ModesByIntegerArePersistedAndUnknownValuesMeanFixed) {
    ControlsWorld w;
    StickScene st;
    w.NewScene([&](eng::Scene& s) { st = BuildStick(s, {300, 250}); });
    w.Frame();
    auto* vj = static_cast<VariableJoystick*>(st.stick);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(w.prefs->GetInt("JostType", -1), 0) << "start stores the mode it applies";
    // The number is stored as given while the mode applied is Fixed, so the stored value and
    // joystickType can differ.
    vj->SetModeByInt(7);
    EXPECT_EQ(w.prefs->GetInt("JostType"), 7);
    EXPECT_EQ(vj->joystickType, JoystickType::Fixed);
    vj->SetModeByInt(1);
    EXPECT_EQ(vj->joystickType, JoystickType::Floating);
    EXPECT_FALSE(st.frame->gameObject().activeSelf()) << "a floating frame hides until pressed";
    vj->SetModeByInt(2);
    EXPECT_EQ(vj->joystickType, JoystickType::Dynamic);
    EXPECT_EQ(w.prefs->GetInt("JostType"), 2);

    // The next scene starts in the stored mode.
    w.NewScene([&](eng::Scene& s) { st = BuildStick(s, {300, 250}); });
    w.Frame();
    EXPECT_EQ(static_cast<VariableJoystick*>(st.stick)->joystickType, JoystickType::Dynamic);
}

TEST(VariableJoystick, FloatingFrameAppearsUnderTheFingerAndHidesOnRelease) {
    ControlsWorld w;
    StickScene st;
    // Stored before the scene is built, because the stick takes its mode from here when it starts.
    w.prefs->SetInt("JostType", 1);
    w.NewScene([&](eng::Scene& s) { st = BuildStick(s, {300, 250}); });
    w.Frame();
    w.Press({420, 333});
    EXPECT_TRUE(st.frame->gameObject().activeSelf());
    ExpectVec(st.frame->anchoredPosition(), {420, 333}, 1e-3f, "centred under the press");
    EXPECT_EQ(st.stick->input, Vec2(0.0f)) << "the press is at the centre";
    // The centre is now the press point and not the authored home, so 60 units up read as 60 / 100
    // = 0.6.
    w.Move({420, 393});
    ExpectVec(st.stick->input, {0, 0.6f}, 1e-4f, "drag from the press point");
    w.Lift({420, 393});
    EXPECT_FALSE(st.frame->gameObject().activeSelf());
    EXPECT_EQ(st.stick->input, Vec2(0.0f));
}

TEST(VariableJoystick, FollowingFrameIsPulledAlongBeyondTheThreshold) {
    ControlsWorld w;
    StickScene st;
    w.prefs->SetInt("JostType", 2);
    w.NewScene([&](eng::Scene& s) { st = BuildStick(s, {300, 250}); });
    w.Frame();
    w.Press({300, 300});
    // Three radii to the right of the centre: the frame moves by (3 − 1) radii, the input stays 1.
    w.Move({600, 300});
    // The raw length is (600 - 300) / 100 = 3, which is 2 over the threshold of 1. The frame
    // therefore moves 2 × 100 units, from 300 to 500.
    ExpectVec(st.frame->anchoredPosition(), {500, 300}, 1e-3f, "frame follows");
    ExpectVec(st.stick->input, {1, 0}, 1e-5f, "input");
    // Within the threshold it stays put.
    w.Move({550, 300});
    ExpectVec(st.frame->anchoredPosition(), {500, 300}, 1e-3f, "frame stays");
    // Measured from the moved centre: (550 - 500) / 100 = 0.5. Against the original press point it
    // would still be at the limit.
    ExpectVec(st.stick->input, {0.5f, 0}, 1e-4f, "input");
}

TEST(VariableJoystick, ButtonsSwitchWithoutGraphicOnlyRecordsTheChoice) {
    ControlsWorld w;
    StickScene st;
    w.NewScene([&](eng::Scene& s) { st = BuildStick(s, {300, 250}, 1.0f, false); });
    w.Frame();
    auto* vj = static_cast<VariableJoystick*>(st.stick);
    vj->SetButsControl(true);
    // Without the graphic only the member changes. The knob is not hidden, as nothing would take
    // its place, and no key is written, so the choice does not reach the next start.
    EXPECT_TRUE(vj->buttonControl);
    EXPECT_TRUE(st.knob->gameObject().activeSelf());
    EXPECT_FALSE(w.prefs->HasKey("ButsControl"));
}

TEST(Joystick, ControlOutsideACanvasLogsOnce) {
    // Created ahead of the world so that it is already listening when the stick starts and reports
    // the problem.
    eng::LogCapture log;
    ControlsWorld w;
    w.NewScene([&](eng::Scene& s) { BuildStick(s, {300, 250}, 1.0f, true, false); });
    w.Frame();
    EXPECT_EQ(log.Count(Joystick::kNoCanvasMessage), 1u);
    EXPECT_STREQ(Joystick::kNoCanvasMessage, "The Joystick is not placed inside a canvas");

    // Emptying the capture lets the second half count from zero. It is the counterpart: the same
    // stick inside a canvas must not log the message.
    log.Clear();
    w.NewScene([&](eng::Scene& s) { BuildStick(s, {300, 250}); });
    w.Frame();
    EXPECT_EQ(log.Count(Joystick::kNoCanvasMessage), 0u);
}

TEST(Joystick, SingleAxisAndSnappedReads) {
    ControlsWorld w;
    StickScene st;
    // Uses the base stick itself, without any mode handling, so the reads below show the shared
    // behaviour alone.
    w.NewScene([&](eng::Scene& s) { st = BuildStick<Joystick>(s, {300, 250}); });
    w.Frame();
    st.stick->axisOptions = AxisOptions::Horizontal;
    w.Press({330, 290});
    ExpectVec(st.stick->input, {0.3f, 0}, 1e-4f, "vertical part dropped");
    // Snapping takes effect on reading: Horizontal() turns the 0.3 into its sign, 1, with no new
    // touch event needed.
    st.stick->snapX = true;
    EXPECT_EQ(st.stick->Horizontal(), 1.0f);
    w.Lift({330, 290});

    st.stick->axisOptions = AxisOptions::Both;
    st.stick->snapY = true;
    // The offset (10, 50) gives an input of (0.1, 0.5). Snapping both axes looks at the direction
    // as well as the sign, so the small sideways part reads as 0 although it is not 0 in the
    // input.
    w.Press({300 + 10, 250 + 50});  // steep: x is dropped, y keeps its sign
    EXPECT_EQ(st.stick->Horizontal(), 0.0f);
    EXPECT_EQ(st.stick->Vertical(), 1.0f);
    // Negative settings are kept as their size.
    st.stick->SetDeadZone(-0.3f);
    st.stick->SetHandleRange(-2.0f);
    EXPECT_FLOAT_EQ(st.stick->deadZone, 0.3f);
    EXPECT_FLOAT_EQ(st.stick->handleRange, 2.0f);
}

TEST(SingleModeSticks, FloatingAndFollowingHideUntilPressed) {
    ControlsWorld w;
    StickScene fl, dy;
    w.NewScene([&](eng::Scene& s) {
        fl = BuildStick<FloatingJoystick>(s, {300, 250});
        dy = BuildStick<DynamicJoystick>(s, {300, 250});
        // Put the second stick's area on the right half.
        dy.frame->transform().parent()->gameObject().GetComponent<eng::RectTransform>()->SetAnchoredPosition({640, 0});
    });
    w.Frame();
    EXPECT_FALSE(fl.frame->gameObject().activeSelf());
    EXPECT_FALSE(dy.frame->gameObject().activeSelf());
    // Both fingers are down at once under different ids, so each stick has to follow its own
    // finger and leave the other alone.
    w.Press({200, 200}, 1);
    w.Press({900, 200}, 2);
    EXPECT_TRUE(fl.frame->gameObject().activeSelf());
    EXPECT_TRUE(dy.frame->gameObject().activeSelf());
    // Its area starts at x 640, so the press at 900 lies at 260 there.
    ExpectVec(dy.frame->anchoredPosition(), {260, 200}, 1e-3f, "in its own area's space");
    w.Move({500, 200}, 1);
    w.Move({1200, 200}, 2);
    ExpectVec(fl.frame->anchoredPosition(), {200, 200}, 1e-3f, "the floating frame stays");
    // The finger is at 1200 - 640 = 560 in the area, 300 units from the centre at 260. That is 2
    // radii over the threshold, so the frame moves on by 200 to 460, while the floating one
    // ignores an equal drag.
    ExpectVec(dy.frame->anchoredPosition(), {460, 200}, 1e-3f, "the following frame is pulled");
    w.Lift({500, 200}, 1);
    w.Lift({1200, 200}, 2);
    EXPECT_FALSE(fl.frame->gameObject().activeSelf());
    EXPECT_FALSE(dy.frame->gameObject().activeSelf());
}

}  // namespace

// The layout's movement stick: its own rectangle stretched over the lower left of the screen (a size
// delta of 0), the frame anchored at that rectangle's corner, the canvas scaled with the screen. The
// floating and following frames must land under the finger at every screen size.
TEST(VariableJoystick, FrameLandsUnderTheFingerOnAStretchedStickRectangle) {
    struct Case {
        eng::Vec2 screen;
        eng::Vec2 press;  // pixels
    };
    // The presses are chosen to lie inside the stick's rectangle, half the screen wide and 70%
    // high: on the 1080 × 2400 screen that is 540 × 1680 pixels, which contains (300, 900).
    const Case cases[] = {{{1280, 720}, {300, 200}}, {{2400, 1080}, {700, 420}}, {{1080, 2400}, {300, 900}}};
    // Mode 1 is the floating stick and mode 2 the following one; both place the frame at the
    // press.
    for (int mode : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", screen " << c.screen.x << "x" << c.screen.y);
            ControlsWorld w;
            // Screen size and stored mode are both in place before the scene is built, so the
            // canvas scale and the stick's mode are right from the first frame.
            w.input.SetScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
            w.prefs->SetInt("JostType", mode);
            StickScene st;
            w.NewScene([&](eng::Scene& s) {
                eng::GameObject* canvas = s.CreateObject("Canvas");
                auto* scaler = canvas->AddComponent<eng::CanvasScaler>();
                scaler->uiScaleMode = eng::CanvasScaler::ScaleMode::ScaleWithScreenSize;
                scaler->referenceResolution = {1280, 720};
                scaler->matchWidthOrHeight = 0.5f;
                canvas->AddComponent<eng::Canvas>();
                eng::GameObject* area = s.CreateObject("MoveArea", &canvas->transform());
                auto* rt = area->AddComponent<eng::RectTransform>();
                rt->SetAnchors({0, 0}, {0.5f, 0.7f});
                // With stretched anchors the rectangle's size comes from its parent, and the size
                // delta is only a difference to that. Placement that took this value for the size
                // would work with an empty area.
                rt->SetSizeDelta({0, 0});
                area->AddComponent<eng::Image>()->color.a = 0.0f;
                st.stick = area->AddComponent<VariableJoystick>();
                st.frame = ControlsWorld::MakeRect(s, *area, "Frame", {0, 0}, {190, 190}, {220, 220});
                // A centred pivot makes the frame's position its centre, which is the point
                // compared with the finger below. This scene leaves the knob and the buttons
                // graphic unset.
                st.frame->SetPivot({0.5f, 0.5f});
                st.stick->background = st.frame;
            });
            w.Frame();
            w.Press(c.press);
            // A fatal check: if the frame did not appear, its position would say nothing about
            // placement, so the test ends here.
            ASSERT_TRUE(st.frame->gameObject().activeSelf());
            // The comparison is made in screen pixels, so it covers the canvas scale along with
            // the placement inside the area.
            const eng::Vec2 centre = eng::RectTransformUtility::WorldToScreenPoint(nullptr, st.frame->position());
            EXPECT_NEAR(centre.x, c.press.x, 0.5f);
            EXPECT_NEAR(centre.y, c.press.y, 0.5f);
            EXPECT_NEAR(glm::length(st.stick->input), 0.0f, 1e-3f) << "the press is the frame's centre";
            w.Lift(c.press);
        }
    }
}
