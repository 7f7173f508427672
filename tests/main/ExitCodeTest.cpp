// The game's exit codes and messages: every way a run can fail ends with its own code and a line
// that says why (the README's table).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "RunGame.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, with an empty "data" folder inside for --data-dir, and
// removes it afterwards. The tests start the real executable through RunGame and look only at its
// exit code, its output and its log.
class ExitCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests apart when several run at the
        // same time.
        dir = fs::temp_directory_path() /
              ("rubble-exit-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(ExitCodeTest, VersionNamesTheCommitAndOpensTheLog) {
    const GameRun v = RunGame(RUBBLE_GAME_EXE, {"--version"});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    // regex_match has to cover the whole output, final newline included, so an extra line or word
    // fails. "rubble 1.2 (commit unknown)" and "rubble 1.2.3 (commit 0123456789ab-dirty)" both
    // fit.
    const std::regex line(R"(rubble \d+\.\d+(\.\d+)? \(commit ([0-9a-f]{12}(-dirty)?|unknown)\)\n)");
    EXPECT_TRUE(std::regex_match(v.out, line)) << v.out;

    // The same words are the first line of every run's log.
    const GameRun run = RunGame(RUBBLE_GAME_EXE, {"--headless", "--automation", "--data-dir", (dir / "data").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n'));
    const std::string version = v.out.substr(0, v.out.find('\n'));
    EXPECT_NE(first.find(version), std::string::npos) << first;
    // The version must be the tail of the log's first line: a prefix may stand before it, nothing
    // after it. With a line of 40 characters and the version found at 10, the version has to be 30
    // long.
    EXPECT_EQ(first.size() - first.find(version), version.size()) << first;
}

TEST_F(ExitCodeTest, EachFailureHasItsCodeAndReason) {
    const std::string data = (dir / "data").string();
    // The temporary stream is closed at the end of this statement, so the file is on disk before a
    // run is given it as a data directory.
    std::ofstream(dir / "a-file") << "not a folder\n";
    const std::string shot = (dir / "shot.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* reason;  // expected in the log
    };
    // The rows with a valid data directory fail, if at all, for the reason they name and not for
    // the folder. "a-file/d" cannot be created because its parent is a regular file, so it ends
    // with 7 just as "a-file" itself does.
    const std::vector<Case> cases = {
        {"console ends at end of input", {"--headless", "--automation", "--data-dir", data}, 0, ""},
        {"unknown option", {"--frobnicate"}, 2, "--frobnicate"},
        {"negative scene", {"--scene", "-1"}, 2, "--scene"},
        {"bad size", {"--size", "big", "--headless"}, 2, "--size"},
        {"headless screenshot refused", {"--headless", "--screenshot", shot, "--frames", "1"}, 2, "--screenshot"},
        {"benchmark screenshot refused", {"--bench", "--screenshot", shot}, 2, "--screenshot"},
        {"scene that does not exist", {"--headless", "--automation", "--data-dir", data, "--scene", "99"}, 4,
         "no scene with build index 99"},
        {"data dir is a file", {"--headless", "--automation", "--data-dir", (dir / "a-file").string()}, 7,
         "cannot use the data directory"},
        {"data dir below a file", {"--headless", "--automation", "--data-dir", (dir / "a-file" / "d").string()}, 7,
         "cannot use the data directory"},
        {"empty data dir", {"--headless", "--automation", "--data-dir", ""}, 2, "--data-dir"},
    };
    for (const Case& c : cases) {
        // The trace puts the row's name into a failure message, and the EXPECT checks let the
        // remaining rows run.
        SCOPED_TRACE(c.name);
        const GameRun r = RunGame(RUBBLE_GAME_EXE, c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // All rows share this path, so a picture written by one row would also fail the rows after
        // it.
        EXPECT_FALSE(fs::exists(shot));
    }
}

TEST_F(ExitCodeTest, MissingContentSaysWhereItLooked) {
    // A copy of the binary with no content next to it and none in the data directories.
    fs::create_directories(dir / "bin");
    // This folder exists but holds nothing, so the XDG lookup below cannot find content installed
    // on the machine.
    fs::create_directories(dir / "empty");
    fs::copy_file(RUBBLE_GAME_EXE, dir / "bin" / "rubble");
    const std::string empty = (dir / "empty").string();
    const GameRun r = RunGame((dir / "bin" / "rubble").string(),
                              {"--headless", "--automation", "--data-dir", (dir / "data").string()},
                              {"RUBBLE_ASSETS_DIR", "RUBBLE_GENERATED_DIR", "XDG_DATA_HOME=" + empty,
                               "XDG_DATA_DIRS=" + empty});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("content was not found"), std::string::npos) << r.err;
    // The message has to list the places searched: "share/rubble" beside the copy's "bin" folder,
    // and "rubble" under the XDG directory.
    EXPECT_NE(r.err.find((dir / "share" / "rubble").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(empty + "/rubble"), std::string::npos) << r.err;
}

TEST_F(ExitCodeTest, BenchmarkWithoutItsSceneCannotRun) {
    // Content whose scene 2 is the menu: no launcher, no charge to set off.
    fs::copy(fs::path(RUBBLE_SOURCE_DIR) / "assets", dir / "assets", fs::copy_options::recursive);
    // Indexes count from 0, so the third entry is scene 2. It exists and loads, which is why the
    // run ends with 6 and not with the 4 of a scene that is missing.
    std::ofstream(dir / "assets" / "buildlist.json", std::ios::trunc)
        << R"({"scenes": ["scenes/boot.json", "scenes/menu.json", "scenes/menu.json"]})";
    const GameRun r = RunGame(RUBBLE_GAME_EXE, {"--bench", "--data-dir", (dir / "data").string()},
                              {"RUBBLE_ASSETS_DIR=" + (dir / "assets").string()});
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_NE(r.err.find("bench: the game scene lacks"), std::string::npos) << r.err;
}

}  // namespace
