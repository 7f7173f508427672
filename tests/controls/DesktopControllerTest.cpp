// The keyboard and mouse controls: walking and rising along the view in real time inside the world box,
// mouse look while the pointer is locked (right button held or the lock key), the launcher keys, and
// nothing at all while a blocking panel is shown or text is being typed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControlsWorld.h"
#include "controls/DesktopController.h"
#include "controls/LookRotator.h"
#include "platform/app/LogCapture.h"
#include "settings/scenesettings.h"

namespace {

using eng::Key;
using eng::Vec3;

// Stands in for the launcher: records the operations the keys call.
class FakeLauncher : public eng::Component {
public:
    int useType = 0;
    std::vector<std::string> calls;
    void Shoot() { calls.push_back("Shoot"); }
    void Place() { calls.push_back("Place"); }
    void Boom() { calls.push_back("Boom"); }
    void SwitchAutoShoot() { calls.push_back("SwitchAutoShoot"); }
    static void Reflect(eng::TypeBuilder<FakeLauncher>& t) {
        t.Field("useType", &FakeLauncher::useType)
            .Op("Shoot", &FakeLauncher::Shoot)
            .Op("Place", &FakeLauncher::Place)
            .Op("Boom", &FakeLauncher::Boom)
            .Op("SwitchAutoShoot", &FakeLauncher::SwitchAutoShoot);
    }
};

const bool kRegistered = [] {
    // Registered under the launcher's name, which is how the keys find it.
    eng::TypeRegistry::Instance().Add<FakeLauncher>(DesktopController::kLauncherType);
    return true;
}();

class DesktopControllerTest : public ::testing::Test {
protected:
    DesktopControllerTest() { scenesettings::ResetClassSettings(); }

    ControlsWorld w;
    DesktopController* desk = nullptr;
    LookRotator* look = nullptr;
    FakeLauncher* gun = nullptr;
    eng::GameObject* menu = nullptr;

    void Build(Vec3 start = {0, 10, 0}) {
        w.NewScene([this, start](eng::Scene& s) {
            eng::GameObject* player = s.CreateObject("Player");
            player->transform().SetPosition(start);
            look = player->AddComponent<LookRotator>();
            desk = player->AddComponent<DesktopController>();
            gun = s.CreateObject("Launcher", &player->transform())->AddComponent<FakeLauncher>();
            menu = s.CreateObject("Menu");
            menu->SetActive(false);
            desk->blockers.push_back(menu);
        });
        w.Frame();
    }
    void Hold(Key k, bool down = true) { w.input.InjectKey(k, down); }
    void Tap(Key k) {
        Hold(k);
        w.Frame(0.1f);
        Hold(k, false);
        w.Frame(0.1f);
    }
    Vec3 pos() const { return desk->transform().position(); }
};

void ExpectPos(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST_F(DesktopControllerTest, KeysMoveAlongTheViewInRealTime) {
    Build();
    const float v = desk->moveSpeed;
    Hold(Key::W);
    w.Frame(0.25f);
    ExpectPos(pos(), {0, 10, 0.25f * v}, "W: forward");
    Hold(Key::W, false);
    Hold(Key::D);
    Hold(Key::LeftShift);
    w.world.time.timeScale = 0.0f;  // paused from the HUD: walking still works
    w.Frame(0.1f);
    ExpectPos(pos(), {0.1f * v * desk->fastMultiplier, 10, 0.25f * v}, "Shift+D: faster to the right");
    Hold(Key::D, false);
    Hold(Key::LeftShift, false);
    Hold(Key::E);
    w.Frame(0.25f);
    EXPECT_NEAR(pos().y, 10 + 0.25f * v, 1e-3f) << "E rises";
    Hold(Key::E, false);
    Hold(Key::LeftCtrl);
    w.Frame(0.25f);
    EXPECT_NEAR(pos().y, 10.0f, 1e-3f) << "Ctrl sinks";
    Hold(Key::LeftCtrl, false);

    // Diagonals are not faster, and forward follows the pitch like the touch controls.
    Build();
    look->RotateCam(0, -90);  // straight down
    Hold(Key::W);
    Hold(Key::A);
    w.Frame(0.1f);
    ExpectPos(pos(), {-0.1f * v / std::sqrt(2.0f), 10 - 0.1f * v / std::sqrt(2.0f), 0}, "down and left");
}

TEST_F(DesktopControllerTest, StaysInsideTheWorldBox) {
    Build({0, 1, 199});
    Hold(Key::W);
    Hold(Key::Q);
    for (int i = 0; i < 10; ++i) w.Frame(0.3f);
    ExpectPos(pos(), {0, 0, 200}, "clamped at the far wall and the floor");
}

TEST_F(DesktopControllerTest, MouseLooksWhileLocked) {
    Build();
    look->speed = 2.0f;
    w.input.InjectMouseMotion({50, 0});
    w.Frame();
    EXPECT_EQ(look->angH, 0.0f) << "a free pointer does not turn the view";

    w.input.InjectMouseButton(1, true, {640, 360});
    w.Frame();
    EXPECT_TRUE(w.input.cursorLocked());
    EXPECT_EQ(look->angH, 0.0f) << "the pointer's jump in the frame the lock starts is not a turn";
    EXPECT_FALSE(w.input.cursorVisible());
    w.input.InjectMouseMotion({50, 20});
    w.Frame();
    EXPECT_NEAR(look->angH, 50 * 0.1f * 2.0f, 1e-4f);
    EXPECT_NEAR(look->angV, 20 * 0.1f * 2.0f, 1e-4f);
    w.input.InjectMouseMotion({0, 10000});
    w.Frame();
    EXPECT_FLOAT_EQ(look->angV, 90.0f) << "the same pitch limit as the touch look";
    w.input.InjectMouseButton(1, false, {640, 360});
    w.Frame();
    EXPECT_FALSE(w.input.cursorLocked());
    EXPECT_TRUE(w.input.cursorVisible());

    // The lock key keeps the lock until pressed again.
    Tap(Key::Tab);
    EXPECT_TRUE(w.input.cursorLocked());
    w.input.InjectMouseMotion({-100, 0});
    w.Frame();
    EXPECT_NEAR(look->angH, 10 - 100 * 0.1f * 2.0f, 1e-4f);
    Tap(Key::Tab);
    EXPECT_FALSE(w.input.cursorLocked());
}

TEST_F(DesktopControllerTest, LauncherKeys) {
    Build();
    Tap(Key::F);
    Tap(Key::G);  // a fired weapon in hand: nothing is placed
    Tap(Key::R);
    Tap(Key::V);
    EXPECT_EQ(gun->calls, (std::vector<std::string>{"Shoot", "Boom", "SwitchAutoShoot"}));
    gun->calls.clear();
    gun->useType = 1;
    Tap(Key::G);
    EXPECT_EQ(gun->calls, (std::vector<std::string>{"Place"}));
    // A hidden launcher (the pause menu hides it) does nothing.
    gun->gameObject().SetActive(false);
    gun->calls.clear();
    Tap(Key::F);
    EXPECT_TRUE(gun->calls.empty());
}

TEST_F(DesktopControllerTest, NothingWhileABlockingPanelIsShownOrTextIsTyped) {
    Build();
    Tap(Key::Tab);
    ASSERT_TRUE(w.input.cursorLocked());
    menu->SetActive(true);
    w.Frame();
    EXPECT_FALSE(w.input.cursorLocked()) << "the panel gets the pointer back";
    Hold(Key::W);
    w.input.InjectMouseMotion({100, 0});
    w.Frame(0.25f);
    Tap(Key::F);
    ExpectPos(pos(), {0, 10, 0}, "no walking");
    EXPECT_EQ(look->angH, 0.0f);
    EXPECT_TRUE(gun->calls.empty());
    menu->SetActive(false);
    Hold(Key::W, false);
    w.Frame();
    EXPECT_FALSE(w.input.cursorLocked()) << "the lock key's state was dropped with the panel";

    w.input.StartTextInput();
    Hold(Key::W);
    w.Frame(0.25f);
    Tap(Key::F);
    ExpectPos(pos(), {0, 10, 0}, "typing is not walking");
    EXPECT_TRUE(gun->calls.empty());
}

TEST_F(DesktopControllerTest, UnknownKeyNamesAreRefusedWithAReason) {
    eng::LogCapture log;
    w.NewScene([this](eng::Scene& s) {
        desk = s.CreateObject("Player")->AddComponent<DesktopController>();
        desk->fireKey = "no such key";
    });
    w.Frame();
    EXPECT_TRUE(log.Contains("no such key"));
    Tap(Key::F);  // nothing to call and nothing breaks
}

}  // namespace
