// Turning the view: yaw and pitch composition and limits, the look stick read only while the screen is
// touched and scaled by the game clock, drags on the look area, and the sensitivity taken at start.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlsWorld.h"
#include "LookScene.h"
#include "controls/LookRotator.h"
#include "controls/UIRotator.h"
#include "platform/render/Camera.h"
#include "settings/scenesettings.h"

namespace {

using eng::Vec2;
using eng::Vec3;

void ExpectDir(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Forward of a first-person view after `yaw` degrees to the right and `pitch` degrees up.
Vec3 ViewForward(float yaw, float pitch) {
    const float h = glm::radians(yaw), v = glm::radians(pitch);
    return {std::sin(h) * std::cos(v), std::sin(v), std::cos(h) * std::cos(v)};
}

class LookRotatorTest : public ::testing::Test {
protected:
    LookRotatorTest() { scenesettings::ResetClassSettings(); }
    ~LookRotatorTest() override { scenesettings::ResetClassSettings(); }

    ControlsWorld w;
    LookScene ls;
    LookRotator* look = nullptr;
    UIRotator* area = nullptr;

    // The viewpoint (main camera with the look component), the look stick, and a look area over the
    // whole screen behind it that drives the main camera's look component by default.
    void Build(Vec3 startEuler = {0, 0, 0}, bool linkStick = true) {
        w.NewScene([this, startEuler, linkStick](eng::Scene& s) {
            eng::GameObject* areaCanvas = ControlsWorld::MakeCanvas(s);
            areaCanvas->GetComponent<eng::Canvas>()->sortingOrder = -1;
            eng::RectTransform* r = ControlsWorld::MakeRect(s, *areaCanvas, "LookArea", {0, 0}, {0, 0}, {1280, 720});
            area = r->gameObject().AddComponent<UIRotator>();
            ls = BuildLook(s);
            eng::GameObject* player = s.CreateObject("Player");
            player->SetTag("MainCamera");
            player->AddComponent<eng::Camera>();
            player->transform().SetEulerAngles(startEuler);
            look = player->AddComponent<LookRotator>();
            if (linkStick) look->js = ls.jost;
        });
        w.Frame();
    }
    Vec3 forward() const { return look->transform().forward(); }
};

// Screen point of the look stick's frame centre (see BuildLook).
constexpr Vec2 kStick{640 + 300, 250};

TEST_F(LookRotatorTest, YawThenPitchWithPitchHeldWithinNinetyDegrees) {
    Build();
    look->speed = 2.0f;
    look->RotateCam(15, 0);
    EXPECT_FLOAT_EQ(look->angH, 30.0f);
    ExpectDir(forward(), ViewForward(30, 0), "a positive x turns right");
    look->RotateCam(0, 10);
    ExpectDir(forward(), ViewForward(30, 20), "a positive y raises the view; pitch is applied before yaw");
    look->RotateCam(0, 100);
    EXPECT_FLOAT_EQ(look->angV, 90.0f);
    ExpectDir(forward(), {0, 1, 0}, "straight up at the limit");
    look->RotateCam(0, -1000);
    EXPECT_FLOAT_EQ(look->angV, -90.0f);
    ExpectDir(forward(), {0, -1, 0}, "straight down at the limit");
    look->RotateCam(200, 0);
    EXPECT_FLOAT_EQ(look->angH, 430.0f) << "yaw is not wrapped";
    // A non-finite turn is refused instead of poisoning the angles.
    look->RotateCam(NAN, INFINITY);
    EXPECT_FLOAT_EQ(look->angH, 430.0f);
    EXPECT_FLOAT_EQ(look->angV, -90.0f);
}

TEST_F(LookRotatorTest, AnglesApplyToTheStartRotationAndResetRebases) {
    Build({0, 90, 0});  // facing +x
    look->RotateCam(0, 30);
    ExpectDir(forward(), {std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)), 0}, "pitch over the base");
    look->ResetRot();
    EXPECT_EQ(look->angH, 0.0f);
    EXPECT_EQ(look->angV, 0.0f);
    look->RotateCam(0, 0);
    ExpectDir(forward(), {std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)), 0}, "the current view is the base");
}

TEST_F(LookRotatorTest, StickTurnsOnlyWhileTouchedAndByGameTime) {
    Build();
    // Fully right on the stick: 250 degrees per second of game time at speed 1.
    w.Press(kStick + Vec2(100, 0));
    for (int i = 0; i < 5; ++i) w.Frame();
    EXPECT_NEAR(look->angH, 6 * 250.0f / 60.0f, 1e-3f);
    // At game speed 0 the stick no longer turns the view.
    w.world.time.timeScale = 0.0f;
    const float before = look->angH;
    for (int i = 0; i < 5; ++i) w.Frame();
    EXPECT_FLOAT_EQ(look->angH, before);
    w.world.time.timeScale = 1.0f;
    // Fully up for long enough stops at 90 degrees.
    w.Move(kStick + Vec2(0, 100));
    for (int i = 0; i < 40; ++i) w.Frame();
    EXPECT_FLOAT_EQ(look->angV, 90.0f);
    w.Lift(kStick + Vec2(0, 100));
    const float h = look->angH;
    for (int i = 0; i < 5; ++i) w.Frame();
    EXPECT_FLOAT_EQ(look->angH, h) << "a released stick gives nothing";
}

TEST_F(LookRotatorTest, KeyboardAxesTurnOnlyWhileTheScreenIsTouchedElsewhere) {
    Build();
    w.input.InjectKey(eng::Key::D, true);
    for (int i = 0; i < 20; ++i) w.Frame();
    EXPECT_EQ(look->angH, 0.0f) << "no touch: no stick look, whatever the keys say";
    w.input.InjectTouch(3, eng::TouchPhase::Began, {100, 600});
    for (int i = 0; i < 20; ++i) w.Frame();
    EXPECT_GT(look->angH, 10.0f) << "the stick at rest hands over to the keys";
    EXPECT_EQ(look->angV, 0.0f);
}

TEST_F(LookRotatorTest, DragOnTheLookAreaTurnsByATenthOfThePixels) {
    Build({0, 0, 0}, false);
    EXPECT_EQ(area->lr.Get(), look) << "the main camera's look component by default";
    look->speed = 1.5f;
    w.Press({300, 400}, 5);
    EXPECT_EQ(look->angH, 0.0f) << "pressing does not turn";
    w.Move({350, 400}, 5);
    w.Move({400, 440}, 5);
    EXPECT_NEAR(look->angH, 10.0f * 1.5f, 1e-4f);
    EXPECT_NEAR(look->angV, 4.0f * 1.5f, 1e-4f);
    // Drags work at game speed 0 too.
    w.world.time.timeScale = 0.0f;
    w.Move({300, 440}, 5);
    EXPECT_NEAR(look->angH, 0.0f, 1e-4f);
    w.Lift({300, 440}, 5);
}

TEST_F(LookRotatorTest, SpeedComesFromTheSensitivityAtStart) {
    const struct {
        float sens, speed;
    } cases[] = {{2.5f, 2.5f}, {0.0f, 1.0f}, {-3.0f, 1.0f}, {0.01f, 0.01f}};
    for (const auto& c : cases) {
        scenesettings::sens = c.sens;
        Build();
        EXPECT_FLOAT_EQ(look->speed, c.speed) << c.sens;
    }
}

TEST_F(LookRotatorTest, FindsTheScenesLookStickWhenNotLinked) {
    Build({0, 0, 0}, false);
    EXPECT_EQ(look->js.Get(), ls.jost);
}

}  // namespace
