// Photo mode in a real window under Xvfb: refused while the game runs, entered while paused, the free
// camera flies, a capture writes a PNG of the window's size into the pictures folder, and leaving
// gives back the camera pose, the paused speed and every hidden canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <stb/stb_image.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct PhotoSession {
    GameProcess& game;
    json Send(const json& j) { return game.Send(j); }
    void Step(int frames = 1) { Send({{"cmd", "step"}, {"frames", frames}, {"dt", 1.0 / 30}}); }
    void Press(const char* key, int holdFrames = 1) {
        Send({{"cmd", "input"}, {"what", "key"}, {"key", key}, {"down", true}});
        Step(holdFrames);
        Send({{"cmd", "input"}, {"what", "key"}, {"key", key}, {"down", false}});
        Step();
    }
    json Photo(const char* field) {
        return Send({{"cmd", "get"}, {"object", "Player"}, {"component", "PhotoMode"}, {"field", field}})["value"];
    }
    json Player() { return Send({{"cmd", "find"}, {"name", "Player"}})["objects"][0]; }
    double TimeScale() { return Send({{"cmd", "time"}})["timeScale"].get<double>(); }
};

// Near-white pixels (the panel's text) in the top `rows` rows of a PNG.
int WhiteInTopRows(const std::string& path, int rows) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!px) return -1;
    int white = 0;
    for (int y = 0; y < std::min(rows, h); ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (static_cast<std::size_t>(y) * w + x) * 3;
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white;
        }
    stbi_image_free(px);
    return white;
}

double Distance(const json& a, const json& b) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i].get<double>() - b[i].get<double>()));
    return d;
}

TEST(PhotoMode, EntersOnlyFrozenCapturesAtWindowSizeAndRestoresExactly) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: run the tests under Xvfb (scripts/test does)";
    const fs::path dir = fs::temp_directory_path() / ("rubble-photo-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "pictures");
    setenv("XDG_PICTURES_DIR", (dir / "pictures").c_str(), 1);
    GameProcess game(dir.string(), {"--seed", "3", "--size", "960x540"}, true);
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_TRUE(game.running());
    PhotoSession s{game};
    ASSERT_TRUE(s.Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}})["ok"]);
    ASSERT_TRUE(s.Send({{"cmd", "load"}, {"index", 2}})["ok"]);
    s.Step(20);
    const fs::path before = dir / "before.png";
    if (!s.Send({{"cmd", "screenshot"}, {"path", before.string()}})["ok"]) GTEST_SKIP() << "the game could not render";

    // While the game runs the key does nothing.
    s.Press("p");
    EXPECT_FALSE(s.Photo("active").get<bool>()) << "photo mode needs a frozen game";

    // Paused from the menu: the key enters.
    s.Press("escape");
    ASSERT_EQ(s.TimeScale(), 0.0);
    const json gams = s.Send({{"cmd", "get"}, {"single", "PauseMenu.PM"}, {"field", "gams"}})["value"];
    const json pose = s.Player();
    s.Press("p");
    ASSERT_TRUE(s.Photo("active").get<bool>());
    EXPECT_GT(s.Photo("hiddenCanvases").get<int>(), 0) << "the interface is hidden";

    // The free camera flies (W held for half a second of frames) and turns (mouse
    // motion). W is pressed again before each frame: the tests share one X display, and a window
    // of another test taking the focus releases every key of this one.
    for (int i = 0; i < 15; ++i) {
        s.Send({{"cmd", "input"}, {"what", "key"}, {"key", "w"}, {"down", true}});
        s.Step();
    }
    s.Send({{"cmd", "input"}, {"what", "key"}, {"key", "w"}, {"down", false}});
    s.Send({{"cmd", "input"}, {"what", "motion"}, {"delta", {200, 50}}});
    s.Step();
    const json flown = s.Player();
    EXPECT_GT(Distance(flown["position"], pose["position"]), 2.0) << "the camera moved";
    EXPECT_GT(Distance(flown["rotation"], pose["rotation"]), 5.0) << "the camera turned";
    EXPECT_EQ(s.TimeScale(), 0.0) << "flying keeps the game frozen";

    // Field of view and exposure change.
    s.Press("-", 10);
    EXPECT_GT(s.Photo("fov").get<double>(), 62.0);
    s.Press("]", 10);
    EXPECT_GT(s.Photo("exposure").get<double>(), 1.1);

    // A capture goes into the pictures folder at the window's size.
    s.Press("c");
    s.Step();
    const std::string path = s.Photo("lastCapture").get<std::string>();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), dir / "pictures");
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &n)) << path;
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    const fs::path inside = dir / "photo.png";
    s.Send({{"cmd", "screenshot"}, {"path", inside.string()}});
    EXPECT_GT(WhiteInTopRows(inside.string(), 40), 50) << "the panel's hints show on the screen";
    EXPECT_EQ(WhiteInTopRows(path, 40), 0) << "but not in the captured picture";

    // Leaving gives everything back.
    s.Press("p");
    EXPECT_FALSE(s.Photo("active").get<bool>());
    EXPECT_EQ(s.Photo("hiddenCanvases").get<int>(), 0);
    const json back = s.Player();
    EXPECT_LT(Distance(back["position"], pose["position"]), 1e-4);
    EXPECT_LT(Distance(back["rotation"], pose["rotation"]), 1e-3);
    EXPECT_EQ(s.TimeScale(), 0.0) << "still paused";
    EXPECT_EQ(s.Send({{"cmd", "get"}, {"single", "PauseMenu.PM"}, {"field", "gams"}})["value"], gams);
    EXPECT_EQ(s.Send({{"cmd", "find"}, {"name", "Pause Menu"}})["count"], 1) << "the pause menu is still open";
    // The menu still works: Escape resumes at the kept speed.
    s.Press("escape");
    EXPECT_GT(s.TimeScale(), 0.0);
    s.Send({{"cmd", "quit"}});
    game.Close();
    if (!std::getenv("RUBBLE_KEEP_SHOTS")) fs::remove_all(dir);
}

}  // namespace
