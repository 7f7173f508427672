// The automation console of the real game executable, driven through a pipe.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("rubble-e2e-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(AutomationConsole, ScriptedSessionSteppingPrefsAndErrors) {
    const fs::path dir = TempDir("console");
    {
        GameProcess game(dir.string());
        ASSERT_TRUE(game.running());
        json r = game.Send({{"cmd", "step"}, {"frames", 10}, {"dt", 0.05}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(r["frame"], 10);
        EXPECT_NEAR(r["real"].get<double>(), 0.5, 1e-5);
        EXPECT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "sens"}, {"kind", "float"}, {"value", 1.5}})["ok"]);
        EXPECT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "NoSmoke"}, {"kind", "string"}, {"value", ""}})["ok"]);
        r = game.Send({{"cmd", "pref.get"}, {"key", "sens"}});
        EXPECT_EQ(r["kind"], "float");
        EXPECT_FLOAT_EQ(r["value"].get<float>(), 1.5f);
        EXPECT_EQ(game.Send({{"cmd", "pref.has"}, {"key", "NoSmoke"}})["value"], true);
        EXPECT_TRUE(game.Send({{"cmd", "pref.delete"}, {"key", "NoSmoke"}})["ok"]);
        EXPECT_EQ(game.Send({{"cmd", "pref.has"}, {"key", "NoSmoke"}})["value"], false);
        // Refused requests answer with a reason and the console keeps going.
        const json bad[] = {{{"cmd", "nope"}},
                            {{"cmd", "step"}, {"frames", -1}},
                            {{"cmd", "call"}, {"object", "Nobody"}, {"component", "X"}, {"op", "Y"}},
                            {{"cmd", "load"}, {"index", 99}},
                            {{"cmd", "pref.set"}, {"key", "k"}, {"kind", "int"}, {"value", "text"}}};
        for (const json& b : bad) {
            r = game.Send(b);
            EXPECT_FALSE(r["ok"]) << b.dump();
            EXPECT_TRUE(r.contains("error") && !r["error"].get<std::string>().empty()) << r.dump();
        }
        r = game.Send({{"cmd", "step"}, {"frames", 1}, {"id", 7}});
        EXPECT_TRUE(r["ok"]);
        EXPECT_EQ(r["id"], 7);
        EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
        EXPECT_EQ(game.Close(), 0);
    }
    // The settings written through the console are on disk for the next run.
    {
        GameProcess game(dir.string());
        json r = game.Send({{"cmd", "pref.get"}, {"key", "sens"}, {"kind", "float"}});
        EXPECT_FLOAT_EQ(r["value"].get<float>(), 1.5f);
        game.Send({{"cmd", "quit"}});
    }
    fs::remove_all(dir);
}

}  // namespace
