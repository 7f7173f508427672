// The weapon browser in a real window under Xvfb: the pack page and the custom page are drawn where the
// layout puts them (the active tab, a slot, the equip control, the fire-mode toggle) over an opaque panel.
#include <gtest/gtest.h>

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

// A decoded picture: three bytes per pixel, rows from the top without padding, so `px` holds w * h
// * 3 bytes after a successful Load.
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const fs::path& p) {
        int comp = 0;
        // The final 3 makes stb_image deliver RGB whatever the file contains; `comp` receives the
        // file's own channel count and is not used.
        unsigned char* data = stbi_load(p.string().c_str(), &w, &h, &comp, 3);
        if (!data) return false;
        // The cast comes first so that the whole product is computed in size_t rather than int.
        px.assign(data, data + static_cast<std::size_t>(w) * h * 3);
        stbi_image_free(data);
        return true;
    }
    /// Colour at x, y from the top left.
    std::array<int, 3> At(int x, int y) const {
        // At width 1280, the point (8, 400) starts at byte (400 * 1280 + 8) * 3 = 1536024. There
        // is no range check, so the point must lie inside the picture.
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
        return {px[i], px[i + 1], px[i + 2]};
    }
};

/// True when `c` is within 18 of `want` in every channel.
bool Near(const std::array<int, 3>& c, const std::array<int, 3>& want) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(c[i] - want[i]) > 18) return false;
    return true;
}
// The measured colour goes into the failure messages because the pictures are deleted at the end
// of the test.
std::string Str(const std::array<int, 3>& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST(BrowserScreenshot, PackPageAndCustomPageShowWhereTheLayoutPutsThem) {
    // An empty DISPLAY counts as unset; the null test has to come first, since the second test
    // reads the string.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: run the tests under Xvfb (scripts/test does) to take the screenshots";
    // The process id keeps simultaneous runs apart, and remove_all clears what an earlier process
    // with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("rubble-browser-shot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameProcess game(dir.string(), {"--size", "1280x720"}, true);
    ASSERT_TRUE(game.running());
    game.Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
    ASSERT_TRUE(game.Send({{"cmd", "load"}, {"index", 2}})["ok"]);
    // Frames are requested explicitly with a fixed time step, so the scene is advanced by a set
    // amount rather than by waiting.
    game.Send({{"cmd", "step"}, {"frames", 5}, {"dt", 1.0 / 30}});
    game.Send({{"cmd", "call"}, {"single", "Weaponer.W"}, {"op", "Changer"}});
    game.Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}});
    const fs::path pack = dir / "pack.png", custom = dir / "custom.png";
    json r = game.Send({{"cmd", "screenshot"}, {"path", pack.string()}});
    // A refused first screenshot means that this machine cannot render, so the test is skipped.
    // Once one has worked, a refusal of the second is a failure.
    if (!r["ok"]) GTEST_SKIP() << "the game could not render: " << r.dump();
    game.Send({{"cmd", "call"}, {"single", "Weaponer.W"}, {"op", "SetPack"}, {"arg", 1}});
    game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
    ASSERT_TRUE(game.Send({{"cmd", "screenshot"}, {"path", custom.string()}})["ok"]);
    game.Send({{"cmd", "quit"}});
    game.Close();

    Shot a, b;
    ASSERT_TRUE(a.Load(pack));
    ASSERT_TRUE(b.Load(custom));
    // The sample points below are pixel positions for the 1280x720 window.
    ASSERT_EQ(a.w, 1280);
    // With the tolerance of 18, panel and slot differ in every channel (23, 26, 31), but slate and
    // slot only in blue: 15 and 18 pass, 20 does not.
    const std::array<int, 3> panel{13, 15, 20}, orange{242, 158, 46}, slate{51, 59, 71}, slot{36, 41, 51},
        green{56, 140, 77}, blue{25, 89, 153};
    EXPECT_TRUE(Near(a.At(8, 400), panel)) << "the panel hides the game: " << Str(a.At(8, 400));
    EXPECT_TRUE(Near(a.At(140, 110), orange)) << "the Charges tab is the active one: " << Str(a.At(140, 110));
    EXPECT_TRUE(Near(a.At(640, 110), slate)) << "the Shots tab is not: " << Str(a.At(640, 110));
    EXPECT_TRUE(Near(a.At(640, 300), slot)) << "a weapon slot in the middle: " << Str(a.At(640, 300));
    EXPECT_TRUE(Near(a.At(23, 280), {77, 209, 107})) << "the marker's frame round slot 0: " << Str(a.At(23, 280));
    EXPECT_TRUE(Near(b.At(390, 110), orange)) << "the Custom tab is active: " << Str(b.At(390, 110));
    EXPECT_TRUE(Near(b.At(520, 521), green)) << "the equip control: " << Str(b.At(520, 521));
    EXPECT_TRUE(Near(b.At(360, 429), blue)) << "the fire-mode toggle reads placed: " << Str(b.At(360, 429));
    EXPECT_TRUE(Near(b.At(640, 650), panel)) << "nothing below the page: " << Str(b.At(640, 650));
    // Reached even when colour checks fail; a failed ASSERT above returns earlier and leaves the
    // directory in place.
    fs::remove_all(dir);
}

}  // namespace
