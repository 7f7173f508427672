// The builder's panel as the game scene lays it out, at the desktop size and on phone-shaped screens:
// every control lies on the screen, the builder's controls do not overlap each other, and none covers
// the game layout's counters, toggles and pause button that stay on screen while building.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arsenal/RegisterArsenalComponents.h"
#include "controls/RegisterControlsComponents.h"
#include "destruction/RegisterDestructionComponents.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "maps/RegisterBuilderComponents.h"
#include "maps/RegisterMapsComponents.h"
#include "localization/RegisterLocalizationComponents.h"
#include "menus/RegisterMenusComponents.h"
#include "platform/app/AppServices.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenBoxes.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

namespace {

using eng::test::Box;
using eng::test::BoxOf;
using eng::test::Inside;
using eng::test::Overlap;

// A screen size in pixels, the parameter each test run gets.
struct Screen {
    int w, h;
};

// Builds the real panel and game layout from the asset files in a world of its own, without
// starting the game. Each parameter gets a fresh fixture, so no layout carries over from one
// screen size to the next.
class BuilderLayoutTest : public ::testing::TestWithParam<Screen> {
protected:
    // Component types are registered and the services are set before a test builds its scene,
    // because the scene files name their components and those may ask for the services.
    BuilderLayoutTest() {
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
        RegisterMapsComponents();
        RegisterBuilderComponents();
        // These settings belong to the class and not to an object, so they outlast a fixture. They
        // are reset here and again in the destructor, which shields this test from earlier ones
        // and later ones from this.
        scenesettings::ResetClassSettings();
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::AppServices>(&app);
        world.SetService<eng::ContentStore>(&content);
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
        prefs.SetInt("Tut", 1);
    }
    ~BuilderLayoutTest() override { scenesettings::ResetClassSettings(); }

    /// The builder's panel from the game scene and the game layout it shares the screen with.
    static nlohmann::json Scene() {
        std::ifstream in(std::string(RUBBLE_SOURCE_DIR) + "/assets/scenes/game.json");
        const nlohmann::json game = nlohmann::json::parse(in);
        // The panel's controls call the builder on the viewpoint; an empty one stands in for it here.
        nlohmann::json objects = nlohmann::json::array({{{"id", "player"}, {"name", "Player"}}});
        // Takes only the panel from the real scene file, so a change made to the panel there is
        // tested without a copy to keep up to date.
        for (const auto& o : game["objects"])
            if (o.value("name", "") == "Builder UI") objects.push_back(o);
        objects.push_back({{"instance", "ui/game_ui"}, {"name", "Game UI"}});
        return {{"name", "game"}, {"objects", objects}};
    }
    // Searches the scene's whole list, in which objects nested in the panel also appear. The first
    // match wins and an unknown name gives null, so callers must know the name exists or check the
    // result.
    eng::GameObject* Named(const std::string& name) {
        for (const auto& o : world.scene().objects())
            if (o->name == name) return o.get();
        return nullptr;
    }

    // The order of these members matters. They are destroyed from last to first, so the store and
    // the app services, which the world holds by pointer, outlive it, while the content store,
    // built on the world, goes before it.
    eng::PrefStore prefs{""};
    eng::AppServices app;
    eng::World world;
    eng::InputSystem& input = world.AddSystem<eng::InputSystem>(false);
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::ContentStore content{world};
};

TEST_P(BuilderLayoutTest, ThePanelFitsAndKeepsClearOfTheGameLayout) {
    const Screen s = GetParam();
    // Set before the scene is loaded, so nothing is laid out for another size first.
    input.SetScreenSize(s.w, s.h);
    const nlohmann::json scene = Scene();
    // The loader ignores the scene number and always builds the scene made above. It holds
    // references to local variables, so it must not be used after this test body ends.
    world.SetSceneLoader([&](eng::World&, eng::Scene& target, int, std::string& err) {
        return content.BuildScene(target, scene, "game.json", err);
    });
    ASSERT_TRUE(world.LoadSceneNow(2)) << world.lastSceneError();
    eng::GameObject* menu = Named("Build Menu");
    ASSERT_NE(menu, nullptr);
    menu->SetActive(true);
    // Both are switched on by hand so that their graphics take part in the screen check below,
    // whatever state the scene file leaves them in.
    for (const char* name : {"Status Panel", "Confirm Overlay"}) Named(name)->SetActive(true);
    // Boxes are read only after frames have run with everything switched on, since the layout is
    // worked out while the world runs.
    world.Frame(1.0f / 60.0f);
    world.Frame(1.0f / 60.0f);

    const Box screen{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
    for (eng::Graphic* g : menu->GetComponentsInChildren<eng::Graphic>(false))
        EXPECT_TRUE(Inside(BoxOf(g->gameObject()), screen)) << g->gameObject().name << " leaves the screen";

    // Only the direct children of the panel count as controls. The three left out are a covering
    // overlay and message areas, not buttons in the panel's grid; the status panel gets its own
    // checks further down.
    std::vector<eng::GameObject*> controls;
    for (eng::Transform* t : menu->transform().children())
        if (t->gameObject().name != "Confirm Overlay" && t->gameObject().name != "Status Panel" &&
            t->gameObject().name != "Code Message")
            controls.push_back(&t->gameObject());
    // Starting j at i + 1 checks each pair once and never a control against itself: four controls
    // give six pairs.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlap(BoxOf(*controls[i]), BoxOf(*controls[j])))
                << controls[i]->name << " and " << controls[j]->name;
    // The status panel sits below the counters.
    EXPECT_FALSE(Overlap(BoxOf(*Named("Status Panel")), BoxOf(*Named("Box Count"))));
    EXPECT_FALSE(Overlap(BoxOf(*Named("Status Panel")), BoxOf(*Named("Slot Bar"))));

    // These come from the game layout and not from the panel. The check for null is fatal, so
    // renaming one there fails with its name instead of crashing.
    for (const char* game : {"Freeze Toggle", "Hide Toggle", "Pause Icon", "FPS Box"}) {
        eng::GameObject* g = Named(game);
        ASSERT_NE(g, nullptr) << game;
        for (eng::GameObject* c : controls)
            EXPECT_FALSE(Overlap(BoxOf(*c), BoxOf(*g))) << c->name << " covers " << game;
    }
}

// One desktop size and one phone size held both ways. The name of each run is built from the
// numbers, such as 1280x720, since test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, BuilderLayoutTest,
                         ::testing::Values(Screen{1280, 720}, Screen{2400, 1080}, Screen{1080, 2400}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
