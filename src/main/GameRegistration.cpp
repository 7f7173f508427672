/*
 * Connects the parts of the game to the engine in the order in which GameApp::Init needs them:
 * component types, then debris templates, then the world's systems. For automation runs it also
 * adds console commands that inject input, read state and check the layout. The commands look up
 * systems and scene objects when they are called, and answer with a JSON object whose "ok" tells
 * whether the request was carried out. The screenshot function serves both the command and the
 * real-time loop.
 */
#include "GameRegistration.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "GameApp.h"
#include "Replay.h"
#include "arsenal/RegisterArsenalComponents.h"
#include "arsenal/Weaponer.h"
#include "controls/RegisterControlsComponents.h"
#include "destruction/DebrisSetLoader.h"
#include "destruction/RegisterDestructionComponents.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "explosives/SLite.h"
#include "localization/LanguageManager.h"
#include "localization/LocalizationConsole.h"
#include "localization/RegisterLocalizationComponents.h"
#include "maps/Mapper.h"
#include "maps/RegisterMapsComponents.h"
#include "maps/Builder.h"
#include "maps/Cube.h"
#include "maps/RegisterBuilderComponents.h"
#include "menus/PauseMenu.h"
#include "menus/RegisterMenusComponents.h"
#include "menus/ReplayViewer.h"
#include "outreach/RegisterOutreachComponents.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/automation/AutomationConsole.h"
#include "platform/core/Reflect.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/ui/UiOverlay.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"

// Registers the engine's component types and then the game's. It has to run before any template or
// scene is loaded, since those refer to the types.
void RegisterGameComponents() {
    eng::RegisterPhysicsComponents();
    eng::RegisterRenderComponents();
    eng::RegisterAudioComponents();
    eng::RegisterUiComponents();
    RegisterSettingsComponents();
    RegisterDestructionComponents();
    RegisterExplosivesComponents();
    RegisterArsenalComponents();
    RegisterControlsComponents();
    RegisterMenusComponents();
    RegisterMapsComponents();
    RegisterOutreachComponents();
    RegisterBuilderComponents();
    RegisterLocalizationComponents();
}

bool LoadGameContent(GameApp& app, std::string& error) {
    // Debris sets are generated at build time; each file becomes a template "debris-sets/<name>".
    const int sets = DebrisSetLoader::LoadIndex(app.content(), "debris/index.json", error);
    // Zero sets stop the start just as an error does. The loader's own message is kept, and the
    // general one is used only when it left none.
    if (sets <= 0) {
        if (error.empty()) error = "no debris sets in debris/index.json";
        return false;
    }
    spdlog::info("content: {} debris sets", sets);
    return true;
}

// Systems that others need are created first: the interface before the overlay that draws it, and
// the renderer before the overlay is installed on it. The content roots must already be set,
// because controller mappings and sounds are searched for in them.
void AddGameSystems(GameApp& app) {
    const GameOptions& o = app.options();
    eng::World& world = app.world();
    // The flag is false in a headless run, for the controllers below too. Both systems still exist
    // then, so the console can inject input into them.
    world.AddSystem<eng::InputSystem>(!o.headless);
    // Game controllers, plugged in and out while the game runs; a gamecontrollerdb.txt beside the
    // content adds mappings to SDL's own.
    auto& pads = world.AddSystem<eng::Gamepads>(!o.headless);
    for (const std::string& root : app.content().roots()) pads.AddMappingsFolder(root);
    // Every map stands on ground at height 0, at most 200 m from the middle: a piece thrown off its edge
    // is taken out once it has fallen 150 m, instead of being simulated through a 1,000 m fall, or once it
    // has flown 600 m out (a blast can throw a piece at hundreds of metres a second, further than it falls).
    eng::PhysicsSettings physicsSettings;
    physicsSettings.killPlaneY = -150.0f;
    physicsSettings.worldHalfExtent = 600.0f;
    world.AddSystem<eng::PhysicsSystem>(physicsSettings);
    // GameApp::Init looks this system up afterwards to route the world's frames through it.
    AddReplaySystem(app);
    auto& ui = world.AddSystem<eng::UiSystem>(world);
    eng::RenderSettings rs;
    rs.headless = o.headless;
    rs.window.width = o.width;
    rs.window.height = o.height;
    rs.window.fullscreen = o.fullscreen;
    // A screenshot run works without a screen too (SDL's offscreen driver).
    rs.window.allowOffscreen = !o.screenshot.empty();
    auto& render = world.AddSystem<eng::RenderSystem>(rs);
    std::string error;
    // A window that cannot be opened is no reason to stop: the game goes on, and the overlay is
    // installed only if the renderer is not headless.
    if (!render.Init(world, &error)) spdlog::warn("no window ({}); running without a picture", error);
    if (!render.headless()) eng::UiOverlay::Install(render, ui);
    // A headless run gets the null output instead of no audio system, so code that looks the
    // system up still finds it.
    auto& audio = world.AddSystem<eng::AudioSystem>(o.headless ? eng::AudioOutput::Null : eng::AudioOutput::Default);
    for (const std::string& root : app.content().roots()) audio.AddSearchFolder(root + "/sounds");
}

void AddAutomationCommands(GameApp& app, eng::AutomationConsole& console) {
    eng::World& world = app.world();
    // Each singleton is given as a function, not as a pointer, so the console gets the object of
    // the current scene even after another scene has been loaded.
    console.AddSingleton("scenesettings.SS", [] { return static_cast<eng::Component*>(scenesettings::SS.Get()); });
    console.AddSingleton("SLite.SL", [] { return static_cast<eng::Component*>(SLite::SL.Get()); });
    console.AddSingleton("PauseMenu.PM", [] { return static_cast<eng::Component*>(PauseMenu::PM.Get()); });
    console.AddSingleton("Mapper.M", [] { return static_cast<eng::Component*>(Mapper::M.Get()); });
    console.AddSingleton("Weaponer.W", [] { return static_cast<eng::Component*>(Weaponer::W.Get()); });
    console.AddSingleton("ReplayViewer.V", [] { return static_cast<eng::Component*>(ReplayViewer::V.Get()); });
    AddReplayCommands(app, console);
    console.AddSingleton("LanguageManager.LM", [] { return static_cast<eng::Component*>(LanguageManager::LM.Get()); });
    AddLocalizationCommands(console, world);
    // The debris registry at a glance: entries, entries whose piece still exists, and the budget.
    console.AddCommand("debris", [](const nlohmann::json&) -> nlohmann::json {
        scenesettings* ss = scenesettings::SS.Get();
        if (!ss) return {{"ok", false}, {"error", "no scene settings in this scene"}};
        int live = 0;
        // An entry tests false once its piece is gone. With 40 entries and 25 pieces left,
        // "entries" is 40 and "live" is 25.
        for (const auto& r : ss->debrisList) live += r ? 1 : 0;
        return {{"ok", true}, {"entries", ss->debrisList.size()}, {"live", live}, {"budget", ss->maxDebris}};
    });
    // Input injection, so scripted runs can play the game like a person.
    console.AddCommand("input", [&world](const nlohmann::json& req) -> nlohmann::json {
        auto* in = world.GetSystem<eng::InputSystem>();
        if (!in) return {{"ok", false}, {"error", "no input system"}};
        const std::string what = req.value("what", std::string());
        auto refuse = [](const std::string& why) { return nlohmann::json{{"ok", false}, {"error", why}}; };
        // A point as [x, y] of finite numbers within float range; [0, 0] when left out.
        auto pos = [&](const char* k, eng::Vec2& out) {
            // The comma expression sets the default and returns true, so leaving the point out
            // counts as success.
            if (!req.contains(k)) return out = eng::Vec2(0.0f, 0.0f), true;
            const auto& p = req[k];
            float x = 0.0f, y = 0.0f;
            // The array and its length are checked before its elements are read. On failure the
            // output keeps its old value.
            if (!p.is_array() || p.size() != 2 || !eng::FiniteFromJson(p[0], x) || !eng::FiniteFromJson(p[1], y))
                return false;
            out = eng::Vec2(x, y);
            return true;
        };
        // A whole number from lo to hi; `fallback` when left out. Never wrapped or rounded.
        auto whole = [&](const char* k, int fallback, int lo, int hi, int& out) {
            if (!req.contains(k)) return out = fallback, true;
            int v = 0;
            // The type is tested first, so the string "2" is refused. Both limits are included:
            // for a button from 0 to 2, 2 passes and 3 does not.
            if (!req[k].is_number() || !eng::IntegerFromJson(req[k], v) || v < lo || v > hi) return false;
            out = v;
            return true;
        };
        eng::Vec2 at;
        // Missing fields and wrong types make the JSON library throw. Catching that here turns a
        // bad request into an answer instead of ending the console.
        try {
            if (what == "key") {
                const eng::Key key = eng::KeyFromName(req.at("key").get<std::string>());
                if (key == eng::Key::Unknown) return refuse("unknown key");
                // A request is one edge, a press unless "down" is false. A full key stroke
                // therefore takes two requests, and frames can be run between them.
                in->InjectKey(key, req.value("down", true));
            } else if (what == "mouse") {
                int button = 0;
                if (!whole("button", 0, 0, 2, button))
                    return refuse("\"button\" must be 0 (left), 1 (right) or 2 (middle)");
                if (!pos("position", at)) return refuse("\"position\" must be [x, y], finite numbers");
                // The position goes along with the button, so a click needs no move request before
                // it. Left out, it is [0, 0].
                in->InjectMouseButton(button, req.value("down", true), at);
            } else if (what == "move") {
                if (!pos("position", at)) return refuse("\"position\" must be [x, y], finite numbers");
                in->InjectMouseMove(at);
            } else if (what == "motion") {
                if (!pos("delta", at)) return refuse("\"delta\" must be [x, y], finite numbers");
                // This is a relative movement, whereas "move" above gives an absolute position.
                in->InjectMouseMotion(at);
            } else if (what == "text") {
                in->InjectText(req.at("text").get<std::string>());
            } else if (what == "touch") {
                // A finger as a phone reports it: down, move and up (or cancel) under one finger id.
                int finger = 1;
                // The finger id links the phases of one touch, so a gesture with two fingers needs
                // two ids. Left out, it is 1.
                if (!whole("finger", 1, 1, 64, finger)) return refuse("\"finger\" must be a whole number from 1 to 64");
                const std::string phase = req.value("phase", std::string());
                eng::TouchPhase p;
                if (phase == "down") p = eng::TouchPhase::Began;
                else if (phase == "move") p = eng::TouchPhase::Moved;
                else if (phase == "up") p = eng::TouchPhase::Ended;
                else if (phase == "cancel") p = eng::TouchPhase::Canceled;
                else return refuse("\"phase\" must be down, move, up or cancel");
                // A release also carries a position. When it is left out the touch ends at [0, 0],
                // so a script should send the point where the finger lifts.
                if (!pos("position", at)) return refuse("\"position\" must be [x, y], finite numbers");
                in->InjectTouch(finger, p, at);
            } else {
                return {{"ok", false}, {"error", "\"what\" must be key, mouse, move, motion, text or touch"}};
            }
        } catch (const std::exception& e) {
            return {{"ok", false}, {"error", std::string("bad input request: ") + e.what()}};
        }
        return {{"ok", true}};
    });
    // Game controllers: buttons, axes and plugging injected as a controller would send them.
    console.AddCommand("pad", [&world](const nlohmann::json& req) -> nlohmann::json {
        auto* pads = world.GetSystem<eng::Gamepads>();
        if (!pads) return {{"ok", false}, {"error", "no game-controller system"}};
        try {
            // The three fields can come together in one request and are applied in this order:
            // connection, button, axis. A refused axis does not undo a button already injected.
            if (req.contains("connect")) pads->InjectConnection(req.at("connect").get<bool>());
            if (req.contains("button")) {
                const eng::PadButton b = eng::PadButtonFromName(req.at("button").get<std::string>());
                // Count is the result for a name that matches no button; the axis lookup below
                // uses its own Count in the same way.
                if (b == eng::PadButton::Count) return {{"ok", false}, {"error", "unknown controller button"}};
                pads->InjectButton(b, req.value("down", true));
            }
            if (req.contains("axis")) {
                const eng::PadAxis a = eng::PadAxisFromName(req.at("axis").get<std::string>());
                if (a == eng::PadAxis::Count) return {{"ok", false}, {"error", "unknown controller axis"}};
                const float v = req.at("value").get<float>();
                // A JSON number can be too large for a float, 1e39 for example, and must not reach
                // the axis as infinity.
                if (!std::isfinite(v)) return {{"ok", false}, {"error", "the axis value must be a number"}};
                pads->InjectAxis(a, v);
            }
        } catch (const std::exception& e) {
            return {{"ok", false}, {"error", std::string("bad pad request: ") + e.what()}};
        }
        // The answer shows the state after the injection, so a script can check a connection it
        // has just made.
        return {{"ok", true}, {"connected", pads->connected()}, {"names", pads->names()}};
    });
    // Build codes of the builder on the player's viewpoint: export the boxes in the scene, import a code
    // into the current slot.
    console.AddCommand("buildcode.export", [&world](const nlohmann::json&) -> nlohmann::json {
        // The builder belongs to the scene, so it is searched for on each call and may be missing.
        Builder* b = Cube::FindBuilder(world.scene());
        if (!b) return {{"ok", false}, {"error", "no builder in this scene"}};
        const std::string code = b->ExportCode();
        return {{"ok", true}, {"code", code}, {"boxes", b->CurrentBoxes().size()}, {"slot", b->curMap}};
    });
    console.AddCommand("buildcode.import", [&world](const nlohmann::json& req) -> nlohmann::json {
        Builder* b = Cube::FindBuilder(world.scene());
        if (!b) return {{"ok", false}, {"error", "no builder in this scene"}};
        // The type is checked here because this command has no try block around the conversion
        // below.
        if (!req.contains("code") || !req["code"].is_string())
            return {{"ok", false}, {"error", "\"buildcode.import\" needs a string \"code\""}};
        std::string message;
        // The message is filled in either way: with the reason when the code is refused, and with
        // the note returned to the caller when it is accepted.
        if (!b->ImportCode(req["code"].get<std::string>(), message)) return {{"ok", false}, {"error", message}};
        return {{"ok", true}, {"message", message}, {"slot", b->curMap}};
    });
    // The interface's layout check at a chosen screen size: faults of the screens now shown.
    console.AddCommand("layout", [&world](const nlohmann::json& req) -> nlohmann::json {
        auto* ui = world.GetSystem<eng::UiSystem>();
        if (!ui) return {{"ok", false}, {"error", "no interface"}};
        // Without a size the check uses the one already set. A size given here stays in force
        // after the command.
        if (req.contains("size")) {
            const auto& sz = req["size"];
            // The tests run from left to right, so the elements are converted only once they are
            // known to be two integers. [1280, 720] passes, and [199, 720] is refused.
            if (!sz.is_array() || sz.size() != 2 || !sz[0].is_number_integer() || !sz[1].is_number_integer() ||
                sz[0].get<int>() < 200 || sz[1].get<int>() < 200 || sz[0].get<int>() > 8192 || sz[1].get<int>() > 8192)
                return {{"ok", false}, {"error", "\"size\" must be [width, height], 200..8192 pixels"}};
            auto* in = world.GetSystem<eng::InputSystem>();
            if (!in) return {{"ok", false}, {"error", "no input system"}};
            // Input and interface get the same size; otherwise pointer positions would not match
            // the places where controls are laid out. The input system is looked up before either
            // is changed.
            in->SetScreenSize(sz[0].get<int>(), sz[1].get<int>());
            ui->SetScreenSize(eng::Vec2(sz[0].get<float>(), sz[1].get<float>()));
        }
        eng::LayoutCheckOptions options;
        options.minTouchPixels = req.value("minTouch", 0.0f);
        // "ok" means that the check ran, not that the layout passed. The caller has to look at
        // "faults".
        return {{"ok", true}, {"faults", eng::CheckLayout(*ui, options)}};
    });
    console.AddCommand("screenshot", [&app](const nlohmann::json& req) -> nlohmann::json {
        const std::string path = req.value("path", std::string());
        if (path.empty()) return {{"ok", false}, {"error", "\"screenshot\" needs a \"path\""}};
        // The path is returned only after the renderer has reported success.
        if (!SaveScreenshot(app, path)) return {{"ok", false}, {"error", "nothing is rendered (headless?)"}};
        return {{"ok", true}, {"path", path}};
    });
    console.AddCommand("stats", [&world](const nlohmann::json&) -> nlohmann::json {
        nlohmann::json out{{"ok", true}};
        // Without a render system the three drawing figures are left out, so a reader must not
        // expect them; the object count is there in both cases.
        if (auto* r = world.GetSystem<eng::RenderSystem>()) {
            const auto& s = r->stats();
            out["drawCalls"] = s.drawCalls;
            out["triangles"] = s.triangles;
            out["objectsDrawn"] = s.objectsDrawn;
        }
        out["objects"] = world.scene().objectCount();
        return out;
    });
}

// Returns false without touching the disk when nothing is rendered; otherwise the result is the
// renderer's own.
bool SaveScreenshot(GameApp& app, const std::string& path) {
    auto* render = app.world().GetSystem<eng::RenderSystem>();
    if (!render || render->headless()) {
        spdlog::warn("no renderer: screenshot {} not written", path);
        return false;
    }
    return render->SaveScreenshot(path);
}
