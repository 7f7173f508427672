/*
 * Feeds injected keys, mouse, touches, text and window events to an input system and checks what a
 * game would read from it. The usual path is to inject, advance the world by one frame, then read,
 * because a frame turns the gathered events into states and edges. Edges such as pressed,
 * released, Began, Ended and resized are expected to last a single frame, so the number of Frame
 * calls between an injection and a check matters as much as the events.
 */
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

using namespace eng;

namespace {

// The test framework builds a new fixture for each test, so no held key, touch or pointer position
// carries over. Members are initialised in declaration order, and input comes from world, so world
// must stay first.
class InputTest : public ::testing::Test {
protected:
    World world;
    InputSystem& input = world.AddSystem<InputSystem>(false);
    // The fixed step makes time countable: 30 calls are half a second, which the smoothed axis
    // test relies on.
    void Frame() { world.Frame(1.0f / 60.0f); }
};

}  // namespace

TEST_F(InputTest, MouseActsAsOneTouchThroughItsPhases) {
    EXPECT_EQ(input.touchCount(), 0);

    input.InjectMouseButton(0, true, {100, 200});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(100, 200));
    EXPECT_TRUE(input.GetMouseButtonDown(0));

    // A frame without new events turns Began into Stationary and clears the button's down edge,
    // while the held state stays.
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButton(0));

    input.InjectMouseMove({110, 190});
    // The touch went from (100,200) by (10,-10) and then (20,-10), which gives the delta (30,-20)
    // checked below.
    input.InjectMouseMove({130, 180});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(30, -20));  // both moves of the frame add up
    EXPECT_EQ(input.mousePosition(), Vec2(130, 180));

    input.InjectMouseButton(0, false, {130, 180});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.GetMouseButtonUp(0));

    // An ended touch stays listed for the one frame that reports Ended and is gone in the next.
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameIsSeenAsBeganThenEnded) {
    input.InjectMouseButton(0, true, {5, 5});
    input.InjectMouseButton(0, false, {5, 5});
    // A touch has one phase per frame, so with press and release in the same frame the Ended phase
    // has to wait for the next one.
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, MouseMovesWithoutButtonMakeNoTouchAndRightButtonIsNoTouch) {
    input.InjectMouseMove({50, 60});
    input.InjectMouseButton(1, true, {50, 60});
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    // The pointer counts from (0,0) in a new system, so the first move to (50,60) is also the
    // whole delta; the press at the same place adds nothing.
    EXPECT_EQ(input.mouseDelta(), Vec2(50, 60));
}

TEST_F(InputTest, TouchesAndMouseTogether) {
    input.InjectTouch(3, TouchPhase::Began, {10, 10});
    input.InjectTouch(4, TouchPhase::Began, {20, 20});
    input.InjectMouseButton(0, true, {30, 30});
    Frame();
    ASSERT_EQ(input.touchCount(), 3);
    input.InjectTouch(3, TouchPhase::Moved, {15, 10});
    input.InjectTouch(4, TouchPhase::Ended, {20, 20});
    Frame();
    // Finger 4 has ended but is still reported in this frame, so the count stays at 3.
    ASSERT_EQ(input.touchCount(), 3);
    for (int i = 0; i < input.touchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        // Touches are told apart by fingerId, so the test does not depend on their order in the
        // list; the id left over is the mouse touch.
        const TouchPhase want = t.fingerId == 3 ? TouchPhase::Moved : t.fingerId == 4 ? TouchPhase::Ended
                                                                                      : TouchPhase::Stationary;
        EXPECT_EQ(t.phase, want) << "finger " << t.fingerId;
        if (t.fingerId == 3) {
            EXPECT_EQ(t.deltaPosition, Vec2(5, 0));
        }
    }
    Frame();
    EXPECT_EQ(input.touchCount(), 2);
}

TEST_F(InputTest, TouchIdZeroIsRefusedWhileTheMouseOwnsIt) {
    // Finger id 0 belongs to the touch made from the mouse, so a touch injected under that id is
    // dropped.
    input.InjectTouch(0, TouchPhase::Began, {1, 1});
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, RawAxesFollowTheKeys) {
    struct Case {
        std::vector<Key> keys;
        float horizontal, vertical;
    };
    // Each direction has a letter and an arrow key, and opposite keys cancel out: A and D together
    // give -1 + 1 = 0.
    const Case cases[] = {
        {{}, 0, 0},
        {{Key::D}, 1, 0},
        {{Key::Right}, 1, 0},
        {{Key::A}, -1, 0},
        {{Key::Left}, -1, 0},
        {{Key::A, Key::D}, 0, 0},
        {{Key::W}, 0, 1},
        {{Key::Up}, 0, 1},
        {{Key::S, Key::Left}, -1, -1},
        {{Key::Down, Key::D}, 1, -1},
    };
    for (const Case& c : cases) {
        for (Key k : c.keys) input.InjectKey(k, true);
        Frame();
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(input.GetAxisRaw("Vertical"), c.vertical);
        // The keys are released and a frame is run before the next row, otherwise they would still
        // count there.
        for (Key k : c.keys) input.InjectKey(k, false);
        Frame();
    }
    // An axis name that is not known reads as 0.
    EXPECT_EQ(input.GetAxisRaw("Sideways"), 0.0f);
}

TEST_F(InputTest, SmoothedAxisRampsUpSnapsOnReversalAndFallsBack) {
    input.InjectKey(Key::D, true);
    Frame();
    const float first = input.GetAxis("Horizontal");
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    // One frame adds 3/60 = 0.05, so 30 frames would add 1.5; the exact 1 below shows that the
    // value is clamped.
    for (int i = 0; i < 30; ++i) Frame();  // half a second at 3 units per second
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);

    input.InjectKey(Key::D, false);
    input.InjectKey(Key::A, true);
    // Sliding down from 1 at 0.05 a frame would still leave about 0.95 here, so a negative value
    // after one frame proves the snap.
    Frame();
    EXPECT_LT(input.GetAxis("Horizontal"), 0.0f);  // snapped through 0, not a slow slide

    input.InjectKey(Key::A, false);
    // The fall must stop at exactly 0 and not swing past it.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, CancelIsEscapeOrTheBackButtonForOneFrame) {
    for (Key k : {Key::Escape, Key::AcBack}) {
        input.InjectKey(k, true);
        Frame();
        EXPECT_TRUE(input.GetButtonDown("Cancel")) << KeyName(k);
        EXPECT_TRUE(input.GetButton("Cancel"));
        Frame();
        EXPECT_FALSE(input.GetButtonDown("Cancel")) << "held, not pressed again";
        EXPECT_TRUE(input.GetButton("Cancel"));
        // Letting go inside the loop makes the second key start from a released Cancel button.
        input.InjectKey(k, false);
        Frame();
        EXPECT_TRUE(input.GetButtonUp("Cancel"));
        EXPECT_FALSE(input.GetButton("Cancel"));
    }
    // The counter-check: another key does not trigger Cancel, and it can be asked for by enum
    // value or by name.
    input.InjectKey(Key::Q, true);
    Frame();
    EXPECT_FALSE(input.GetButtonDown("Cancel"));
    EXPECT_TRUE(input.GetKeyDown(Key::Q));
    EXPECT_TRUE(input.GetKeyDown("q"));
    EXPECT_TRUE(input.anyKeyDown());
}

TEST_F(InputTest, PressAndReleaseInOneFrameReportBothEdges) {
    input.InjectKey(Key::Space, true);
    input.InjectKey(Key::Space, false);
    // Both edges are kept for the frame, while GetKey gives the state after the last event, which
    // is released.
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKey(Key::Space));
}

TEST_F(InputTest, KeyNamesRoundTrip) {
    EXPECT_EQ(KeyFromName("Escape"), Key::Escape);
    // Short forms and other letter cases lead to the same key, and a name that matches nothing
    // gives Key::Unknown.
    EXPECT_EQ(KeyFromName("esc"), Key::Escape);
    EXPECT_EQ(KeyFromName("F12"), Key::F12);
    EXPECT_EQ(KeyFromName("left shift"), Key::LeftShift);
    EXPECT_EQ(KeyFromName("AC Back"), Key::AcBack);
    EXPECT_EQ(KeyFromName("no such key"), Key::Unknown);
    EXPECT_EQ(KeyFromName(""), Key::Unknown);
    EXPECT_EQ(KeyFromName(KeyName(Key::W)), Key::W);
}

TEST_F(InputTest, TextArrivesOnlyWhileTextInputRuns) {
    // Text that comes before StartTextInput is thrown away and does not turn up later.
    input.InjectText("ignored");
    Frame();
    EXPECT_EQ(input.inputString(), "");
    input.StartTextInput();
    input.InjectText("12");
    // Pieces injected in one frame are joined in order, and the two bytes of the last character
    // must come through unchanged.
    input.InjectText("5\xC3\xA9");
    Frame();
    EXPECT_EQ(input.inputString(), "125\xC3\xA9");
    Frame();
    EXPECT_EQ(input.inputString(), "");
    input.StopTextInput();
}

TEST_F(InputTest, QuitAndResizeReachWorldAndScreen) {
    input.InjectResize(800, 600);
    Frame();
    EXPECT_TRUE(input.windowEvents().resized);
    EXPECT_EQ(input.screenWidth(), 800);
    EXPECT_EQ(input.screenHeight(), 600);
    EXPECT_FALSE(world.quitRequested);
    // The resized flag lasts one frame, while the new size stays.
    Frame();
    EXPECT_FALSE(input.windowEvents().resized);

    input.InjectResize(0, 600);  // nonsense is ignored
    input.InjectQuit();
    Frame();
    // The refused width of 0 leaves the earlier 800 in place.
    EXPECT_EQ(input.screenWidth(), 800);
    EXPECT_TRUE(input.windowEvents().closeRequested);
    EXPECT_TRUE(world.quitRequested);
}

TEST_F(InputTest, PointerLockAndVisibilityAreKeptHeadless) {
    EXPECT_FALSE(input.cursorLocked());
    EXPECT_TRUE(input.cursorVisible());
    input.SetCursorLocked(true);
    input.SetCursorVisible(false);
    // The cursor settings can be read back at once, without a frame in between.
    EXPECT_TRUE(input.cursorLocked());
    EXPECT_FALSE(input.cursorVisible());

    // A locked pointer reports motion; while the button is held the mouse touch moves with it.
    input.InjectMouseButton(0, true, {100, 100});
    Frame();
    // Motion is relative, unlike InjectMouseMove, so the touch goes from (100,100) to (104,98).
    input.InjectMouseMotion({4, -2});
    Frame();
    EXPECT_EQ(input.mouseDelta(), Vec2(4, -2));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(104, 98));
}
