// The map browser in the game through its automation console, headless at 1280x720: the pause menu's
// Maps entry opens it, pointer presses step through maps and packs, the lock over a daily map keeps
// its play control from being pressed, and the terrain chosen comes back after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kGameScene = 2;

struct MapBrowserE2E : ::testing::Test {
    fs::path dir;
    std::unique_ptr<GameProcess> game;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rubble-maps-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Start();
    }
    void Start() {
        game = std::make_unique<GameProcess>(dir.string(), std::vector<std::string>{"--seed", "7"});
        ASSERT_TRUE(game->running());
        // A fixed calendar: the first run is today, so no daily map is open yet.
        ASSERT_TRUE(Send({{"cmd", "clock"}, {"set", {2025, 5, 20, 12, 0, 0}}})["ok"]);
        Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
        ASSERT_TRUE(Send({{"cmd", "load"}, {"index", kGameScene}})["ok"]);
        Step(5);
    }
    void Stop() {
        Send({{"cmd", "quit"}});
        EXPECT_EQ(game->Close(), 0);
        game.reset();
    }
    void TearDown() override {
        if (game) Stop();
        fs::remove_all(dir);
    }
    json Send(const json& j) { return game->Send(j); }
    void Step(int frames) { ASSERT_TRUE(Send({{"cmd", "step"}, {"frames", frames}, {"dt", 1.0 / 30}})["ok"]); }
    json Get(const char* field) { return Send({{"cmd", "get"}, {"single", "Mapper.M"}, {"field", field}})["value"]; }
    /// A press and release at a point of the 1280x720 screen (pixels from the bottom-left).
    void Tap(int x, int y) {
        Send({{"cmd", "input"}, {"what", "mouse"}, {"button", 0}, {"down", true}, {"position", {x, y}}});
        Step(1);
        Send({{"cmd", "input"}, {"what", "mouse"}, {"button", 0}, {"down", false}, {"position", {x, y}}});
        Step(2);
    }
    bool Shown(const char* name) { return Send({{"cmd", "find"}, {"name", name}})["count"].get<int>() > 0; }
    /// Maps shown in the scene.
    int Maps() { return Send({{"cmd", "find"}, {"name", "Map"}})["count"].get<int>(); }
    double TimeScale() { return Send({{"cmd", "time"}})["timeScale"].get<double>(); }
    void OpenBrowser() {
        ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}})["ok"]);
        Step(1);
        ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Maps"}})["ok"]);
        Step(10);
    }

    // Control centres on the 1280x720 screen, from the game scene's layout.
    static constexpr int kNext[2] = {778, 146}, kPrev[2] = {502, 146};
    static constexpr int kDailyTab[2] = {836, 692}, kLandmarksTab[2] = {640, 692};
    static constexpr int kPlay[2] = {1176, 54};
};

TEST_F(MapBrowserE2E, BrowsesPreviewsLockedMapsAndPlays) {
    EXPECT_EQ(Send({{"cmd", "pref.get"}, {"key", "SV"}})["value"], R"({"date":[2025,5,20,12,0,0]})");
    EXPECT_EQ(Get("daysPlay"), 0);
    EXPECT_EQ(Maps(), 1);
    EXPECT_NEAR(TimeScale(), 0.3, 1e-6) << "the first run's game speed";
    OpenBrowser();
    EXPECT_TRUE(Shown("Map UI"));
    EXPECT_TRUE(Shown("Preview Camera"));
    EXPECT_NEAR(TimeScale(), 1.0, 1e-6) << "browsing runs at speed 1";

    Tap(kNext[0], kNext[1]);
    EXPECT_EQ(Get("cmapnum"), 1);
    Tap(kPrev[0], kPrev[1]);
    Tap(kPrev[0], kPrev[1]);
    EXPECT_EQ(Get("cmapnum"), 5) << "previous from the first map wraps to the last";

    Tap(kLandmarksTab[0], kLandmarksTab[1]);
    EXPECT_EQ(Get("cpack"), 1);
    EXPECT_FALSE(Shown("Lock"));
    Tap(kDailyTab[0], kDailyTab[1]);
    EXPECT_EQ(Get("cpack"), 2);
    EXPECT_EQ(Get("cmapnum"), 0);
    EXPECT_TRUE(Shown("Lock")) << "no day played: the daily pack is locked";
    EXPECT_EQ(Maps(), 1) << "the locked map is previewed (the map in play is hidden)";
    Tap(kPlay[0], kPlay[1]);
    EXPECT_TRUE(Shown("Map UI")) << "the lock keeps the play control from being pressed";

    Tap(kLandmarksTab[0], kLandmarksTab[1]);
    Tap(kPlay[0], kPlay[1]);
    EXPECT_FALSE(Shown("Map UI"));
    EXPECT_EQ(Maps(), 1);
    EXPECT_NEAR(TimeScale(), 0.3, 1e-6) << "play restores the kept speed";
    EXPECT_EQ(Get("cpack"), 1);
}

TEST_F(MapBrowserE2E, DaysPassUnlockDailyMapsAndTheTerrainIsRemembered) {
    OpenBrowser();
    ASSERT_TRUE(Send({{"cmd", "call"}, {"object", "Terrain"}, {"component", "Dropdown"}, {"op", "SetValue"}, {"arg", 3}})["ok"]);
    Step(1);
    EXPECT_TRUE(Shown("Ground Rock"));
    EXPECT_FALSE(Shown("Ground"));
    EXPECT_EQ(Send({{"cmd", "pref.get"}, {"key", "TerrainType"}})["value"], 3);
    Stop();

    // Three calendar days later, in a new process.
    Start();
    ASSERT_TRUE(Send({{"cmd", "clock"}, {"set", {2025, 5, 23, 8, 0, 0}}})["ok"]);
    ASSERT_TRUE(Send({{"cmd", "load"}, {"index", kGameScene}})["ok"]);
    Step(5);
    EXPECT_EQ(Get("daysPlay"), 3);
    EXPECT_EQ(Send({{"cmd", "pref.get"}, {"key", "DaysPlay"}})["value"], 3);
    EXPECT_EQ(Send({{"cmd", "pref.get"}, {"key", "SV"}})["value"], R"({"date":[2025,5,20,12,0,0]})");
    EXPECT_TRUE(Shown("Ground Rock")) << "the terrain chosen last time";
    OpenBrowser();
    Tap(kDailyTab[0], kDailyTab[1]);
    for (int map = 0; map < 6; ++map) {
        EXPECT_EQ(Shown("Lock"), map >= 4) << "map " << map << " with 3 days played";
        Tap(kNext[0], kNext[1]);
    }
}

}  // namespace
