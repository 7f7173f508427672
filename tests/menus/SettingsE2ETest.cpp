// End to end through the game executable's automation console: change five settings with the pause
// menu's controls, resume, end the process, start it again on the same data folder, and the panel and
// the scene show every change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "main/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kGameScene = 2;

// Builds the part of a command that names its target; Call and Get take it by value and add their
// own fields to the copy.
json On(const char* object, const char* component) { return {{"object", object}, {"component", component}}; }

// `arg` is left out when it is a JSON null, the default, for operations without an argument. false
// and 0 are not null and are sent.
json Call(json target, const char* op, json arg = nullptr) {
    target["cmd"] = "call";
    target["op"] = op;
    if (!arg.is_null()) target["arg"] = arg;
    return target;
}

json Get(json target, const char* field) {
    target["cmd"] = "get";
    target["field"] = field;
    return target;
}

// Tut is stored before the scene is loaded so that it is in force at the scene start. The three
// steps then let the scene start before a test touches it.
void Start(GameProcess& game) {
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.Send({{"cmd", "pref.set"}, {"key", "Tut"}, {"kind", "int"}, {"value", 1}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "load"}, {"index", kGameScene}})["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 3}, {"dt", 1.0 / 30}})["ok"]);
}

/// Opens the pause menu on page `op` (its controls are found only while they are shown).
void ShowPage(GameProcess& game, const char* op) {
    ASSERT_TRUE(game.Send(Call({{"single", "PauseMenu.PM"}}, op))["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}})["ok"]);
}

// Goes through the pause button's own component, then steps twice so that the panel is up when its
// controls are looked for.
void Pause(GameProcess& game) {
    ASSERT_TRUE(game.Send(Call(On("Pause Button", "Pausepress"), "Paus"))["ok"]);
    ASSERT_TRUE(game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}})["ok"]);
}

TEST(SettingsE2E, FiveChangesInTheMenuSurviveARestartOfTheProcess) {
    const fs::path dir = fs::temp_directory_path() / ("rubble-e2e-settings-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner block ends the first process before the second one opens the same data folder,
        // so what the second shows can come only from what was stored there.
        GameProcess game(dir.string());
        Start(game);
        Pause(game);
        // As a player would: the controls' own operations, which run their bound handlers.
        ShowPage(game, "GraphicSettings");
        json r = game.Send(Call(On("Smoke", "Toggle"), "SetIsOn", false));
        EXPECT_TRUE(r["ok"]) << r.dump();
        ShowPage(game, "GameSettings");
        const json changes[] = {
            Call(On("Debris limit Slider", "Slider"), "SetValue", 500),
            Call(On("Game speed Slider", "Slider"), "SetValue", 0.8),
            Call(On("Field of view Slider", "Slider"), "SetValue", 90),
            Call(On("Move stick Chooser", "Dropdown"), "SetValue", 2),
        };
        for (const json& c : changes) {
            r = game.Send(c);
            EXPECT_TRUE(r["ok"]) << c.dump() << " -> " << r.dump();
        }
        // The resume writes the field of view, among other settings, to the store, so it comes
        // before quitting.
        ASSERT_TRUE(game.Send(Call({{"single", "PauseMenu.PM"}}, "Contin"))["ok"]);
        r = game.Send({{"cmd", "step"}, {"frames", 2}, {"dt", 1.0 / 30}});
        EXPECT_NEAR(r["timeScale"].get<double>(), 0.8, 1e-5) << "the chosen speed after Continue";
        EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
        EXPECT_EQ(game.Close(), 0);
    }
    GameProcess game(dir.string());
    Start(game);
    // The scene.
    EXPECT_EQ(game.Send(Get(On("Move Stick", "VariableJoystick"), "joystickType"))["value"], 2);
    EXPECT_EQ(game.Send(Get({{"single", "scenesettings.SS"}}, "Smoke"))["value"], false);
    EXPECT_EQ(game.Send(Get({{"single", "scenesettings.SS"}}, "maxDebris"))["value"], 500);
    EXPECT_NEAR(game.Send(Get(On("Player", "Camera"), "fieldOfView"))["value"].get<double>(), 90.0, 1e-4)
        << "the stored field of view is on the camera from the start";
    // The answer to a step carries the time scale, here the stored 0.8 and not the first-run 0.3.
    EXPECT_NEAR(game.Send({{"cmd", "step"}, {"frames", 1}, {"dt", 1.0 / 30}})["timeScale"].get<double>(), 0.8, 1e-5);
    // The panel.
    Pause(game);
    ShowPage(game, "GraphicSettings");
    EXPECT_EQ(game.Send(Get(On("Smoke", "Toggle"), "isOn"))["value"], false);
    ShowPage(game, "GameSettings");
    EXPECT_EQ(game.Send(Get(On("Debris limit Slider", "Slider"), "value"))["value"], 500.0);
    EXPECT_NEAR(game.Send(Get(On("Game speed Slider", "Slider"), "value"))["value"].get<double>(), 0.8, 1e-5);
    EXPECT_EQ(game.Send(Get(On("Field of view Slider", "Slider"), "value"))["value"], 90.0);
    EXPECT_EQ(game.Send(Get(On("Move stick Chooser", "Dropdown"), "value"))["value"], 2);
    // A hidden object is not found, so an answer of ok is enough to show that the note is visible;
    // its text is not compared.
    EXPECT_EQ(game.Send(Get(On("Following stick", "Text"), "text"))["ok"], true) << "the chosen stick's note shows";
    EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
    EXPECT_EQ(game.Close(), 0);
    fs::remove_all(dir);
}

}  // namespace
