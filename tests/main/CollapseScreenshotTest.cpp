// The game in a real window under Xvfb, photographed mid-collapse: the tower, its debris and the smoke
// must show where the structure stands, and the sky and ground around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // Average colour of a box of pixels, y from the top.
    std::array<double, 3> Mean(int x0, int y0, int x1, int y1) const {
        std::array<double, 3> m{0, 0, 0};
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c) m[c] += px[(static_cast<std::size_t>(y) * w + x) * 3 + c];
        for (double& v : m) v /= std::max(n, 1);
        return m;
    }
};

TEST(CollapseScreenshot, TowerDebrisAndSmokeShowWhereTheStructureStands) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: run the tests under Xvfb (scripts/test does) to take the screenshot";
    const fs::path dir = fs::temp_directory_path() / ("rubble-shot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameProcess game(dir.string(), {"--seed", "3", "--size", "960x540"}, true);
    ASSERT_TRUE(game.running());
    // A player who has seen the first-run tutorial.
    ASSERT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "load"}, {"index", 2}})["ok"]);
    game.Send({{"cmd", "step"}, {"frames", 20}, {"dt", 1.0 / 30}});
    json r;
    const fs::path before = dir / "before.png";
    r = game.Send({{"cmd", "screenshot"}, {"path", before.string()}});
    if (!r["ok"]) GTEST_SKIP() << "the game could not render: " << r.dump();
    ASSERT_TRUE(game.Send({{"cmd", "call"}, {"single", "SLite.SL"}, {"op", "Place"}})["ok"]);
    game.Send({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}});
    ASSERT_TRUE(game.Send({{"cmd", "call"}, {"single", "SLite.SL"}, {"op", "Boom"}})["ok"]);
    game.Send({{"cmd", "step"}, {"frames", 60}, {"dt", 1.0 / 30}});
    const fs::path during = dir / "collapse.png";
    ASSERT_TRUE(game.Send({{"cmd", "screenshot"}, {"path", during.string()}})["ok"]);
    const int debris = game.Send({{"cmd", "count"}, {"tag", "Debries"}})["count"].get<int>();
    game.Send({{"cmd", "quit"}});
    game.Close();

    Image img;
    int comp = 0;
    unsigned char* data = stbi_load(during.string().c_str(), &img.w, &img.h, &comp, 3);
    ASSERT_NE(data, nullptr) << "the screenshot is a readable PNG";
    img.px.assign(data, data + static_cast<std::size_t>(img.w) * img.h * 3);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 960);
    EXPECT_GT(debris, 0) << "the charge broke blocks";
    // The sky at the top corners is blue, the ground at the bottom corners green.
    const auto sky = img.Mean(10, 10, 60, 40);
    EXPECT_GT(sky[2], sky[0]) << "sky blue at the top";
    const auto ground = img.Mean(10, img.h - 40, 60, img.h - 10);
    EXPECT_GT(ground[1], ground[2]) << "ground green at the bottom";
    // Where the structure stands (the middle of the view) there is neither sky nor grass: stone, debris,
    // smoke and fire are grey, brown or orange.
    const auto centre = img.Mean(img.w / 2 - 60, img.h / 2 - 40, img.w / 2 + 60, img.h / 2 + 40);
    EXPECT_LT(centre[1], std::max(centre[0], centre[2]) + 12) << "the middle is not grass";
    EXPECT_LT(centre[2], centre[0] + 12) << "the middle is not sky";
    // Keep the pictures for a person to look at when asked to.
    if (const char* keep = std::getenv("RUBBLE_KEEP_SCREENSHOTS")) {
        fs::copy_file(before, fs::path(keep) / "before.png", fs::copy_options::overwrite_existing);
        fs::copy_file(during, fs::path(keep) / "collapse.png", fs::copy_options::overwrite_existing);
    }
    fs::remove_all(dir);
}

}  // namespace
