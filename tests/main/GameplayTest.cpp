// The game played through its automation console, headless: a charge placed on the tower and set
// off breaks blocks into registered debris, and pause, resume and restart keep the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kGameScene = 2;

// Runs each test against a fresh game process with a fixed seed and its own data folder, so
// preferences stored by one test cannot reach another.
struct GameSession : ::testing::Test {
    fs::path dir;
    std::unique_ptr<GameProcess> game;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("rubble-play-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        game = std::make_unique<GameProcess>(dir.string(), std::vector<std::string>{"--seed", "7"});
        ASSERT_TRUE(game->running());
        json r = game->Send({{"cmd", "load"}, {"index", kGameScene}});
        ASSERT_TRUE(r["ok"]) << r.dump();
    }
    void TearDown() override {
        // The test framework calls TearDown even after SetUp has failed, so the game may not have
        // been created.
        if (game) {
            game->Send({{"cmd", "quit"}});
            // Close returns the raw wait status, which is 0 only if the game exited by itself with
            // code 0. A crash or a kill signal fails the test here.
            EXPECT_EQ(game->Close(), 0);
        }
        fs::remove_all(dir);
    }
    json Send(const json& j) { return game->Send(j); }
    // A failed request is reported with EXPECT because the ASSERT macros return without a value
    // and so cannot be used in a function that returns one.
    json Get(const char* single, const char* field) {
        json r = Send({{"cmd", "get"}, {"single", single}, {"field", field}});
        EXPECT_TRUE(r["ok"]) << r.dump();
        return r["value"];
    }
    int Count(const char* tag) { return Send({{"cmd", "count"}, {"tag", tag}})["count"].get<int>(); }
    /// Runs frames of 1/30 s real time until `gameSeconds` of game time have passed.
    void Play(double gameSeconds) {
        // Progress is measured on the game's clock, which runs slower than the frames when the
        // time scale is below 1. At a scale of 0.3, one request of 30 frames is 1 s of real time
        // but about 0.3 s of game time, so Play(3.0) needs about ten requests. It may overshoot by
        // up to one request.
        const double start = Send({{"cmd", "time"}})["time"].get<double>();
        for (int i = 0; i < 100; ++i) {
            json r = Send({{"cmd", "step"}, {"frames", 30}, {"dt", 1.0 / 30}});
            ASSERT_TRUE(r["ok"]) << r.dump();
            if (r["time"].get<double>() - start >= gameSeconds) return;
        }
        // Reached after 100 requests, or 100 s of real time. A paused game ends here, since its
        // clock stands still.
        FAIL() << "game time did not advance";
    }
};

TEST_F(GameSession, ChargeOnTheTowerBreaksBlocksIntoDebrisWithinTheBudget) {
    Play(0.3);  // the structure welds itself
    const int blocksBefore = Send({{"cmd", "find"}, {"name", "Map"}})["count"].get<int>();
    ASSERT_EQ(blocksBefore, 1);
    ASSERT_EQ(Get("SLite.SL", "useType"), 1) << "the game starts with the placed charge in hand";
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "SLite.SL"}, {"op", "Place"}})["ok"]);
    ASSERT_TRUE(Send({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}})["ok"]);
    EXPECT_EQ(Get("SLite.SL", "bmbsc"), 1);
    EXPECT_EQ(Count("Rocket"), 1) << "the charge stuck to the tower";
    // With no debris before the charge goes off, debris counted later must come from the
    // explosion.
    EXPECT_EQ(Count("Debries"), 0);
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "SLite.SL"}, {"op", "Boom"}})["ok"]);
    Play(3.0);
    EXPECT_EQ(Get("SLite.SL", "bmbsc"), 0) << "the live charge count is back to 0";
    EXPECT_EQ(Count("Rocket"), 0);
    EXPECT_GT(Count("Debries"), 0) << "blocks broke into debris";
    const json registry = Send({{"cmd", "debris"}});
    ASSERT_TRUE(registry["ok"]) << registry.dump();
    // Live debris and registry entries are checked separately: at least one piece must be live,
    // and the entries may fill the budget of 200 but not pass it.
    EXPECT_EQ(registry["budget"], 200);
    EXPECT_GT(registry["live"].get<int>(), 0);
    EXPECT_LE(registry["entries"].get<int>(), 200) << "debris registered within the budget";
}

TEST_F(GameSession, PauseResumeAndRestartKeepTheSettings) {
    Play(0.1);
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}})["ok"]);
    json r = Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    // The scale is read after frames have run while paused, so the pause must also hold from frame
    // to frame.
    EXPECT_EQ(r["timeScale"].get<double>(), 0.0);
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Contine"}})["ok"]);
    r = Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    EXPECT_NEAR(r["timeScale"].get<double>(), 0.3, 1e-6) << "the game speed comes back after a pause";

    // Change the speed from the HUD's point of view (the class-wide rate), then restart the scene.
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}})["ok"]);
    // The new speed is written during the pause and shows in the time scale only once Contine has
    // run. The tolerance of 1e-6 leaves room for 0.6 held as a float, which is off by about 2e-8.
    ASSERT_TRUE(Send({{"cmd", "set"}, {"single", "PauseMenu.PM"}, {"field", "gams"}, {"value", 0.6}})["ok"]);
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Contine"}})["ok"]);
    r = Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    EXPECT_NEAR(r["timeScale"].get<double>(), 0.6, 1e-6);
    // Leaves a charge for the restart to clear away. Without it the two zero counts below would
    // hold even if the scene had not been reloaded.
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "SLite.SL"}, {"op", "Place"}})["ok"]);
    ASSERT_TRUE(Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "ReScene"}})["ok"]);
    r = Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    EXPECT_NEAR(r["timeScale"].get<double>(), 0.6, 1e-6) << "the restarted scene keeps the stored game speed";
    EXPECT_EQ(Count("Rocket"), 0) << "the restart reloaded the scene";
    EXPECT_EQ(Get("SLite.SL", "bmbsc"), 0);
    // The speed must also be in the stored preferences, not just in the running scene.
    EXPECT_NEAR(Send({{"cmd", "pref.get"}, {"key", "GameSpeed"}})["value"].get<double>(), 0.6, 1e-6);
}

}  // namespace
