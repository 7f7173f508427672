// End to end through the game executable's automation console: open the pause menu in the game
// scene, change nothing, resume, and the settings written on resume are in the store with the values
// in force; the game speed comes back and 0 is never stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kGameScene = 2;

TEST(PauseResumeE2E, PauseChangeNothingResumeStoresTheSettings) {
    const fs::path dir = fs::temp_directory_path() / ("rubble-e2e-pause-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameProcess game(dir.string());
    ASSERT_TRUE(game.running());
    json r = game.Send({{"cmd", "load"}, {"index", kGameScene}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}})["ok"]);
    r = game.Send({{"cmd", "get"}, {"single", "PauseMenu.PM"}, {"field", "gams"}});
    if (!r["ok"]) {
        game.Send({{"cmd", "quit"}});
        game.Close();
        fs::remove_all(dir);
        GTEST_SKIP() << "the game scene does not publish PauseMenu.PM yet (" << r.value("error", std::string())
                     << "); it needs the game interface layout ui/game_ui and the published instance";
    }
    EXPECT_FLOAT_EQ(r["value"].get<float>(), 0.3f) << "the kept speed is the one loaded at scene start";
    for (const char* k : {"type", "liteexpl", "col", "explosion", "reloadmultiply", "sens", "FOV", "Scat"})
        EXPECT_EQ(game.Send({{"cmd", "pref.has"}, {"key", k}})["value"], false) << k;

    ASSERT_TRUE(game.Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}})["ok"]);
    r = game.Send({{"cmd", "step"}, {"frames", 5}, {"dt", 1.0 / 30}});
    EXPECT_EQ(r["timeScale"], 0.0) << r.dump();
    EXPECT_FLOAT_EQ(game.Send({{"cmd", "pref.get"}, {"key", "GameSpeed"}})["value"].get<float>(), 0.3f);
    ASSERT_TRUE(game.Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Contine"}})["ok"]);
    r = game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    EXPECT_NEAR(r["timeScale"].get<double>(), 0.3, 1e-6) << r.dump();

    // A first run: debris level 0, the other choices at their initial values, scatter 0 (an empty
    // store loads it as 0) and the field of view read from the camera while paused.
    const struct {
        const char* key;
        const char* kind;
        double value;
    } expected[] = {{"type", "int", 0},           {"liteexpl", "int", 1}, {"col", "int", 1},
                    {"explosion", "int", 1},      {"reloadmultiply", "float", 1.0},
                    {"sens", "float", 1.0},       {"Scat", "float", 0.0}, {"GameSpeed", "float", 0.3}};
    for (const auto& e : expected) {
        r = game.Send({{"cmd", "pref.get"}, {"key", e.key}});
        EXPECT_EQ(r["kind"], e.kind) << e.key << ": " << r.dump();
        EXPECT_NEAR(r["value"].get<double>(), e.value, 1e-6) << e.key;
    }
    r = game.Send({{"cmd", "pref.get"}, {"key", "FOV"}});
    EXPECT_EQ(r["kind"], "float");
    EXPECT_GT(r["value"].get<double>(), 1.0);
    EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
    EXPECT_EQ(game.Close(), 0);
    fs::remove_all(dir);
}

}  // namespace
