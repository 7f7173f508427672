/*
 * Checks which folder DefaultDataDir picks from the environment, how it cleans the names put into
 * the path, and what it returns when the folder cannot be made. Each test points the variables
 * into a TempDir through an EnvGuard, which puts the old values back at the end of its scope.
 */
#include "platform/prefs/DataDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/prefs/EnvGuard.h"
#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

using test::EnvGuard;

TEST(DefaultDataDir, FollowsOverrideThenXdgThenHomeAndCreatesTheFolder) {
    test::TempDir tmp;
    const std::string home = tmp.File("home"), xdg = tmp.File("xdg"), over = tmp.File("over/ride");
    struct Case {
        const char* name;
        std::optional<std::string> overrideDir, xdgHome;
        std::string expected;
    } const cases[] = {
        {"override wins", over, xdg, over},
        {"empty override is ignored", std::string(), xdg, xdg + "/Quarry Works/Rubble Sandbox"},
        {"xdg", std::nullopt, xdg, xdg + "/Quarry Works/Rubble Sandbox"},
        {"relative xdg is ignored", std::nullopt, std::string("rel/dir"),
         home + "/.local/share/Quarry Works/Rubble Sandbox"},
        {"home", std::nullopt, std::nullopt, home + "/.local/share/Quarry Works/Rubble Sandbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so one row's variables are undone before the next row sets its
        // own.
        EnvGuard env;
        env.Set("HOME", home);
        env.Set("RUBBLE_DATA_DIR", c.overrideDir);
        env.Set("XDG_DATA_HOME", c.xdgHome);
        EXPECT_EQ(DefaultDataDir("Quarry Works", "Rubble Sandbox"), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    EXPECT_FALSE(fs::exists(tmp.Path() / "rel"));
}

TEST(DefaultDataDir, NamesCannotLeaveTheDataFolder) {
    test::TempDir tmp;
    EnvGuard env;
    env.Set("RUBBLE_DATA_DIR", std::nullopt);
    env.Set("XDG_DATA_HOME", tmp.File("xdg"));
    // Slashes become underscores and a name of just ".." gets one in front, so each name stays a
    // single folder level.
    EXPECT_EQ(DefaultDataDir("..", "a/../../b"), tmp.File("xdg") + "/_../a_.._.._b");
}

TEST(DefaultDataDir, UncreatableFolderGivesAnEmptyPath) {
    test::TempDir tmp;
    test::WriteAll(tmp.File("file"), "x");
    EnvGuard env;
    // A regular file stands where the parent folder should be, so creating "sub" must fail.
    env.Set("RUBBLE_DATA_DIR", tmp.File("file") + "/sub");
    EXPECT_EQ(DefaultDataDir("o", "a"), "");
}

}  // namespace
}  // namespace eng
