// The settings pages in a real window under Xvfb: the game page shows its sliders with their values in
// the accent colour over the dimmed game, and the graphics page marks the quality level in use, which
// moves when another preset is pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kW = 1280, kH = 720;

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const fs::path& p) {
        int comp = 0;
        unsigned char* data = stbi_load(p.string().c_str(), &w, &h, &comp, 3);
        if (!data) return false;
        px.assign(data, data + static_cast<std::size_t>(w) * h * 3);
        stbi_image_free(data);
        return true;
    }
    /// Share of the pixels in a box (screen coordinates, y up from the bottom) that are the accent
    /// orange: strong red, middling green, little blue.
    double Accent(int x0, int y0, int x1, int y1) const {
        int n = 0, hits = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x, ++n) {
                const unsigned char* p = &px[(static_cast<std::size_t>(h - 1 - y) * w + x) * 3];
                if (p[0] > 200 && p[1] > 120 && p[1] < 190 && p[2] < 90) ++hits;
            }
        return n ? static_cast<double>(hits) / n : 0.0;
    }
};

TEST(SettingsScreenshot, PagesShowTheirValuesAndTheQualityInUse) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: run the tests under Xvfb (scripts/test does) to take the screenshots";
    const fs::path dir = fs::temp_directory_path() / ("rubble-settings-shot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameProcess game(dir.string(), {"--size", std::to_string(kW) + "x" + std::to_string(kH)}, true);
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "load"}, {"index", 2}})["ok"]);
    game.Send({{"cmd", "step"}, {"frames", 5}, {"dt", 1.0 / 30}});
    ASSERT_TRUE(game.Send({{"cmd", "call"}, {"object", "Pause Button"}, {"component", "Pausepress"}, {"op", "Paus"}})["ok"]);
    game.Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    auto shoot = [&](const char* name, Shot& s) {
        const fs::path p = dir / name;
        const json r = game.Send({{"cmd", "screenshot"}, {"path", p.string()}});
        if (!r["ok"]) return false;
        return s.Load(p);
    };
    // Where a named element's pivot is on the screen (overlay canvas: world position = pixels).
    auto where = [&](const char* name) {
        const json r = game.Send({{"cmd", "find"}, {"name", name}});
        std::array<int, 2> p{-1, -1};
        if (r["ok"] && r.value("count", 0) > 0) {
            p[0] = static_cast<int>(r["objects"][0]["position"][0].get<double>());
            p[1] = static_cast<int>(r["objects"][0]["position"][1].get<double>());
        }
        return p;
    };

    Shot page;
    if (!shoot("game-page.png", page)) GTEST_SKIP() << "the game could not render";
    ASSERT_EQ(page.w, kW);
    // The game speed's value readout ("0.30") is right-aligned at the end of its row (the row's pivot
    // is its top-left corner; the row is 372 wide and 48 high).
    const auto speed = where("Game speed Row");
    ASSERT_GE(speed[0], 0);
    EXPECT_GT(page.Accent(speed[0] + 314, speed[1] - 40, speed[0] + 372, speed[1] - 8), 0.03)
        << "the slider's value is drawn beside it";

    game.Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "GraphicSettings"}});
    game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    Shot high, low;
    ASSERT_TRUE(shoot("graphics-high.png", high));
    const auto lowAt = where("Low Quality"), highAt = where("High Quality");
    ASSERT_GE(lowAt[0], 0);
    ASSERT_GE(highAt[0], 0);
    auto button = [](const Shot& s, std::array<int, 2> at) { return s.Accent(at[0] + 6, at[1] - 18, at[0] + 100, at[1] + 18); };
    EXPECT_GT(button(high, highAt), 0.5) << "the preset in use (high at start) is marked";
    EXPECT_LT(button(high, lowAt), 0.05);
    game.Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Quality"}, {"arg", 0}});
    game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    ASSERT_TRUE(shoot("graphics-low.png", low));
    EXPECT_GT(button(low, lowAt), 0.5) << "the mark follows the preset pressed";
    EXPECT_LT(button(low, highAt), 0.05);
    game.Send({{"cmd", "quit"}});
    game.Close();
    if (const char* keep = std::getenv("RUBBLE_KEEP_SCREENSHOTS"))
        for (const char* n : {"game-page.png", "graphics-high.png", "graphics-low.png"})
            fs::copy_file(dir / n, fs::path(keep) / n, fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
}

}  // namespace
