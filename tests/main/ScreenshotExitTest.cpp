// --screenshot ends with 0 only when the picture was written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunGame.h"

namespace fs = std::filesystem;

TEST(ScreenshotExit, WrittenOrAFailureCode) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: run the tests under Xvfb (scripts/test does) to take the screenshot";
    const fs::path dir = fs::temp_directory_path() / ("rubble-shot-exit-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string data = (dir / "data").string();

    const fs::path good = dir / "shot.png";
    GameRun r = RunGame(RUBBLE_GAME_EXE, {"--data-dir", data, "--size", "320x240", "--frames", "2", "--screenshot",
                                          good.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(good) && fs::file_size(good) > 0);

    // A path below a file (missing folders are created, and as root no permission stops a write):
    // nothing written, code 5 and the reason in the log.
    std::ofstream(dir / "a-file") << "not a folder\n";
    const fs::path bad = dir / "a-file" / "shot.png";
    r = RunGame(RUBBLE_GAME_EXE, {"--data-dir", data, "--size", "320x240", "--frames", "2", "--screenshot",
                                  bad.string()});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("was not written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(bad));
    fs::remove_all(dir);
}
