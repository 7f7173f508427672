/*
 * Sets up a test world in stages that must run in order. The constructor registers the component
 * types, resets class-wide state and hands the services to the world; Load then builds a cut-down
 * game scene from JSON and runs one frame, after which the two component pointers are valid; Open
 * shows the browser on top of that. The slot helpers walk the loaded object tree by child index,
 * so they need a finished Load and depend on the order of children in the scene file.
 */
#pragma once

// A headless game scene for the weapon browser: the scene settings, the viewpoint with the browser and
// the launcher, the weapon controls and the browser panel exactly as the game scene has them (taken from
// assets/scenes/game.json), and the game interface layout with the pause menu.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "arsenal/RegisterArsenalComponents.h"
#include "arsenal/Weaponer.h"
#include "controls/RegisterControlsComponents.h"
#include "destruction/RegisterDestructionComponents.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "explosives/SLite.h"
#include "menus/PauseMenu.h"
#include "localization/RegisterLocalizationComponents.h"
#include "menus/RegisterMenusComponents.h"
#include "platform/app/AppServices.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/LocalClock.h"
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

namespace arsenaltest {

class ArsenalWorld : public ::testing::Test {
protected:
    ArsenalWorld() {
        eng::RegisterUiComponents();
        eng::RegisterRenderComponents();
        eng::RegisterPhysicsComponents();
        eng::RegisterAudioComponents();
        RegisterSettingsComponents();
        RegisterDestructionComponents();
        RegisterExplosivesComponents();
        RegisterArsenalComponents();
        RegisterControlsComponents();
        RegisterMenusComponents();
        RegisterLocalizationComponents();
        // These settings are statics, so they outlive each test in the same process. Awake
        // overwrites several of them only when their key is stored: without this reset, a `sens`
        // changed by one test would still be there in the next.
        scenesettings::ResetClassSettings();
        // Another static, which ResetClassSettings does not touch.
        PauseMenu::gams = 0.25f;
        // The world gets plain pointers while the fixture keeps the objects. They must be in place
        // before Load, because scenesettings::Awake looks up the preference store through the
        // world.
        world.SetService<eng::PrefStore>(prefs.get());
        world.SetService<eng::AppServices>(&app);
        world.SetService<eng::ContentStore>(&content);
        world.SetService<eng::LocalClock>(&clock);
        // A fixed time keeps whatever reads this clock the same on every run.
        clock.SetFixed({2025, 6, 10, 12, 0, 0});
        // The root has to be added before ReadJson, which is given only the bare file name.
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
        std::string error;
        nlohmann::json materials;
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot be used
        // in a constructor. A failure is recorded and construction goes on.
        EXPECT_TRUE(content.ReadJson("materials.json", materials, error)) << error;
        EXPECT_TRUE(content.materials().LoadJson(materials, error)) << error;
        prefs->SetInt("Tut", 1);
    }
    // Runs before the members are destroyed, so SS is cleared while the world still exists, and
    // later tests in the process find the default values.
    ~ArsenalWorld() override { scenesettings::ResetClassSettings(); }

    /// The parts of the game scene the browser works with; `edit` may change the Weaponer's description.
    static nlohmann::json Scene(const std::function<void(nlohmann::json&)>& edit = {}) {
        using nlohmann::json;
        // A missing or malformed file makes json::parse throw, so a wrong path fails the test
        // instead of giving an empty scene.
        std::ifstream in(std::string(RUBBLE_SOURCE_DIR) + "/assets/scenes/game.json");
        const json game = json::parse(in);
        json objects = json::array();
        // The innermost braces are a key and value, the next pair an object, the outer pair an
        // array, so "components" is a list of one. No fields are given, so the component wakes
        // with its in-class defaults.
        objects.push_back({{"name", "Settings"}, {"components", {{{"type", "scenesettings"}}}}});
        for (const json& o : game["objects"]) {
            const std::string name = o.value("name", "");
            if (name == "Player") {
                json p = o;
                // Only the listed components are replaced; the rest of the player's description,
                // copied into `p`, stays as the scene file has it.
                json keep = json::array();
                for (const json& c : o["components"])
                    if (c["type"] == "Camera" || c["type"] == "Weaponer") keep.push_back(c);
                p["components"] = keep;
                // Iterating by reference makes the edit land in `p` itself, so it has to happen
                // before `p` is copied into the object list.
                for (json& c : p["components"])
                    if (c["type"] == "Weaponer" && edit) edit(c);
                objects.push_back(p);
            } else if (name == "Weapon UI" || name == "Weapon Browser") {
                objects.push_back(o);
            }
        }
        objects.push_back({{"instance", "ui/game_ui"}, {"name", "Game UI"}});
        return json{{"name", "game"}, {"objects", objects}};
    }

    /// Loads the scene and runs the first frame, which runs every start.
    void Load(const nlohmann::json& scene = Scene()) {
        // The description is captured by value because the argument may be a temporary, and the
        // loader stays with the world after Load returns. The scene index is ignored: whichever
        // index is asked for, this same scene is built.
        world.SetSceneLoader([this, scene](eng::World&, eng::Scene& target, int, std::string& err) {
            return content.BuildScene(target, scene, "game.json", err);
        });
        ASSERT_TRUE(world.LoadSceneNow(2)) << world.lastSceneError();
        Frame();
        w = Weaponer::W.Get();
        ASSERT_NE(w, nullptr);
        sl = SLite::SL.Get();
        ASSERT_NE(sl, nullptr);
    }
    /// Opens the browser and lets its first layout run.
    void Open() {
        w->Changer();
        Frame();
        Frame();
    }

    void Frame(float dt = 1.0f / 60.0f) { world.Frame(dt); }

    // Gives null for a null parent or an index past the last child, so calls can be nested without
    // checks between them. The index must not be negative.
    eng::GameObject* Child(eng::GameObject* go, int i) {
        if (!go || i >= go->transform().childCount()) return nullptr;
        return &go->transform().GetChild(i)->gameObject();
    }
    // Only the slot index may be out of range; `pack` must be a valid index into the browser's
    // packs.
    eng::GameObject* SlotOf(int pack, int slot) { return Child(w->packs[static_cast<std::size_t>(pack)].pack.Get(), slot); }
    /// Text of figure row `row` of a slot.
    eng::Text* Figure(int pack, int slot, int row) {
        // Child 2 of a slot holds the figure rows, and child 0 of a row carries the text. A step
        // that is not there ends in null.
        eng::GameObject* r = Child(Child(SlotOf(pack, slot), 2), row);
        eng::GameObject* t = Child(r, 0);
        return t ? t->GetComponent<eng::Text>() : nullptr;
    }
    eng::GameObject* Overlay(int pack, int slot) { return Child(SlotOf(pack, slot), 1); }
    std::string OverlayText(int pack, int slot) {
        eng::GameObject* t = Child(Overlay(pack, slot), 0);
        return t && t->GetComponent<eng::Text>() ? t->GetComponent<eng::Text>()->text : std::string("<none>");
    }

    // Members are destroyed in reverse order, so the store, the app services and the clock,
    // declared above the world, outlive it.
    std::unique_ptr<eng::PrefStore> prefs = std::make_unique<eng::PrefStore>("");
    eng::AppServices app;
    eng::LocalClock clock;
    eng::World world;
    // The systems are added in the order of these declarations, and they must stay below `world`,
    // which their initialisers use.
    eng::InputSystem& input = world.AddSystem<eng::InputSystem>(false);
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::PhysicsSystem& physics = world.AddSystem<eng::PhysicsSystem>();
    eng::ContentStore content{world};
    // Both pointers are null until Load has filled them.
    Weaponer* w = nullptr;
    SLite* sl = nullptr;
};

}  // namespace arsenaltest
