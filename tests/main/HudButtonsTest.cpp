// The on-screen buttons of the game played through the automation console, headless on a 1280×720
// screen: a press on PLACE, FIRE, BOOM or the weapon name goes to the button, by mouse and by finger,
// and never turns the view behind it; class-wide settings are read and written like instance fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Button centres in pixels from the bottom-left (the weapon canvas's reference size is the screen's).
const json kPlace = json::array({1190, 550});
// The three buttons share one column, 80 pixels apart, and y grows upwards, so FIRE is below PLACE
// and BOOM below FIRE.
const json kFire = json::array({1190, 470});
const json kBoom = json::array({1190, 390});
const json kWeapon = json::array({640, 680});
// The automatic-fire switch left of FIRE, and its rate slider left of that (right end: fastest).
const json kAuto = json::array({1060, 470});
// Must lie at the slider's right end, since the place of the tap sets the rate.
const json kRateFast = json::array({995, 470});

// Starts a game for each test, loads the play scene and offers presses by mouse and by finger. The
// helpers check the console's answers with ASSERT, which leaves only the helper, so a test goes on
// after a failed press and its own checks show the effect.
struct HudButtons : ::testing::Test {
    fs::path dir;
    std::unique_ptr<GameProcess> game;
    void SetUp() override {
        // The name holds only the process id, so tests of one process use the same folder in turn.
        // SetUp empties it first.
        dir = fs::temp_directory_path() / ("rubble-buttons-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        game = std::make_unique<GameProcess>(dir.string(), std::vector<std::string>{"--seed", "3"});
        ASSERT_TRUE(game->running());
        // Has to be stored before the scene loads, so that the scene starts for a player who has
        // seen the tutorial.
        ASSERT_TRUE(Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}})["ok"]);
        ASSERT_TRUE(Send({{"cmd", "load"}, {"index", 2}})["ok"]);
        Step(10);
    }
    void TearDown() override {
        if (game) {
            game->Send({{"cmd", "quit"}});
            EXPECT_EQ(game->Close(), 0);
        }
        fs::remove_all(dir);
    }
    json Send(const json& j) { return game->Send(j); }
    void Step(int n) { ASSERT_TRUE(Send({{"cmd", "step"}, {"frames", n}})["ok"]); }
    void Click(const json& at) {
        ASSERT_TRUE(Send({{"cmd", "input"}, {"what", "mouse"}, {"button", 0}, {"down", true}, {"position", at}})["ok"]);
        // Press and release fall in different frames, so the game sees the button held for one
        // frame before it is let go.
        Step(1);
        ASSERT_TRUE(Send({{"cmd", "input"}, {"what", "mouse"}, {"button", 0}, {"down", false}, {"position", at}})["ok"]);
        Step(2);
    }
    // Finger numbers start at 1; the console refuses 0, as TouchRequestsAreChecked shows.
    void Tap(const json& at, int finger) {
        json r = Send({{"cmd", "input"}, {"what", "touch"}, {"phase", "down"}, {"finger", finger}, {"position", at}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        Step(1);
        ASSERT_TRUE(Send({{"cmd", "input"}, {"what", "touch"}, {"phase", "up"}, {"finger", finger}, {"position", at}})["ok"]);
        Step(2);
    }
    // The count of live charges: placing adds one, and setting them off brings it back to 0.
    int Charges() { return Send({{"cmd", "get"}, {"single", "SLite.SL"}, {"field", "bmbsc"}})["value"].get<int>(); }
    double TimeScale() { return Send({{"cmd", "time"}})["timeScale"].get<double>(); }
    json Heading() { return Send({{"cmd", "find"}, {"name", "Player"}})["objects"][0]["rotation"]; }
};

TEST_F(HudButtons, MouseAndFingerPressesReachTheButtonsNotTheLookArea) {
    // Taken before the first press and compared exactly later, so even a tiny turn caused by a
    // press would show.
    const json heading = Heading();
    Click(kPlace);
    EXPECT_EQ(Charges(), 1) << "PLACE by mouse";
    Tap(kPlace, 2);
    EXPECT_EQ(Charges(), 2) << "PLACE by finger";
    Tap(kBoom, 1);
    EXPECT_EQ(Charges(), 0) << "BOOM by finger";
    // FIRE needs a live charge to set off; otherwise the count would be 0 before the click and
    // prove nothing.
    Click(kPlace);
    ASSERT_EQ(Charges(), 1);
    Click(kFire);
    EXPECT_EQ(Charges(), 0) << "FIRE by mouse detonates in the place mode";
    EXPECT_EQ(Heading(), heading) << "no press turned the view";

    // The weapon name opens the weapon browser, which freezes the game while it is open.
    Click(kWeapon);
    EXPECT_EQ(TimeScale(), 0.0) << "the weapon name by mouse";
    ASSERT_TRUE(Send({{"cmd", "call"}, {"object", "Player"}, {"component", "Weaponer"}, {"op", "GoPlay"}})["ok"]);
    Step(2);
    // Time must be running again before the tap, or the zero after it could be left over from the
    // mouse click.
    ASSERT_GT(TimeScale(), 0.0);
    Tap(kWeapon, 3);
    EXPECT_EQ(TimeScale(), 0.0) << "the weapon name by finger";
    ASSERT_TRUE(Send({{"cmd", "call"}, {"object", "Player"}, {"component", "Weaponer"}, {"op", "GoPlay"}})["ok"]);
    Step(2);
    EXPECT_EQ(Heading(), heading);
    // A finger dragged on the free screen still turns it.
    Send({{"cmd", "input"}, {"what", "touch"}, {"phase", "down"}, {"finger", 1}, {"position", {640, 600}}});
    Step(1);
    // Ten moves of 20 pixels, one per frame, carry the finger from x 640 to 840. Height 600 is
    // below the weapon name at 680 and x stays left of the button column at 1190, so the drag
    // starts on no button.
    for (int x = 660; x <= 840; x += 20) {
        Send({{"cmd", "input"}, {"what", "touch"}, {"phase", "move"}, {"finger", 1}, {"position", {x, 600}}});
        Step(1);
    }
    Send({{"cmd", "input"}, {"what", "touch"}, {"phase", "up"}, {"finger", 1}, {"position", {840, 600}}});
    Step(1);
    EXPECT_NE(Heading(), heading);
}

TEST_F(HudButtons, AutomaticFireFromTheHudAndTheKeyboard) {
    const auto interval = [&] {
        return Send({{"cmd", "get"}, {"single", "SLite.SL"}, {"field", "autotime"}})["value"].get<double>();
    };
    ASSERT_NEAR(interval(), 1.0, 1e-3);
    Tap(kRateFast, 1);
    EXPECT_LT(interval(), 0.15) << "the rate slider's right end is the fastest rate";
    // Shows that the tap on the slider placed nothing, so the charges counted next come from
    // automatic fire.
    ASSERT_EQ(Charges(), 0);
    Click(kAuto);
    Step(60);
    const int placed = Charges();
    EXPECT_GE(placed, 4) << "automatic fire places charges while the switch is on";
    // V switches it off again through the same switch.
    ASSERT_TRUE(Send({{"cmd", "input"}, {"what", "key"}, {"key", "v"}, {"down", true}})["ok"]);
    Step(1);
    ASSERT_TRUE(Send({{"cmd", "input"}, {"what", "key"}, {"key", "v"}, {"down", false}})["ok"]);
    Step(1);
    // Counted after V is released, so a charge placed in the very frame of the switch does not
    // matter. The wait that follows is the same 60 frames that gave at least 4 charges before.
    const int stopped = Charges();
    Step(60);
    EXPECT_EQ(Charges(), stopped) << "no charge is placed after V";
    EXPECT_FALSE(Send({{"cmd", "get"}, {"object", "Auto Fire Toggle"}, {"component", "Toggle"}, {"field", "isOn"}})["value"]);
    // V again starts it, and the switch shows it.
    ASSERT_TRUE(Send({{"cmd", "input"}, {"what", "key"}, {"key", "v"}, {"down", true}})["ok"]);
    // V stays down for all 30 frames, yet the switch must end up on: a press counts once. If the
    // held key flipped it every frame, 30 flips would leave it off again.
    Step(30);
    EXPECT_GT(Charges(), stopped);
    EXPECT_TRUE(Send({{"cmd", "get"}, {"object", "Auto Fire Toggle"}, {"component", "Toggle"}, {"field", "isOn"}})["value"]);
}

TEST_F(HudButtons, TouchRequestsAreChecked) {
    // Each request has a single mistake: finger 0, an unknown phase, or a position with one
    // coordinate. A refusal can therefore only be due to that field.
    const json bad[] = {
        {{"cmd", "input"}, {"what", "touch"}, {"phase", "down"}, {"finger", 0}, {"position", {1, 1}}},
        {{"cmd", "input"}, {"what", "touch"}, {"phase", "press"}, {"finger", 1}, {"position", {1, 1}}},
        {{"cmd", "input"}, {"what", "touch"}, {"phase", "down"}, {"finger", 1}, {"position", {1}}},
    };
    for (const json& r : bad) {
        const json a = Send(r);
        EXPECT_FALSE(a["ok"]) << r.dump();
        EXPECT_TRUE(a.contains("error")) << a.dump();
    }
}

TEST_F(HudButtons, ClassWideSettingsThroughGetAndSet) {
    // 0.5 is exact in binary, so it comes back unchanged whether it is kept as a float or a
    // double.
    json r = Send({{"cmd", "set"}, {"class", "scenesettings"}, {"field", "rate"}, {"value", 0.5}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_FLOAT_EQ(Send({{"cmd", "get"}, {"class", "scenesettings"}, {"field", "rate"}})["value"].get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(Send({{"cmd", "get"}, {"single", "scenesettings.SS"}, {"field", "rate"}})["value"].get<float>(), 0.5f)
        << "through the published instance too";
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}})["ok"]);
    // The rate written to scenesettings above must have reached PauseMenu's own field once Pause
    // has run, with no frame in between.
    EXPECT_FLOAT_EQ(Send({{"cmd", "get"}, {"class", "PauseMenu"}, {"field", "gams"}})["value"].get<float>(), 0.5f);
    // Text for a number, an unknown field and an unknown class must each be answered with a
    // refusal. The game has to survive them too, because TearDown expects a normal exit.
    EXPECT_FALSE(Send({{"cmd", "set"}, {"class", "PauseMenu"}, {"field", "gams"}, {"value", "fast"}})["ok"]);
    EXPECT_FALSE(Send({{"cmd", "get"}, {"class", "PauseMenu"}, {"field", "nothing"}})["ok"]);
    EXPECT_FALSE(Send({{"cmd", "get"}, {"class", "NoSuchClass"}, {"field", "rate"}})["ok"]);
}

}  // namespace
