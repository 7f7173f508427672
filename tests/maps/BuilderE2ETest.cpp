// End to end through the game executable's automation console: enter the builder from the map browser,
// place boxes, save them, share the build as a code, refuse a damaged code, import the code into
// another slot after a restart of the process, and play the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The index that the console's load request takes.
constexpr int kGameScene = 2;

// Wraps one game process with the requests the test repeats. Its helpers expect success, so a
// request that should be refused goes straight to game.Send.
struct Session {
    explicit Session(const std::string& dir) : game(dir) {}
    // A failure is recorded with the request and its answer, but does not stop the test; the
    // answer is returned either way.
    json ok(const json& req) {
        json r = game.Send(req);
        EXPECT_TRUE(r.value("ok", false)) << req.dump() << " -> " << r.dump();
        return r;
    }
    // Without an argument the request has no "arg" at all, rather than a null one.
    json call(const std::string& op, const json& arg = nullptr) {
        json req = {{"cmd", "call"}, {"object", "Player"}, {"component", "Builder"}, {"op", op}};
        if (!arg.is_null()) req["arg"] = arg;
        return ok(req);
    }
    json field(const std::string& f) {
        return ok({{"cmd", "get"}, {"object", "Player"}, {"component", "Builder"}, {"field", f}})["value"];
    }
    // Goes the way a player does: game scene, pause, map browser, builder. "Tut" is stored before
    // the scene loads, so the scene finds it from its first frame. The order is fixed, as each
    // request acts on what the one before it opened, with frames run in between.
    void enter() {
        ok({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
        ok({{"cmd", "load"}, {"index", kGameScene}});
        ok({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
        ok({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Pause"}});
        ok({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Maps"}});
        ok({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
        call("BuildStart");
        ok({{"cmd", "step"}, {"frames", 20}, {"dt", 1.0 / 30}});
    }
    GameProcess game;
};

TEST(BuilderE2E, BuildSaveShareImportAndPlay) {
    const fs::path dir = fs::temp_directory_path() / ("rubble-e2e-builder-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Outlives both sessions: the code is the only thing the test itself carries from the first
    // process to the second.
    std::string code;
    {
        Session s(dir.string());
        ASSERT_TRUE(s.game.running());
        s.enter();
        EXPECT_EQ(s.ok({{"cmd", "count"}, {"tag", "Wall"}})["count"], 0) << "no map, no boxes: the bare ground";
        // A stored slot, as an earlier session would have saved it.
        s.ok({{"cmd", "pref.set"}, {"key", "Map5"}, {"kind", "string"}, {"value", "4/1/0/4/3/0/"}});
        // The texts belong together: three numbers per box in the map, one in the materials.
        // "4/1/0/4/3/0/" is a box at (4, 1, 0) and one above it at (4, 3, 0), and "1/3/" gives
        // them materials 1 and 3.
        s.ok({{"cmd", "pref.set"}, {"key", "Mat5"}, {"kind", "string"}, {"value", "1/3/"}});
        // The builder starts on slot 0, so five steps forward reach slot 5, whose text was stored
        // just before.
        for (int i = 0; i < 5; ++i) s.call("MapChange", true);
        EXPECT_EQ(s.field("curMap"), 5);
        s.ok({{"cmd", "step"}, {"frames", 20}, {"dt", 1.0 / 30}});
        EXPECT_EQ(s.ok({{"cmd", "count"}, {"tag", "Wall"}})["count"], 2);
        s.call("SaveMap");
        // Loading and saving again must give back the same text, character for character.
        EXPECT_EQ(s.ok({{"cmd", "pref.get"}, {"key", "Map5"}})["value"], "4/1/0/4/3/0/");

        const json exported = s.ok({{"cmd", "buildcode.export"}});
        code = exported["code"].get<std::string>();
        EXPECT_EQ(exported["boxes"], 2);
        EXPECT_EQ(code.rfind("RBLD1-", 0), 0u) << code;

        std::string bad = code;
        // Picks A or B so that the character surely differs from the one it replaces; always
        // writing A could leave the code intact.
        bad[bad.size() - 2] = bad[bad.size() - 2] == 'A' ? 'B' : 'A';
        const json refused = s.game.Send({{"cmd", "buildcode.import"}, {"code", bad}});
        EXPECT_FALSE(refused.value("ok", true));
        EXPECT_NE(refused.value("error", "").find("damaged"), std::string::npos) << refused.dump();
        const json foreign = s.game.Send({{"cmd", "buildcode.import"}, {"code", "see you at eight"}});
        EXPECT_FALSE(foreign.value("ok", true));
        EXPECT_EQ(s.ok({{"cmd", "pref.get"}, {"key", "Map5"}})["value"], "4/1/0/4/3/0/") << "nothing overwritten";
        // The first process has to end before the second opens the same data folder.
        s.ok({{"cmd", "quit"}});
        EXPECT_EQ(s.game.Close(), 0);
    }
    {
        // A fresh process: the code goes into slot 1, which it fills, and the build is played.
        Session s(dir.string());
        ASSERT_TRUE(s.game.running());
        s.enter();
        EXPECT_EQ(s.field("curMap"), 0);
        const json imported = s.ok({{"cmd", "buildcode.import"}, {"code", code}});
        // Slots count from 0 here, so the import lands in the current slot and its texts appear
        // under Map0 and Mat0. Slot 5 still holds the same build, which is why the keys are
        // checked by number.
        EXPECT_EQ(imported["slot"], 0);
        EXPECT_EQ(s.ok({{"cmd", "pref.get"}, {"key", "Map0"}})["value"], "4/1/0/4/3/0/");
        EXPECT_EQ(s.ok({{"cmd", "pref.get"}, {"key", "Mat0"}})["value"], "1/3/");
        s.ok({{"cmd", "step"}, {"frames", 5}, {"dt", 1.0 / 30}});
        EXPECT_EQ(s.ok({{"cmd", "count"}, {"tag", "Wall"}})["count"], 2);
        s.call("Play");
        s.ok({{"cmd", "step"}, {"frames", 30}, {"dt", 1.0 / 30}});
        EXPECT_EQ(s.ok({{"cmd", "count"}, {"tag", "Wall"}})["count"], 2) << "the played boxes stand";
        // Playing stores the build under slot number -1 as well, apart from the numbered slots.
        EXPECT_EQ(s.ok({{"cmd", "pref.get"}, {"key", "Map-1"}})["value"], "4/1/0/4/3/0/");
        s.ok({{"cmd", "quit"}});
        EXPECT_EQ(s.game.Close(), 0);
    }
    fs::remove_all(dir);
}

}  // namespace
