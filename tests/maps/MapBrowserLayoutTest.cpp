// The map browser's panel as the game scene lays it out, at the desktop size and on phone-shaped
// screens: every control lies on the screen, no two controls overlap, the lock covers the play control
// and the days label keeps clear of the controls.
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

struct Screen {
    int w, h;
};

class MapBrowserLayoutTest : public ::testing::TestWithParam<Screen> {
protected:
    MapBrowserLayoutTest() {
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
        RegisterMapsComponents();
        RegisterBuilderComponents();
        scenesettings::ResetClassSettings();
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::AppServices>(&app);
        world.SetService<eng::ContentStore>(&content);
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
    }
    ~MapBrowserLayoutTest() override { scenesettings::ResetClassSettings(); }

    /// The browser's panel from the game scene; its controls call the browser on the viewpoint, which
    /// an empty object stands in for here.
    static nlohmann::json Scene() {
        std::ifstream in(std::string(RUBBLE_SOURCE_DIR) + "/assets/scenes/game.json");
        const nlohmann::json game = nlohmann::json::parse(in);
        nlohmann::json objects = nlohmann::json::array({{{"id", "player"}, {"name", "Player"}}});
        for (const auto& o : game["objects"])
            if (o.value("name", "") == "Map UI") objects.push_back(o);
        return {{"name", "game"}, {"objects", objects}};
    }
    eng::GameObject* Named(const std::string& name) {
        for (const auto& o : world.scene().objects())
            if (o->name == name) return o.get();
        return nullptr;
    }

    eng::PrefStore prefs{""};
    eng::AppServices app;
    eng::World world;
    eng::InputSystem& input = world.AddSystem<eng::InputSystem>(false);
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::ContentStore content{world};
};

TEST_P(MapBrowserLayoutTest, ThePanelFitsTheScreenAndTheLockCoversPlay) {
    const Screen s = GetParam();
    input.SetScreenSize(s.w, s.h);
    const nlohmann::json scene = Scene();
    world.SetSceneLoader([&](eng::World&, eng::Scene& target, int, std::string& err) {
        return content.BuildScene(target, scene, "game.json", err);
    });
    ASSERT_TRUE(world.LoadSceneNow(2)) << world.lastSceneError();
    eng::GameObject* panel = Named("Map UI");
    ASSERT_NE(panel, nullptr);
    panel->SetActive(true);
    Named("Lock")->SetActive(true);
    world.Frame(1.0f / 60.0f);
    world.Frame(1.0f / 60.0f);

    const Box screen{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
    for (eng::Graphic* g : panel->GetComponentsInChildren<eng::Graphic>(false))
        EXPECT_TRUE(Inside(BoxOf(g->gameObject()), screen)) << g->gameObject().name << " leaves the screen";

    // The controls: the tabs one by one, the navigation row's three parts, and the panel's other rows.
    std::vector<eng::GameObject*> controls;
    for (const char* name : {"Pack Tab 1", "Pack Tab 2", "Pack Tab 3", "Map Name", "Previous", "Counter Box", "Next",
                             "Back", "Terrain", "Play", "Days Panel"})
        if (eng::GameObject* g = Named(name)) controls.push_back(g);
        else ADD_FAILURE() << "no " << name;
    for (eng::Transform* t : panel->transform().children()) {
        const std::string n = t->gameObject().name;
        // Controls added to the panel by other features (the builder's entry) keep clear too.
        if (n != "Tabs" && n != "Navigation" && n != "Lock" && n != "Map Name" && n != "Back" && n != "Terrain" &&
            n != "Play")
            controls.push_back(&t->gameObject());
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlap(BoxOf(*controls[i]), BoxOf(*controls[j])))
                << controls[i]->name << " and " << controls[j]->name;
    EXPECT_TRUE(Inside(BoxOf(*Named("Play")), BoxOf(*Named("Play Blocker")))) << "the lock covers the play control";
    // Controls reasonable to press with a thumb: at least 40 canvas units tall at any size.
    const float scale = static_cast<float>(s.h) / BoxOf(*panel).y1;
    for (const char* name : {"Back", "Play", "Previous", "Next", "Terrain", "Pack Tab 1"})
        EXPECT_GE((BoxOf(*Named(name)).y1 - BoxOf(*Named(name)).y0) / scale, 40.0f) << name;
}

INSTANTIATE_TEST_SUITE_P(Screens, MapBrowserLayoutTest,
                         ::testing::Values(Screen{1280, 720}, Screen{2400, 1080}, Screen{1080, 2400}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
