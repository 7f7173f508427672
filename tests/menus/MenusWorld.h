#pragma once

// A headless game scene for the menu and HUD components: the scene settings, the viewpoint (main
// camera, look component, stand-ins for the launcher and the two browsers) and the game interface
// layout itself, loaded from the content folder as the game loads it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "controls/RegisterControlsComponents.h"
#include "menus/PauseMenu.h"
#include "localization/RegisterLocalizationComponents.h"
#include "menus/RegisterMenusComponents.h"
#include "platform/app/AppServices.h"
#include "platform/content/ContentStore.h"
#include "platform/core/Reflect.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

namespace menutest {

/// Records the calls of the browsers and the launcher that the menu makes by name, with the time scale
/// in force at the call (so the order against resuming shows).
struct CallLog {
    std::vector<std::string> calls;
    std::vector<float> timeScales;
};
inline CallLog g_calls;

class FakeBrowser : public eng::Component {
public:
    void Record(const char* what) {
        g_calls.calls.push_back(what);
        g_calls.timeScales.push_back(world().time.timeScale);
    }
};
class FakeMapper : public FakeBrowser {
public:
    void MapViewer() { Record("MapViewer"); }
    static void Reflect(eng::TypeBuilder<FakeMapper>& t) { t.Op("MapViewer", &FakeMapper::MapViewer); }
};
class FakeWeaponer : public FakeBrowser {
public:
    void Changer() { Record("Changer"); }
    static void Reflect(eng::TypeBuilder<FakeWeaponer>& t) { t.Op("Changer", &FakeWeaponer::Changer); }
};
class FakeLauncher : public eng::Component {};

inline void RegisterAll() {
    eng::RegisterUiComponents();
    eng::RegisterRenderComponents();
    eng::RegisterPhysicsComponents();
    RegisterSettingsComponents();
    RegisterControlsComponents();
    RegisterMenusComponents();
    RegisterLocalizationComponents();
    auto& r = eng::TypeRegistry::Instance();
    r.Add<FakeMapper>("Mapper");
    r.Add<FakeWeaponer>("Weaponer");
    r.Add<FakeLauncher>("SLite");
}

class MenusWorld : public ::testing::Test {
protected:
    MenusWorld() {
        RegisterAll();
        scenesettings::ResetClassSettings();
        PauseMenu::gams = 0.25f;
        g_calls = {};
        world.SetService<eng::PrefStore>(prefs.get());
        world.SetService<eng::AppServices>(&app);
        world.SetService<eng::ContentStore>(&content);
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
        app.SetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
        app.SetSceneLoader([this](int index) {
            loads.push_back(index);
            return true;
        });
        app.SetQuitHandler([this] { ++quits; });
    }
    ~MenusWorld() override { scenesettings::ResetClassSettings(); }

    /// The game scene as the tests use it; `extra` objects are appended.
    static nlohmann::json GameScene(nlohmann::json extra = nlohmann::json::array()) {
        using nlohmann::json;
        json objects = json::array({
            {{"name", "Settings"}, {"components", {{{"type", "scenesettings"}}}}},
            {{"name", "Player"},
             {"tag", "MainCamera"},
             {"components",
              {{{"type", "Camera"}, {"fieldOfView", 72}},
               {{"type", "LookRotator"}},
               {{"type", "JoyController"}, {"speed", 1}},
               {{"type", "Mapper"}},
               {{"type", "Weaponer"}}}},
             {"children", {{{"name", "Launcher"}, {"components", {{{"type", "SLite"}}}}}}}},
            {{"instance", "ui/game_ui"}, {"name", "Game UI"}},
        });
        for (const auto& e : extra) objects.push_back(e);
        return json{{"name", "game"}, {"objects", objects}};
    }

    /// Loads the game scene (build index 2) and runs the first frame, which runs every start.
    void LoadGame(const nlohmann::json& scene = GameScene()) {
        world.SetSceneLoader([this, scene](eng::World&, eng::Scene& target, int, std::string& err) {
            return content.BuildScene(target, scene, "game.json", err);
        });
        ASSERT_TRUE(world.LoadSceneNow(2)) << world.lastSceneError();
        Frame();
    }

    void Frame(float dt = 1.0f / 60.0f) { world.Frame(dt); }

    /// The first component of type T in the scene, inactive objects included.
    template <class T>
    T* Find() {
        auto all = world.scene().FindObjectsOfType<T>(true);
        return all.empty() ? nullptr : all.front();
    }
    /// Component T on the object named `name` (inactive objects included).
    template <class T>
    T* On(const std::string& name) {
        for (T* c : world.scene().FindObjectsOfType<T>(true))
            if (c->gameObject().name == name) return c;
        return nullptr;
    }
    eng::GameObject* Object(const std::string& name) {
        for (const auto& o : world.scene().objects())
            if (o->name == name) return o.get();
        return nullptr;
    }

    std::unique_ptr<eng::PrefStore> prefs = std::make_unique<eng::PrefStore>("");
    eng::AppServices app;
    eng::World world;
    eng::InputSystem& input = world.AddSystem<eng::InputSystem>(false);
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::PhysicsSystem& physics = world.AddSystem<eng::PhysicsSystem>();
    eng::ContentStore content{world};
    std::vector<std::string> urls;
    std::vector<int> loads;
    int quits = 0;
};

}  // namespace menutest
