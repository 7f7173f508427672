// Every screen of the game fits at the desktop and phone sizes: the play layout (with whatever
// panels the game scene carries), the first-run card, each page of the pause menu and its
// confirmations, the replay viewer, and the menu scene. Nothing leaves the screen or overlaps what
// it should not, and on an upright phone every control is at least 120 pixels tall (about 7 mm).
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Size {
    int w, h;
    float minTouch;
};

class LayoutFit : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rubble-layout-" + std::to_string(getpid()) + "-" +
                                           std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h));
        fs::remove_all(dir);
        fs::create_directories(dir);
        game = std::make_unique<GameProcess>(dir.string());
        ASSERT_TRUE(game->running());
    }
    void TearDown() override {
        if (game) {
            game->Send({{"cmd", "quit"}});
            EXPECT_EQ(game->Close(), 0);
        }
        fs::remove_all(dir);
    }
    json Send(const json& j) {
        json r = game->Send(j);
        EXPECT_TRUE(r["ok"]) << j.dump() << " -> " << r.dump();
        return r;
    }
    void Step(int n = 3) { Send({{"cmd", "step"}, {"frames", n}}); }
    /// The layout check of what is shown now.
    void Expect(const std::string& screen) {
        const Size s = GetParam();
        json r = Send({{"cmd", "layout"}, {"size", {s.w, s.h}}, {"minTouch", s.minTouch}});
        Step(2);
        r = Send({{"cmd", "layout"}, {"size", {s.w, s.h}}, {"minTouch", s.minTouch}});
        for (const auto& f : r["faults"]) ADD_FAILURE() << screen << ": " << f.get<std::string>();
    }
    /// The shown page scrolled down in steps shorter than its view, to the end and back to the top:
    /// every row of a long page is checked where the player sees it.
    void ScrollThrough(const std::string& page) {
        for (int offset = 200; offset <= 4000; offset += 200) {
            Send({{"cmd", "call"}, {"object", "Viewport"}, {"component", "ScrollRect"}, {"op", "ScrollTo"}, {"arg", offset}});
            Step(1);
            Expect(page + " scrolled by " + std::to_string(offset));
        }
        Send({{"cmd", "call"}, {"object", "Viewport"}, {"component", "ScrollRect"}, {"op", "ScrollTo"}, {"arg", 0}});
        Step(1);
    }
    void Menu(const char* op) {
        Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", op}});
        Step();
    }
    fs::path dir;
    std::unique_ptr<GameProcess> game;
};

TEST_P(LayoutFit, EveryScreenFits) {
    Send({{"cmd", "load"}, {"index", 2}});
    Step(5);
    Expect("first-run card");
    Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}});
    Send({{"cmd", "load"}, {"index", 2}});
    Step(5);
    Expect("play");
    Send({{"cmd", "call"}, {"object", "Pause Button"}, {"component", "Pausepress"}, {"op", "Paus"}});
    Step();
    Expect("pause menu, game page");
    ScrollThrough("pause menu, game page");
    Menu("GraphicSettings");
    Expect("pause menu, graphics page");
    ScrollThrough("pause menu, graphics page");
    Menu("Help");
    Expect("pause menu, help page");
    Menu("confmenu");
    Expect("menu confirmation");
    Menu("cancle");
    Menu("confdesk");
    Expect("quit confirmation");
    Menu("cancle");
    Menu("Replay");
    Step(3);
    Expect("replay viewer");
    Send({{"cmd", "call"}, {"single", "ReplayViewer.V"}, {"op", "Leave"}});
    Step(3);
    Send({{"cmd", "load"}, {"index", 1}});
    Step(5);
    Expect("menu scene");
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutFit,
                         ::testing::Values(Size{1280, 720, 0}, Size{800, 480, 0}, Size{2400, 1080, 0},
                                           Size{1080, 2400, 120}, Size{1920, 1080, 0}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
