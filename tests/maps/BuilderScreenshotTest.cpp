// The builder in a real window under Xvfb, photographed with a build in progress: the brick fort of a
// stored slot stands in front of the viewpoint, the panel shows the slot counter, the box counter and
// the material, and its buttons sit at the bottom.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "main/GameProcess.h"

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

// A small fort in front of the preview pose: brick walls with a gate and a concrete top row, stone and
// glass side walls, metal corner towers and a timber floor line.
void Fort(std::string& pos, std::string& mat) {
    auto add = [&](int x, int y, int z, int m) {
        pos += std::to_string(x) + "/" + std::to_string(y) + "/" + std::to_string(z) + "/";
        mat += std::to_string(m) + "/";
    };
    for (int x = -6; x < 14; x += 2)
        for (int z : {0, 10})
            for (int y : {1, 3, 5}) {
                if (z == 0 && (x == 2 || x == 4) && y < 5) continue;
                add(x, y, z, y < 5 ? 1 : 2);
            }
    for (int z = 2; z < 10; z += 2)
        for (int x : {-6, 12})
            for (int y : {1, 3, 5}) add(x, y, z, y != 3 ? 0 : 5);
    for (int x : {-6, 12})
        for (int z : {0, 10})
            for (int y : {7, 9}) add(x, y, z, 3);
    for (int x = -4; x < 12; x += 2) add(x, 1, 4, 4);
}

TEST(BuilderScreenshot, ABuildInProgressWithThePanel) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: run the tests under Xvfb (scripts/test does) to take the screenshot";
    const fs::path dir = fs::temp_directory_path() / ("rubble-builder-shot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameProcess game(dir.string(), {"--seed", "3", "--size", "960x540"}, true);
    ASSERT_TRUE(game.running());
    std::string pos, mat;
    Fort(pos, mat);
    auto ok = [&](const json& req) {
        json r = game.Send(req);
        EXPECT_TRUE(r.value("ok", false)) << req.dump() << " -> " << r.dump();
        return r;
    };
    ok({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
    ok({{"cmd", "pref.set"}, {"key", "Map0"}, {"kind", "string"}, {"value", pos}});
    ok({{"cmd", "pref.set"}, {"key", "Mat0"}, {"kind", "string"}, {"value", mat}});
    ok({{"cmd", "load"}, {"index", 2}});
    ok({{"cmd", "step"}, {"frames", 20}, {"dt", 1.0 / 30}});
    auto call = [&](const std::string& op, const json& arg = nullptr) {
        json req = {{"cmd", "call"}, {"object", "Player"}, {"component", "Builder"}, {"op", op}};
        if (!arg.is_null()) req["arg"] = arg;
        return ok(req);
    };
    call("BuildStart");
    ok({{"cmd", "step"}, {"frames", 5}, {"dt", 1.0 / 30}});
    for (int i = 0; i < 3; ++i) call("MaterialChange", true);
    call("SpawnBox");
    call("SpawnBox");
    ok({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    const fs::path shot = dir / "builder.png";
    const json r = game.Send({{"cmd", "screenshot"}, {"path", shot.string()}});
    if (!r.value("ok", false)) GTEST_SKIP() << "the game could not render: " << r.dump();
    const int boxes = ok({{"cmd", "count"}, {"tag", "Wall"}})["count"].get<int>();
    game.Send({{"cmd", "quit"}});
    game.Close();
    EXPECT_EQ(boxes, 98) << "96 stored boxes and two placed against the face in view";

    Image img;
    int comp = 0;
    unsigned char* data = stbi_load(shot.string().c_str(), &img.w, &img.h, &comp, 3);
    ASSERT_NE(data, nullptr) << "the screenshot is a readable PNG";
    img.px.assign(data, data + static_cast<std::size_t>(img.w) * img.h * 3);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 960);
    ASSERT_EQ(img.h, 540);
    // The brick wall of the fort right of the gate: red, not sky or grass.
    const auto wall = img.Mean(530, 330, 640, 390);
    EXPECT_GT(wall[0], wall[1] + 25) << "brick red in front";
    EXPECT_GT(wall[0], wall[2] + 25);
    // The slot counter's panel at the top centre is dark over the sky.
    const auto slot = img.Mean(405, 68, 440, 100);
    EXPECT_LT(slot[0] + slot[1] + slot[2], 3 * 110.0) << "the slot panel";
    const auto sky = img.Mean(300, 68, 330, 100);
    EXPECT_GT(sky[2], slot[2] + 40) << "sky beside it";
    // The Save button at the bottom is blue, the Play button green.
    const auto save = img.Mean(285, 480, 310, 492);
    EXPECT_GT(save[2], save[0] + 40) << "Save";
    const auto play = img.Mean(563, 480, 590, 492);
    EXPECT_GT(play[1], play[0] + 40) << "Play";
    if (const char* keep = std::getenv("RUBBLE_KEEP_SCREENSHOTS"))
        fs::copy_file(shot, fs::path(keep) / "builder.png", fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
}

}  // namespace
