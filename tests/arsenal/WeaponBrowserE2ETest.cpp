// End to end through the game executable's automation console: open the weapon browser from the pause
// menu, equip a rocket, close the browser, fire it at the map, and it breaks blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts the game as a separate process and plays one session by sending it JSON commands and
// reading the replies. Preferences are set before the scene loads, and step commands advance the
// frames between an operation and most of the checks on its effect. The steps build on one
// another: the browser must be open before a weapon is picked, and closed again before time runs
// and the rocket can fly.
constexpr int kGameScene = 2;
constexpr int kRocketPack = 3;

TEST(WeaponBrowserE2E, EquipARocketInTheBrowserFireItAndItBreaksBlocks) {
    // The process id keeps runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("rubble-e2e-weapons-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameProcess game(dir.string());
    ASSERT_TRUE(game.running());
    // A refused command is recorded with its request and reply, but the test goes on; a reply
    // without "ok" counts as refused.
    auto ok = [&](const json& req) {
        json r = game.Send(req);
        EXPECT_TRUE(r.value("ok", false)) << req.dump() << " -> " << r.dump();
        return r;
    };
    ok({{"cmd", "pref.set"}, {"key", "GameSpeed"}, {"kind", "float"}, {"value", 1.0}});
    ok({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
    ok({{"cmd", "load"}, {"index", kGameScene}});
    ok({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    const json placed = ok({{"cmd", "get"}, {"single", "SLite.SL"}, {"field", "useType"}});
    EXPECT_EQ(placed["value"], 1) << "a scene starts with the first charge";

    // The pause menu's Weapons entry resumes the game and opens the browser, which freezes it.
    ok({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}});
    ok({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Weaponry"}});
    json r = ok({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    EXPECT_EQ(r["timeScale"], 0.0);
    EXPECT_TRUE(ok({{"cmd", "get"}, {"single", "Weaponer.W"}, {"field", "refreshed"}})["value"].get<bool>());
    ok({{"cmd", "call"}, {"single", "Weaponer.W"}, {"op", "SetPack"}, {"arg", kRocketPack}});
    ok({{"cmd", "call"}, {"single", "Weaponer.W"}, {"op", "SetWeapon"}, {"arg", 0}});
    ok({{"cmd", "call"}, {"single", "Weaponer.W"}, {"op", "GoPlay"}});
    r = ok({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    EXPECT_NEAR(r["timeScale"].get<double>(), 1.0, 1e-6);
    // The charge at scene start had 1 here, so 0 shows that the launcher took the rocket's launch
    // mode.
    EXPECT_EQ(ok({{"cmd", "get"}, {"single", "SLite.SL"}, {"field", "useType"}})["value"], 0);
    EXPECT_EQ(ok({{"cmd", "get"}, {"single", "Weaponer.W"}, {"field", "usepack"}})["value"], kRocketPack);

    // With no debris before the shot, whatever is counted later comes after it.
    EXPECT_EQ(ok({{"cmd", "count"}, {"tag", "Debries"}})["count"], 0);
    ok({{"cmd", "call"}, {"single", "SLite.SL"}, {"op", "Shoot"}});
    r = ok({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}});
    EXPECT_EQ(ok({{"cmd", "count"}, {"tag", "Rocket"}})["count"], 1) << "the rocket is on its way";
    int debris = 0;
    // Waits at most 40 * 15 = 600 frames of 1/30 s, 20 seconds in all, and stops at the first
    // debris.
    for (int i = 0; i < 40 && debris == 0; ++i) {
        ok({{"cmd", "step"}, {"frames", 15}, {"dt", 1.0 / 30}});
        debris = ok({{"cmd", "count"}, {"tag", "Debries"}})["count"].get<int>();
    }
    EXPECT_GT(debris, 0) << "the rocket's blast broke blocks of the map into debris";
    EXPECT_EQ(ok({{"cmd", "count"}, {"tag", "Rocket"}})["count"], 0) << "the rocket went off";
    EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
    EXPECT_EQ(game.Close(), 0);
    fs::remove_all(dir);
}

}  // namespace
