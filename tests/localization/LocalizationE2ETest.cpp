// The real menu and game scenes through the game executable: the language follows the system at a
// first start and the stored choice later, every visible text has a translation, nothing overflows its
// rectangle in any language on any screen at the desktop and phone sizes, the pause menu's language
// buttons switch it, and the authoring requests write the translation memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kMenuScene = 1;
constexpr int kGameScene = 2;

// The process id keeps test processes running at the same time apart, and anything left under the
// same name is removed first. The directory holds the stored preferences, so starting empty means
// a first start. Callers delete it themselves.
fs::path FreshDir(const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() / ("rubble-e2e-l10n-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// LC_ALL overrides the other locale variables, but LANGUAGE can take precedence over it for
// messages, so it is removed. Call this before creating the GameProcess that should see it. The
// change stays in the test process, which is why each test sets its own locale.
void SetLocale(const char* locale) {
    unsetenv("LANGUAGE");
    unsetenv("LC_MESSAGES");
    setenv("LC_ALL", locale, 1);
}

// The preference is set before the load so that the scene finds it when it starts; the six frames
// then give it 0.2 seconds to come up. A failed assertion returns from this helper, not from the
// test that called it.
void Load(GameProcess& game, int scene) {
    ASSERT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "load"}, {"index", scene}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 6}, {"dt", 1.0 / 30}})["ok"]);
}

std::string Shown(GameProcess& game, const char* object, std::size_t i = 0) {
    const json r = game.Send({{"cmd", "lang.shown"}, {"object", object}});
    return r.contains("texts") && r["texts"].size() > i ? r["texts"][i].get<std::string>() : std::string("<none>");
}

// For names that several objects share, such as "Title" or "Label": one exact match among their
// texts is enough, whatever the order.
bool AnyShows(GameProcess& game, const char* object, const std::string& text) {
    const json r = game.Send({{"cmd", "lang.shown"}, {"object", object}});
    for (const auto& t : r.value("texts", json::array()))
        if (t == text) return true;
    return false;
}

// Two distinct failures stay visible: -1 means that no language has been stored, -2 that the
// answer carried no value.
int StoredLanguage(GameProcess& game) {
    const json r = game.Send({{"cmd", "pref.get"}, {"key", "LangNum"}, {"kind", "int"}, {"default", -1}});
    return r.value("value", -2);
}

// Each block owns one run of the game. The first process is closed before the second starts on the
// same directory, so the second finds what the first one stored.
TEST(LocalizationE2E, FirstStartFollowsTheSystemLaterStartsTheChoice) {
    const fs::path dir = FreshDir("start");
    {
        SetLocale("de_AT.UTF-8");
        GameProcess game(dir.string());
        Load(game, kMenuScene);
        EXPECT_EQ(StoredLanguage(game), 2);
        EXPECT_EQ(Shown(game, "Play Label"), "Spielen");
        EXPECT_EQ(Shown(game, "Quit Label"), "Beenden");
        EXPECT_EQ(game.Close(), 0);
    }
    {
        // System and stored choice now disagree, English against German, so the result shows which
        // of them wins.
        SetLocale("en_US.UTF-8");
        GameProcess game(dir.string());
        Load(game, kMenuScene);
        EXPECT_EQ(StoredLanguage(game), 2) << "the system language is not consulted again";
        EXPECT_EQ(Shown(game, "Play Label"), "Spielen");
        // The menu's language buttons.
        ASSERT_TRUE(game.Send({{"cmd", "call"}, {"object", "Language 1 Button"}, {"component", "Button"}, {"op", "Press"}})["ok"]);
        // No frame is stepped between the press and this reading, so the label has to change
        // within the press itself.
        EXPECT_EQ(Shown(game, "Play Label"), "Играть");
        EXPECT_EQ(StoredLanguage(game), 1);
        EXPECT_EQ(game.Close(), 0);
    }
    fs::remove_all(dir);
}

// The pause menu's language buttons (the last section of its Game page) switch every text at once,
// mark the chosen language and store it; the next start of the scene keeps it.
TEST(LocalizationE2E, ThePauseMenuLanguageButtonsSwitchEveryText) {
    // A locale that names no language leads to English, number 0, which the checks below take as
    // the starting point.
    SetLocale("C");
    const fs::path dir = FreshDir("pause");
    GameProcess game(dir.string());
    Load(game, kGameScene);
    EXPECT_EQ(StoredLanguage(game), 0);
    ASSERT_TRUE(game.Send({{"cmd", "call"}, {"object", "Pause Button"}, {"component", "Pausepress"}, {"op", "Paus"}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}})["ok"]);
    // Reads the colour of a language button's image, which is how the choice is marked. An answer
    // without a value gives a null.
    const auto markOf = [&game](int index) {
        const json r = game.Send({{"cmd", "get"}, {"object", "Language " + std::to_string(index) + " Button"},
                                  {"component", "Image"}, {"field", "color"}});
        return r.value("value", json());
    };
    // Both colours are recorded before anything is pressed and serve as references, so the test
    // does not depend on the actual shades.
    const json idle = markOf(1), marked = markOf(0);  // English, from the system, is marked
    EXPECT_NE(idle, marked);
    // The order matters: the game starts in language 0 and each row differs from the one before
    // it, so each press must change something. The last row is German, which the reload at the end
    // expects to find.
    const struct {
        int index;
        const char* paused;
        const char* keys;
        const char* resume;
    } cases[] = {{6, "ポーズ中", "キーボードとマウス", "続ける"},
                 {7, "已暂停", "键盘和鼠标", "继续"},
                 {1, "Пауза", "Клавиатура и мышь", "Продолжить"},
                 {0, "Paused", "Keyboard and mouse", "Continue"},
                 {2, "Pause", "Tastatur und Maus", "Weiter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The previous pass ended on the help page, so the page with the language buttons has to
        // be opened again.
        ASSERT_TRUE(game.Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "GameSettings"}})["ok"]);
        ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}})["ok"]);
        const json r = game.Send({{"cmd", "call"}, {"object", "Language " + std::to_string(c.index) + " Button"},
                                  {"component", "Button"}, {"op", "Press"}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(StoredLanguage(game), c.index);
        EXPECT_EQ(markOf(c.index), marked) << "the chosen language is marked";
        // One other button is sampled: number 0, or number 1 when 0 is the chosen one.
        EXPECT_EQ(markOf(c.index == 0 ? 1 : 0), idle) << "only the chosen one";
        EXPECT_TRUE(AnyShows(game, "Title", c.paused));
        EXPECT_TRUE(AnyShows(game, "Label", c.resume));
        ASSERT_TRUE(game.Send({{"cmd", "call"}, {"single", "PauseMenu.PM"}, {"op", "Help"}})["ok"]);
        ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}})["ok"]);
        // The text goes on after its heading, so just the beginning is compared. Both lengths are
        // in bytes, which keeps the cut right for UTF-8.
        EXPECT_EQ(Shown(game, "Keys").substr(0, std::string(c.keys).size()), c.keys);
    }
    Load(game, kGameScene);
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 20}, {"dt", 1.0 / 30}})["ok"]);  // past the first application
    EXPECT_EQ(StoredLanguage(game), 2);
    EXPECT_EQ(Shown(game, "Charges Caption"), "Ladungen") << "the choice holds at the next start";
    EXPECT_EQ(game.Close(), 0);
    fs::remove_all(dir);
}

// Every text of both scenes has all eight languages, and none overflows at 1280x720 (the headless
// screen) or lacks a glyph, in any language.
TEST(LocalizationE2E, EveryTextIsTranslatedAndFitsInEveryLanguage) {
    SetLocale("C");
    const fs::path dir = FreshDir("fit");
    GameProcess game(dir.string());
    // Both scenes are examined in the same process, so the second load also follows a scene that
    // has already run.
    for (int scene : {kMenuScene, kGameScene}) {
        SCOPED_TRACE(scene);
        Load(game, scene);
        json r = game.Send({{"cmd", "lang.missing"}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(r["count"], 0) << r["missing"].dump(1);
        r = game.Send({{"cmd", "lang.overflow"}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(r["count"], 0) << r["overflows"].dump(1);
    }
    EXPECT_EQ(game.Close(), 0);
    fs::remove_all(dir);
}

// Every screen the player can reach, at the desktop and phone sizes, in every language: no line wider
// than its box, no lines cut off, no word broken across lines, no letter past a box's side, no
// missing glyph. Only what is shown is checked, since hidden pages keep the placement they had when
// last shown.
struct Screen {
    int w, h;
};

// Each size gets its own process and directory, so a preference or page left behind by one size
// cannot affect another.
class FitOnEveryScreen : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        SetLocale("C");
        dir = FreshDir("screens-" + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h));
        game = std::make_unique<GameProcess>(dir.string());
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(game->running());
    }
    void TearDown() override {
        // The pointer is null if SetUp did not get as far as creating the process.
        if (game) {
            EXPECT_EQ(game->Close(), 0);
        }
        fs::remove_all(dir);
    }
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. A
    // refused request is reported with its answer and the walk through the screens goes on.
    json Send(const json& j) {
        json r = game->Send(j);
        EXPECT_TRUE(r["ok"]) << j.dump() << " -> " << r.dump();
        return r;
    }
    void Step(int n = 3) { Send({{"cmd", "step"}, {"frames", n}, {"dt", 1.0 / 30}}); }
    // A null argument is left out of the request. The number 0 is not null, so SetPack for pack 0
    // still sends it.
    void Call(const char* single, const char* op, const json& arg = nullptr) {
        json req{{"cmd", "call"}, {"single", single}, {"op", op}};
        if (!arg.is_null()) req["arg"] = arg;
        Send(req);
        Step();
    }
    // Lays the current screen out at the tested size, lets two frames pass so that the new
    // placement is in effect, and then asks for overflows. One request covers the languages, and
    // each overflow becomes a failure of its own.
    void Expect(const std::string& screen, bool shownOnly = true) {
        const Screen s = GetParam();
        Send({{"cmd", "layout"}, {"size", {s.w, s.h}}});
        Step(2);
        const json r = Send({{"cmd", "lang.overflow"}, {"shown", shownOnly}});
        ++checked;
        for (const auto& o : r.value("overflows", json::array()))
            ADD_FAILURE() << screen << ", language " << o["language"] << ": " << o["path"].get<std::string>() << " \""
                          << o["text"].get<std::string>() << "\": " << o["reason"].get<std::string>() << " (needs "
                          << o["width"] << " x " << o["height"] << ", box " << o["rectWidth"] << " x " << o["rectHeight"]
                          << ")";
    }
    fs::path dir;
    std::unique_ptr<GameProcess> game;
    int checked = 0;
};

// The steps form one route through the game, and each call relies on the page that the previous
// one left open. Moving or removing a step changes what the later ones see.
TEST_P(FitOnEveryScreen, NoTextIsCutOffInAnyLanguage) {
    Load(*game, kMenuScene);
    Expect("menu scene");
    // Its hidden cards (rating, follow, promotion) have one placement for every screen: check them too.
    Expect("menu scene with its hidden cards", false);
    Load(*game, kGameScene);
    Expect("play");
    Send({{"cmd", "call"}, {"object", "Pause Button"}, {"component", "Pausepress"}, {"op", "Paus"}});
    Step();
    Expect("pause menu, game page");
    Call("PauseMenu.PM", "GraphicSettings");
    Expect("pause menu, graphics page");
    Call("PauseMenu.PM", "Help");
    Expect("pause menu, help page");
    Call("PauseMenu.PM", "GameSettings");
    Call("PauseMenu.PM", "confreset");
    Expect("reset confirmation");
    // Each confirmation is cancelled before the next is opened, so they are checked one at a time.
    Call("PauseMenu.PM", "cancle");
    Call("PauseMenu.PM", "confmenu");
    Expect("menu confirmation");
    Call("PauseMenu.PM", "cancle");
    Call("PauseMenu.PM", "confdesk");
    Expect("quit confirmation");
    Call("PauseMenu.PM", "cancle");
    Call("PauseMenu.PM", "Weaponry");
    for (int pack = 0; pack < 5; ++pack) {
        Call("Weaponer.W", "SetPack", pack);
        Expect("weapon browser, pack " + std::to_string(pack));
    }
    // Returns from the weapon browser to play, which is why the pause button has to be pressed
    // again to reach the maps.
    Call("Weaponer.W", "GoPlay");
    Send({{"cmd", "call"}, {"object", "Pause Button"}, {"component", "Pausepress"}, {"op", "Paus"}});
    Step();
    Call("PauseMenu.PM", "Maps");
    // Call has already stepped 3 frames, so the map browser has had 13 before its check begins.
    Step(10);
    Expect("map browser");
    Call("Mapper.M", "SwitchPack", 2);  // the daily pack, locked on a first day: its lock panel shows
    Step(10);
    Expect("map browser, locked pack");
    Call("Mapper.M", "BuildMod");
    Send({{"cmd", "call"}, {"object", "Player"}, {"component", "Builder"}, {"op", "BuildStart"}});
    Step();
    Expect("builder");
    // Catches a screen dropped from the route: 2 for the menu scene, 1 for play, 3 pause pages, 3
    // confirmations, 5 weapon packs, 2 map screens and the builder make 17. Adding a screen means
    // raising the number.
    EXPECT_EQ(checked, 17);
}

// The sizes include an upright phone, 1080 by 2400. The name generator joins them with an "x"
// because test names may not contain punctuation such as a dash.
INSTANTIATE_TEST_SUITE_P(Sizes, FitOnEveryScreen,
                         ::testing::Values(Screen{1280, 720}, Screen{800, 480}, Screen{2400, 1080}, Screen{1080, 2400},
                                           Screen{1920, 1080}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

// Follows one editing session on the footer: SwapAll collects its texts and shows the first,
// SetText stores the edited buffer and moves on to the next.
TEST(LocalizationE2E, AuthoringRequestsWriteTheTranslationMemory) {
    SetLocale("C");
    const fs::path dir = FreshDir("author");
    GameProcess game(dir.string());
    Load(game, kGameScene);
    json r = game.Send({{"cmd", "lang.author"}, {"object", "Footer"}, {"op", "SwapAll"}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_GE(r["texts"].get<int>(), 8);
    EXPECT_EQ(r["curGo"], "Label");
    // A position in the buffer is a language number, so 0 is English and 1 is Russian.
    EXPECT_EQ(r["buffer"][0], "Continue");
    EXPECT_EQ(r["buffer"][1], "Продолжить");
    // The Russian entry is changed from what the buffer held, so the value read back below can
    // have come from this request alone.
    r = game.Send({{"cmd", "lang.author"}, {"object", "Footer"}, {"op", "SetText"},
                   {"buffer", {"Continue", "Дальше", "Weiter", "Continuer", "Continuar", "Continuar", "続ける"}}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_EQ(r["curtxt"], 1);
    EXPECT_EQ(r["buffer"][0], "Maps");
    // The storage key is the English text followed by the language number: "Continue" and 1 give
    // "Continue1".
    r = game.Send({{"cmd", "pref.get"}, {"key", "Continue1"}, {"kind", "string"}});
    EXPECT_EQ(r["value"], "Дальше");
    // Refreshing must not lose the place: the second text is still the current one.
    r = game.Send({{"cmd", "lang.author"}, {"object", "Footer"}, {"op", "Refresh"}});
    EXPECT_EQ(r["curtxt"], 1);
    // An unknown object and an unsupported operation are both refused in the answer, and the game
    // has to survive them, since it must still close with 0.
    r = game.Send({{"cmd", "lang.author"}, {"object", "Nowhere"}, {"op", "SwapAll"}});
    EXPECT_FALSE(r["ok"]);
    r = game.Send({{"cmd", "lang.author"}, {"object", "Footer"}, {"op", "Delete"}});
    EXPECT_FALSE(r["ok"]);
    EXPECT_EQ(game.Close(), 0);
    fs::remove_all(dir);
}

}  // namespace
