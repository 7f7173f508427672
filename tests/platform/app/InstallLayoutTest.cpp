/*
 * Checks how InstallLayout::Find settles on an assets folder and a generated folder. The fixture
 * builds a scratch tree and points the environment at it, and the tests then vary the executable's
 * folder, the paths file or the variables. Without overrides the order is the paths file, the
 * share folder beside the binary's folder, XDG_DATA_HOME, then XDG_DATA_DIRS, and a candidate
 * counts only when both of its folders exist.
 */
#include "platform/app/InstallLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/EnvGuard.h"
#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;
using eng::InstallLayout;

namespace {

// A scratch tree with a few candidate content roots:
//   prefix/bin                     the executable's folder
//   prefix/share/game/{assets,generated}
//   home/game/{assets,generated}   an XDG_DATA_HOME install
//   sys1/game/assets only          incomplete, must be skipped
//   sys2/game/{assets,generated}
//   build/{assets,gen}             what a build tree's paths file names
class InstallLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"prefix/bin", "prefix/share/game/assets", "prefix/share/game/generated",
                              "home/game/assets", "home/game/generated", "sys1/game/assets", "sys2/game/assets",
                              "sys2/game/generated", "build/assets", "build/gen", "lonely/bin", "env/a", "env/g"})
            fs::create_directories(Dir(d));
        // Clears values inherited from the shell that runs the tests, which would otherwise
        // override the scratch tree.
        env.Set("GAME_ASSETS_DIR", std::nullopt);
        env.Set("GAME_GENERATED_DIR", std::nullopt);
        // Both XDG variables point into the scratch tree, so a real install on the machine cannot
        // be found by accident.
        env.Set("XDG_DATA_HOME", Dir("home"));
        env.Set("XDG_DATA_DIRS", Dir("sys1") + ":relative/dir:" + Dir("sys2"));
    }

    // Results are compared as text, so expected paths are normalised to hold no "." or ".." parts.
    std::string Dir(const std::string& rel) const { return (tmp.Path() / rel).lexically_normal().string(); }

    eng::test::TempDir tmp;
    eng::test::EnvGuard env;
};

TEST_F(InstallLayoutTest, PicksTheFirstCompleteCandidateInOrder) {
    struct Case {
        const char* name;
        std::string exeDir;
        std::string pathsFile;  // written next to the executable when not empty
        std::string assets, generated;
    };
    // Relative entries in a paths file resolve against the executable's folder: prefix/bin plus
    // ../../build/gen gives build/gen, and Find returns it already normalised. The cases that
    // expect the home folders also show XDG_DATA_HOME being preferred to the complete sys2
    // install.
    const std::vector<Case> cases = {
        {"installed prefix, relative to the binary", Dir("prefix/bin"), "", Dir("prefix/share/game/assets"),
         Dir("prefix/share/game/generated")},
        {"build tree's paths file wins over the prefix", Dir("prefix/bin"),
         "assets=" + Dir("build/assets") + "\ngenerated=../../build/gen\n", Dir("build/assets"), Dir("build/gen")},
        {"paths file naming missing folders falls through", Dir("prefix/bin"),
         "assets=/nonexistent/a\ngenerated=/nonexistent/g\n", Dir("prefix/share/game/assets"),
         Dir("prefix/share/game/generated")},
        {"a copied binary without a tree uses XDG_DATA_HOME", Dir("lonely/bin"), "", Dir("home/game/assets"),
         Dir("home/game/generated")},
        {"unknown executable folder uses XDG too", "", "", Dir("home/game/assets"), Dir("home/game/generated")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = fs::path(c.exeDir) / "game-content.paths";
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before Find reads it.
        if (!c.pathsFile.empty()) std::ofstream(file) << c.pathsFile;
        const auto found = InstallLayout::Find("game", c.exeDir);
        // Removed before the assertions because several cases share prefix/bin, and a leftover
        // file would decide the next one. Removing a file that was never written is not an error.
        fs::remove(file);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->assets, c.assets);
        EXPECT_EQ(found->generated, c.generated);
    }
}

TEST_F(InstallLayoutTest, DataDirsSkipIncompleteAndRelativeEntries) {
    // This folder is never created, so the search has to move on to XDG_DATA_DIRS.
    env.Set("XDG_DATA_HOME", Dir("nowhere"));
    const auto found = InstallLayout::Find("game", Dir("lonely/bin"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->assets, Dir("sys2/game/assets"));  // sys1 lacks generated/, "relative/dir" is ignored
    EXPECT_EQ(found->foundBy, Dir("sys2/game"));
}

TEST_F(InstallLayoutTest, EnvironmentOverridesEachFolder) {
    // Only one folder is overridden; the other still comes from the normal search, so the two may
    // belong to different roots.
    env.Set("GAME_ASSETS_DIR", Dir("env/a"));
    auto found = InstallLayout::Find("game", Dir("prefix/bin"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->assets, Dir("env/a"));
    EXPECT_EQ(found->generated, Dir("prefix/share/game/generated"));

    env.Set("GAME_GENERATED_DIR", Dir("env/g"));
    found = InstallLayout::Find("game", Dir("prefix/bin"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->assets, Dir("env/a"));
    EXPECT_EQ(found->generated, Dir("env/g"));
    EXPECT_EQ(found->foundBy, "environment");

    // An explicit choice that does not exist is an error, not a reason to run other content.
    env.Set("GAME_GENERATED_DIR", Dir("env/missing"));
    // GAME_ASSETS_DIR is still valid here, so one bad override is enough to fail the whole lookup,
    // although prefix/share/game is complete.
    EXPECT_FALSE(InstallLayout::Find("game", Dir("prefix/bin")).has_value());
}

TEST_F(InstallLayoutTest, NothingFoundListsEverySearchedPlace) {
    env.Set("XDG_DATA_HOME", Dir("nowhere"));
    env.Set("XDG_DATA_DIRS", Dir("sys1"));
    std::vector<std::string> searched;
    EXPECT_FALSE(InstallLayout::Find("game", Dir("lonely/bin"), &searched).has_value());
    // The first entry is derived from the binary's folder: lonely/bin leads to lonely/share/game.
    // sys1/game is listed although its assets folder exists, because places that were tried and
    // found incomplete are reported too.
    const std::vector<std::string> expected = {Dir("lonely/share/game"), Dir("nowhere/game"), Dir("sys1/game")};
    EXPECT_EQ(searched, expected);
}

TEST(InstallLayout, ExecutableDirIsThisTestsFolder) {
    const std::string dir = InstallLayout::ExecutableDir();
    ASSERT_FALSE(dir.empty());
    // Looks for the test binary by name, so renaming that executable means changing this string.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "rubble_app_tests"));
}

}  // namespace
