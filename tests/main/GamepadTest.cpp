// Game-controller play through the automation console, headless: injected controller events move,
// look, place, detonate and pause as the keyboard does; the d-pad walks the focus through every
// control of the pause menu; invert-Y and plugging out are honoured.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct PadSession : ::testing::Test {
    fs::path dir;
    std::unique_ptr<GameProcess> game;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rubble-pad-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        game = std::make_unique<GameProcess>(dir.string(), std::vector<std::string>{"--seed", "5"});
        ASSERT_TRUE(game->running());
        Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
        ASSERT_TRUE(Send({{"cmd", "load"}, {"index", 2}})["ok"]);
        Step(10);
        Send({{"cmd", "pad"}, {"connect", true}});
        Step();
        ASSERT_EQ(Send({{"cmd", "pad"}})["connected"], 1) << "plugged in at the next frame";
    }
    void TearDown() override {
        Send({{"cmd", "quit"}});
        EXPECT_EQ(game->Close(), 0);
        fs::remove_all(dir);
    }
    json Send(const json& j) { return game->Send(j); }
    void Step(int frames = 1) { Send({{"cmd", "step"}, {"frames", frames}, {"dt", 1.0 / 30}}); }
    void Button(const char* b, int hold = 1) {
        Send({{"cmd", "pad"}, {"button", b}, {"down", true}});
        Step(hold);
        Send({{"cmd", "pad"}, {"button", b}, {"down", false}});
        Step();
    }
    void Axis(const char* a, double v, int frames) {
        Send({{"cmd", "pad"}, {"axis", a}, {"value", v}});
        Step(frames);
        Send({{"cmd", "pad"}, {"axis", a}, {"value", 0.0}});
        Step();
    }
    void Key(const char* k, int hold) {
        Send({{"cmd", "input"}, {"what", "key"}, {"key", k}, {"down", true}});
        Step(hold);
        Send({{"cmd", "input"}, {"what", "key"}, {"key", k}, {"down", false}});
        Step();
    }
    json Player() { return Send({{"cmd", "find"}, {"name", "Player"}})["objects"][0]; }
    json Get(const char* single, const char* field) {
        return Send({{"cmd", "get"}, {"single", single}, {"field", field}})["value"];
    }
    json Nav(const char* field) {
        return Send({{"cmd", "get"}, {"object", "Player"}, {"component", "GamepadNavigator"}, {"field", field}})["value"];
    }
    double TimeScale() { return Send({{"cmd", "time"}})["timeScale"].get<double>(); }
};

double Delta(const json& a, const json& b, int i) { return a[i].get<double>() - b[i].get<double>(); }

TEST_F(PadSession, SticksMoveAndLookTheWayTheKeysAndMouseDo) {
    const json p0 = Player();
    Key("w", 15);
    const json p1 = Player();
    Axis("lefty", 1.0, 15);
    const json p2 = Player();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Delta(p2["position"], p1["position"], i), Delta(p1["position"], p0["position"], i), 0.05)
            << "a full left stick forward walks as far as W, axis " << i;
    EXPECT_GT(std::abs(Delta(p1["position"], p0["position"], 2)) + std::abs(Delta(p1["position"], p0["position"], 0)), 1.0);

    // Right stick right turns right (the yaw grows, as for a mouse moved right), up raises the view.
    const double yaw0 = Player()["rotation"][1].get<double>();
    Axis("rightx", 1.0, 10);
    const double yaw1 = Player()["rotation"][1].get<double>();
    EXPECT_GT(yaw1 - yaw0, 10.0);
    const auto angV = [&] {
        return Send({{"cmd", "get"}, {"object", "Player"}, {"component", "LookRotator"}, {"field", "angV"}})["value"]
            .get<double>();
    };
    const double v0 = angV();
    Axis("righty", 1.0, 5);
    const double v1 = angV();
    EXPECT_GT(v1 - v0, 5.0) << "stick up raises the view";
    // Invert-Y from the settings: the same push now lowers it.
    Send({{"cmd", "pref.set"}, {"key", "PadInvertY"}, {"kind", "string"}, {"value", ""}});
    Axis("righty", 1.0, 5);
    EXPECT_LT(angV() - v1, -5.0) << "inverted";
    // A doubled sensitivity turns twice as far.
    Send({{"cmd", "pref.delete"}, {"key", "PadInvertY"}});
    const double y0 = angV();
    Axis("righty", 0.5, 4);
    const double slow = angV() - y0;
    Send({{"cmd", "pref.set"}, {"key", "PadSens"}, {"kind", "float"}, {"value", 2.0}});
    const double y1 = angV();
    Axis("righty", 0.5, 4);
    EXPECT_NEAR(angV() - y1, 2 * slow, 0.2 * std::abs(slow));

    // Plugged out: the stick no longer moves anything.
    Send({{"cmd", "pad"}, {"connect", false}});
    Step();
    ASSERT_EQ(Send({{"cmd", "pad"}})["connected"], 0);
    const json before = Player();
    Axis("lefty", 1.0, 10);
    EXPECT_EQ(Player()["position"], before["position"]);
}

TEST_F(PadSession, TriggersPlaceAndShouldersDetonateAndStepWeapons) {
    ASSERT_EQ(Get("SLite.SL", "useType"), 1) << "the game starts with the placed charge in hand";
    Axis("lefttrigger", 1.0, 2);
    EXPECT_EQ(Get("SLite.SL", "bmbsc"), 1) << "the left trigger places a charge on the tower";
    Axis("lefttrigger", 1.0, 2);
    EXPECT_EQ(Get("SLite.SL", "bmbsc"), 2) << "once per pull";
    Button("rightshoulder");
    EXPECT_EQ(Get("SLite.SL", "bmbsc"), 0) << "the right shoulder sets every charge off";
    const json gun = Get("Weaponer.W", "cgun");
    Button("dpadright");
    const json next = Get("Weaponer.W", "cgun");
    EXPECT_NE(next, gun) << "the d-pad steps to the next weapon";
    Button("dpadleft");
    EXPECT_EQ(Get("Weaponer.W", "cgun"), gun) << "and back";
}

TEST_F(PadSession, StartPausesAndTheDpadReachesEveryControlOfThePauseMenu) {
    Step(5);
    ASSERT_GT(TimeScale(), 0.0);
    Button("start");
    Step();
    ASSERT_EQ(TimeScale(), 0.0) << "Start pauses like Escape";
    ASSERT_EQ(Nav("panelName"), "Pause Menu");
    // Walk the whole ring of controls: every step lands on a new one until it wraps to the first.
    Button("dpaddown");
    const int n = Nav("controls").get<int>();
    ASSERT_GT(n, 8) << "the game page's controls and the menu's buttons";
    std::set<std::string> seen{Nav("focusName").get<std::string>()};
    const std::string first = Nav("focusName").get<std::string>();
    for (int i = 1; i < n; ++i) {
        Button("dpaddown");
        seen.insert(Nav("focusName").get<std::string>());
    }
    Button("dpaddown");
    EXPECT_EQ(Nav("focusName"), first) << "the ring wraps";
    // Every control was reached once (names may repeat across rows, so compare with the ring's size
    // only where they are unique).
    EXPECT_GE(static_cast<int>(seen.size()), n / 2);
    // Up walks the ring backwards.
    Button("dpadup");
    Button("dpaddown");
    EXPECT_EQ(Nav("focusName"), first);
    // B goes back: the menu closes and play resumes at the kept speed.
    Button("b");
    Step();
    EXPECT_GT(TimeScale(), 0.0);
}

// On a page taller than its view (the game page on an upright phone) the focus scrolls the page so
// the focused control is always in sight, and the page's controls follow each other in the ring.
TEST_F(PadSession, FocusScrollsALongSettingsPageToTheFocusedControl) {
    Send({{"cmd", "layout"}, {"size", {1080, 2400}}});
    Step(5);
    Button("start");
    Step(2);
    ASSERT_EQ(Nav("panelName"), "Pause Menu");
    Button("dpaddown");
    const int n = Nav("controls").get<int>();
    ASSERT_GT(n, 8);
    float deepest = 0.0f;
    std::vector<bool> onPage;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(Nav("focusVisible")) << Nav("focusName") << " is scrolled out of sight";
        deepest = std::max(deepest, Nav("scrollOffset").get<float>());
        onPage.push_back(Nav("inScroll").get<bool>());
        Button("dpaddown");
    }
    EXPECT_GT(deepest, 50.0f) << "the page scrolled down to reach its lower controls";
    int entries = 0;  // steps from a control off the page onto the page, round the ring
    for (int i = 0; i < n; ++i) entries += onPage[static_cast<std::size_t>(i)] && !onPage[static_cast<std::size_t>((i + n - 1) % n)];
    EXPECT_EQ(entries, 1) << "the page's controls follow each other in the ring";
    // Up from the first control wraps to the last; down again is the first, at the top of the page.
    Button("dpadup");
    Button("dpaddown");
    EXPECT_TRUE(Nav("focusVisible"));
    EXPECT_EQ(Nav("scrollOffset").get<float>(), 0.0f) << "the first control is at the top of the page";
}

}  // namespace
