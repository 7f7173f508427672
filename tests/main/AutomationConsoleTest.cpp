// The automation console of the real game executable, driven through a pipe.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The process id keeps test runs going on at the same time apart, and anything left under the same
// name is deleted so that every test begins with an empty folder.
fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("rubble-e2e-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Runs the game twice on one folder: the first session steps, edits preferences and sends bad
// requests, the second checks what was kept.
TEST(AutomationConsole, ScriptedSessionSteppingPrefsAndErrors) {
    const fs::path dir = TempDir("console");
    {
        GameProcess game(dir.string());
        ASSERT_TRUE(game.running());
        // Ten frames of 0.05 s must add up to 0.5 s on the real clock; the comparison below leaves
        // a little room for rounding.
        json r = game.Send({{"cmd", "step"}, {"frames", 10}, {"dt", 0.05}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(r["frame"], 10);
        EXPECT_NEAR(r["real"].get<double>(), 0.5, 1e-5);
        EXPECT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "sens"}, {"kind", "float"}, {"value", 1.5}})["ok"]);
        // An empty string is still a stored value, so pref.has must answer true until the key is
        // deleted.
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
        // The list covers an unknown command, a negative frame count, a missing object, a scene
        // index out of range and a value that does not fit its kind. One process takes them all,
        // so a refusal that ended the console would fail the requests after it.
        for (const json& b : bad) {
            r = game.Send(b);
            EXPECT_FALSE(r["ok"]) << b.dump();
            EXPECT_TRUE(r.contains("error") && !r["error"].get<std::string>().empty()) << r.dump();
        }
        // A request may carry an id, which comes back in the answer so that the two can be
        // matched.
        r = game.Send({{"cmd", "step"}, {"frames", 1}, {"id", 7}});
        EXPECT_TRUE(r["ok"]);
        EXPECT_EQ(r["id"], 7);
        EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
        // Waits for the first game to end with exit code 0 before the second one starts on the
        // same folder.
        EXPECT_EQ(game.Close(), 0);
    }
    // The settings written through the console are on disk for the next run.
    {
        // A new process shares no memory with the first, so 1.5 can only come from the folder.
        GameProcess game(dir.string());
        json r = game.Send({{"cmd", "pref.get"}, {"key", "sens"}, {"kind", "float"}});
        EXPECT_FLOAT_EQ(r["value"].get<float>(), 1.5f);
        game.Send({{"cmd", "quit"}});
    }
    // Placed after the block, so the game object using the folder is already gone.
    fs::remove_all(dir);
}

// Sends requests at and just beyond the limits: buttons 0 to 2 and fingers 1 to 64 are taken,
// their neighbours refused.
TEST(AutomationConsole, InputRequestsOutsideTheirRangeAreRefusedWithAReason) {
    const fs::path dir = TempDir("console-input");
    {
        GameProcess game(dir.string());
        ASSERT_TRUE(game.running());
        // Takes the fields by value, so adding the command changes only its own copy.
        auto input = [](json fields) {
            fields["cmd"] = "input";
            return fields;
        };
        // These must pass: 2.0 is a whole number although written as a float, 64 is the highest
        // finger, and coordinates may be negative or fractional. Presses are followed by their
        // release, so nothing stays held for the later requests.
        const json taken[] = {
            input({{"what", "mouse"}, {"button", 0}, {"down", true}, {"position", {10, 10}}}),
            input({{"what", "mouse"}, {"button", 0}, {"down", false}, {"position", {10, 10}}}),
            input({{"what", "mouse"}, {"button", 2.0}, {"down", false}}),
            input({{"what", "move"}, {"position", {-5, 3.5}}}),
            input({{"what", "motion"}, {"delta", {4, -4}}}),
            input({{"what", "touch"}, {"finger", 64}, {"phase", "down"}, {"position", {20, 20}}}),
            input({{"what", "touch"}, {"finger", 64}, {"phase", "up"}, {"position", {20, 20}}}),
        };
        for (const json& request : taken) EXPECT_EQ(game.Send(request)["ok"], true) << request.dump();
        // Huge numbers used to wrap into a valid button or finger (2^32 + 1 pressed the right button).
        const json refused[] = {
            input({{"what", "mouse"}, {"button", 4294967297LL}, {"down", true}}),
            input({{"what", "mouse"}, {"button", 4294967296LL}, {"down", true}}),
            input({{"what", "mouse"}, {"button", -4294967295LL}, {"down", true}}),
            input({{"what", "mouse"}, {"button", 18446744073709551615ULL}, {"down", true}}),
            input({{"what", "mouse"}, {"button", 3}, {"down", true}}),
            input({{"what", "mouse"}, {"button", -1}, {"down", true}}),
            input({{"what", "mouse"}, {"button", 1.5}, {"down", true}}),
            input({{"what", "mouse"}, {"button", 1e20}, {"down", true}}),
            input({{"what", "mouse"}, {"button", "0"}, {"down", true}}),
            input({{"what", "mouse"}, {"button", 0}, {"position", {1e300, 0}}}),
            input({{"what", "mouse"}, {"button", 0}, {"position", {0}}}),
            input({{"what", "mouse"}, {"button", 0}, {"position", "middle"}}),
            input({{"what", "move"}, {"position", {0, "y"}}}),
            input({{"what", "motion"}, {"delta", {1e39, 0}}}),
            input({{"what", "touch"}, {"finger", 4294967297LL}, {"phase", "down"}}),
            input({{"what", "touch"}, {"finger", 0}, {"phase", "down"}}),
            input({{"what", "touch"}, {"finger", 65}, {"phase", "down"}}),
            input({{"what", "touch"}, {"finger", 1}, {"phase", "down"}, {"position", {0, -1e300}}}),
        };
        // Cut to 32 bits, 4294967297 would become 1, 4294967296 would become 0 and -4294967295
        // would become 1, all valid buttons, so the range has to be checked before narrowing. 1.5
        // is not whole, "0" is a string, and 1e39 and 1e300 are beyond the largest float, about
        // 3.4e38. A position needs two numbers, so {0} and {0, "y"} fail as well.
        for (const json& request : refused) {
            const json r = game.Send(request);
            // Compared with false itself, so an answer without an ok field does not pass for a
            // refusal.
            EXPECT_EQ(r["ok"], false) << request.dump() << " -> " << r.dump();
            EXPECT_TRUE(r.contains("error") && r["error"].is_string() && !r["error"].get<std::string>().empty())
                << request.dump() << " -> " << r.dump();
        }
        EXPECT_TRUE(game.Send({{"cmd", "step"}, {"frames", 2}})["ok"]) << "the console goes on";
        EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
        // Exit code 0 shows that the refused requests did not spoil the orderly end either.
        EXPECT_EQ(game.Close(), 0);
    }
    fs::remove_all(dir);
}

}  // namespace
