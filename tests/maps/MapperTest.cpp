// The map browser in a small headless scene on real physics: the viewpoint with the browser, two
// packs of small map templates (one daily), three terrains and the browser's controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "explosives/RegisterExplosivesComponents.h"
#include "explosives/SLite.h"
#include "maps/Mapper.h"
#include "maps/RegisterMapsComponents.h"
#include "menus/PauseMenu.h"
#include "localization/RegisterLocalizationComponents.h"
#include "menus/RegisterMenusComponents.h"
#include "destruction/RegisterDestructionComponents.h"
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

namespace {

using nlohmann::json;

// Templates are registered for both packs up to this count, but Scene lists only a0 to a2 in pack
// A and d0 to d5 in pack D, so the browser's counter reads "/3" in one and "/6" in the other.
constexpr int kDailyMaps = 6;

// SetUp readies the component types, services and map templates; a test then calls Load to build
// the scene and drives the browser through `mapper`, running frames in between. The preferences
// and the clock belong to the fixture, not the scene, so a second Load in the same test acts as a
// later start of the game with the stored values kept.
class MapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::RegisterPhysicsComponents();
        eng::RegisterRenderComponents();
        eng::RegisterUiComponents();
        RegisterSettingsComponents();
        RegisterDestructionComponents();
        RegisterExplosivesComponents();
        RegisterMenusComponents();
        RegisterLocalizationComponents();
        RegisterMapsComponents();
        // These settings, the kept speed and the singletons below are static, so they outlast a
        // test; they are reset here and again in TearDown so that no test starts from another's
        // speed or pointers.
        scenesettings::ResetClassSettings();
        PauseMenu::gams = 0.25f;
        SLite::SL.Reset();
        Mapper::M.Reset();
        // The world is handed plain pointers to fixture members, and this must happen before Load,
        // because starting the browser already reads and writes the preferences.
        world.SetService<eng::PrefStore>(prefs.get());
        world.SetService<eng::ContentStore>(&content);
        world.SetService<eng::LocalClock>(&clock);
        // A fixed clock makes the date written on the first run predictable: the "SV" record is
        // compared as exact text.
        clock.SetFixed(kFirstRun);
        ui.SetScreenSize({1280, 720});
        // Small maps: a named root holding one static box, so a copy is easy to tell from another.
        std::string error;
        // Six rounds over two prefixes give twelve templates, "test/a0" to "test/a5" and "test/d0"
        // to "test/d5", the names Scene refers to.
        for (int i = 0; i < kDailyMaps; ++i)
            for (const char* pack : {"a", "d"}) {
                const std::string name = std::string(pack) + std::to_string(i);
                // The extra brace layer around the child and around its component makes each an
                // array of one object; with one layer fewer the JSON library would build a plain
                // object. The box is 1 high and centred at 0.5, so it rests on y = 0.
                const json map = {{"name", name},
                                  {"children", {{{"name", "Box"}, {"position", {0, 0.5, 0}},
                                                 {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}}}}};
                ASSERT_TRUE(content.AddTemplate("test/" + name, map, error)) << error;
            }
    }
    void TearDown() override {
        scenesettings::ResetClassSettings();
        PauseMenu::gams = 0.25f;
        Mapper::M.Reset();
        SLite::SL.Reset();
    }

    // Builds one interface object with a RectTransform ahead of the given components. `components`
    // is walked as an array, so even a single component is passed inside its own braces; `{}`
    // arrives as null and adds nothing. `id` is what the "ref" entries elsewhere in the scene look
    // up.
    static json Ui(const char* name, const char* id, json components = json::array(), json children = json::array(),
                   bool active = true) {
        json c = json::array({{{"type", "RectTransform"}}});
        for (const auto& e : components) c.push_back(e);
        return {{"name", name}, {"id", id}, {"active", active}, {"components", c}, {"children", children}};
    }

    static json Scene() {
        json packA = json::array(), packD = json::array();
        for (int i = 0; i < 3; ++i) packA.push_back({{"template", "test/a" + std::to_string(i)}});
        for (int i = 0; i < kDailyMaps; ++i) packD.push_back({{"template", "test/d" + std::to_string(i)}});
        // Each "ref" must match an "id" given to an object further down. The order of terrainsObj
        // is the terrain index, so it has to agree with the order of the dropdown's options:
        // choosing option 2 shows ground2.
        const json mapper = {
            {"type", "Mapper"},
            {"packs", {{{"packName", "A"}, {"daily", false}, {"scene", packA}}, {{"packName", "D"}, {"daily", true}, {"scene", packD}}}},
            {"menubat", {{"ref", "menubar"}}},
            {"guncontrols", {{"ref", "guns"}}},
            {"playercontrols", {{"ref", "sticks"}}},
            {"previewCam", {{"ref", "previewCam"}}},
            {"MapUI", {{"ref", "mapUi"}}},
            {"backBut", {{"ref", "back"}}},
            {"lockedObj", {{"ref", "lock"}}},
            {"daysT", {{"ref", "days"}}},
            {"mapT", {{"ref", "counter"}}},
            {"terrainTypeDD", {{"ref", "terrain"}}},
            {"terrainsObj", {{{"ref", "ground0"}}, {{"ref", "ground1"}}, {{"ref", "ground2"}}}}};
        json objects = json::array();
        objects.push_back({{"name", "Settings"}, {"components", {{{"type", "scenesettings"}}}}});
        // The browser sits on the camera object itself, so moving the viewpoint moves this object;
        // its id is also the target of the dropdown's callback.
        objects.push_back({{"name", "Player"},
                           {"id", "player"},
                           {"tag", "MainCamera"},
                           {"position", {0, 2, -20}},
                           {"components", {{{"type", "Camera"}}, mapper}},
                           {"children", {{{"name", "Launcher"}, {"components", {{{"type", "SLite"}}}}}}}});
        // The slabs are 1 thick and centred at -0.5, so their tops lie at y = 0, right under the
        // map's box. Only Ground0 starts active, matching terrain 0 when nothing is stored.
        for (int i = 0; i < 3; ++i) {
            json g = {{"name", "Ground" + std::to_string(i)},
                      {"id", "ground" + std::to_string(i)},
                      {"tag", "Finish"},
                      {"position", {0, -0.5, 0}},
                      {"scale", {100, 1, 100}},
                      {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}};
            if (i > 0) g["active"] = false;
            objects.push_back(g);
        }
        objects.push_back({{"name", "Preview"}, {"id", "previewCam"}, {"components", {{{"type", "Camera"}, {"depth", 1}}}}});
        // No argument is listed for SetTerrainTo; the chosen index is passed on by the dropdown,
        // which is how SetValue(2) in the terrain test ends up showing Ground2.
        const json dropdown = {{"type", "Dropdown"},
                               {"options", {"Grass", "Sand", "Snow"}},
                               {"onValueChanged", {{{"target", {{"ref", "player"}}}, {"component", "Mapper"}, {"op", "SetTerrainTo"}}}}};
        const json canvas = {{"type", "Canvas"}};
        objects.push_back(Ui("Game UI", "gameUi", {canvas},
                             {Ui("Menu Bar", "menubar"), Ui("Guns", "guns"), Ui("Sticks", "sticks")}));
        // The final `false` makes the browser's panel start hidden, as it is until MapViewer opens
        // it.
        objects.push_back(Ui("Map UI", "mapUi", {canvas},
                             {Ui("Counter", "counter", {{{"type", "Text"}}}), Ui("Back", "back"),
                              Ui("Terrain", "terrain", {dropdown}), Ui("Lock", "lock"),
                              Ui("Days Panel", "daysPanel", {}, {Ui("Days", "days", {{{"type", "Text"}}})})},
                             false));
        return {{"name", "maps-test"}, {"objects", objects}};
    }

    // Builds a fresh scene and fetches the new browser. Calling it again replaces `mapper`, and a
    // test must also look up again whatever scene objects or components it held before.
    void Load() {
        const json doc = Scene();
        // `doc` is captured by value because the world keeps the loader after this function
        // returns. The scene index is ignored, so any load gives this scene.
        world.SetSceneLoader([this, doc](eng::World&, eng::Scene& s, int, std::string& e) {
            return content.BuildScene(s, doc, "maps-test", e);
        });
        std::string error;
        ASSERT_TRUE(world.LoadSceneNow(2, &error)) << error;
        Frame();
        mapper = Mapper::M.Get();
        ASSERT_NE(mapper, nullptr);
    }
    // Runs n frames of 1/60 s; 20 frames cover a third of a second.
    void Frame(int n = 1) { world.RunFrames(n, 1.0f / 60.0f); }
    // Returns the first object with the name, active or not, or nullptr when there is none.
    eng::GameObject* Obj(const std::string& name) {
        for (const auto& o : world.scene().objects())
            if (o->name == name) return o.get();
        return nullptr;
    }
    // Looks only at the object's own flag, not its parents', so a control can count as shown while
    // the panel around it is hidden. A missing object counts as not shown.
    bool Shown(const std::string& name) {
        eng::GameObject* o = Obj(name);
        return o && o->activeSelf();
    }
    /// Maps in the scene, shown or not (after the frame's removals).
    int MapsInScene() {
        // Counts by the name "Map", which a placed map carries instead of its template's name such
        // as "a0". Run a frame first, or maps already given up may still be counted.
        int n = 0;
        for (const auto& o : world.scene().objects())
            if (o->name == "Map") ++n;
        return n;
    }
    /// Opens the browser as the pause menu does: MapViewer, then the game resumes at the kept speed.
    void OpenBrowser() {
        mapper->MapViewer();
        // This comes after MapViewer on purpose: a preview made inside that call has its speed
        // overwritten here, while a delayed preview sets speed 1 later and wins.
        scenesettings::rate = PauseMenu::gams;
        if (scenesettings::SS) scenesettings::SS->SetSpeed();
    }
    // Sets the count directly, past the clock and the preferences. Callers follow it with
    // SwitchPack so that the lock is worked out from the new number.
    void SetDays(int days) {
        mapper->daysPlay = days;
    }

    static constexpr eng::LocalDateTime kFirstRun{2024, 3, 10, 9, 5, 41};

    // Declared before the world, as is the clock, so both are destroyed after it; the world holds
    // pointers to them.
    std::unique_ptr<eng::PrefStore> prefs = std::make_unique<eng::PrefStore>("");
    eng::LocalClock clock;
    eng::World world;
    // The systems are created by calls on `world`, so they must stay below it.
    eng::InputSystem& input = world.AddSystem<eng::InputSystem>(false);
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::PhysicsSystem& physics = world.AddSystem<eng::PhysicsSystem>();
    eng::ContentStore content{world};
    // Not owned; it belongs to the loaded scene and is null until Load has run.
    Mapper* mapper = nullptr;
};

// Covers three starts: no record, a readable record and a broken one.
TEST_F(MapperTest, FirstStartWritesTheRecordLaterStartsPublishTheDays) {
    Load();
    EXPECT_EQ(mapper->daysPlay, 0);
    EXPECT_EQ(prefs->GetString("SV"), R"({"date":[2024,3,10,9,5,41]})");
    EXPECT_FALSE(prefs->HasKey("DaysPlay")) << "the first run does not publish the count";

    // Only 2 days, 22 hours and 54 minutes after the first run, yet 3 is expected: calendar dates
    // are counted, not full 24-hour spans.
    clock.SetFixed({2024, 3, 13, 8, 0, 0});
    prefs->SetString("SV", R"({"date":[2024,3,10,9,5,41]})");
    Load();
    EXPECT_EQ(mapper->daysPlay, 3);
    EXPECT_EQ(prefs->GetInt("DaysPlay", -1), 3);
    EXPECT_EQ(prefs->GetString("SV"), R"({"date":[2024,3,10,9,5,41]})") << "the first run's record stays";

    // A record that cannot be read starts the count again and publishes 0.
    prefs->SetString("SV", R"({"date":[2024,13,10,9,5,41]})");
    Load();
    // Month 13 makes the record unreadable. Unlike a first run, this start does publish the count,
    // replacing the stored 3 with 0, and the record is rewritten with the current clock.
    EXPECT_EQ(mapper->daysPlay, 0);
    EXPECT_EQ(prefs->GetInt("DaysPlay", -1), 0);
    EXPECT_EQ(prefs->GetString("SV"), R"({"date":[2024,3,13,8,0,0]})");
}

TEST_F(MapperTest, StartPlacesTheFirstMapAndKeepsThePlayersSpeed) {
    // Set before Load, and different from SetUp's 0.25, to show that the start takes over the kept
    // speed.
    PauseMenu::gams = 0.4f;
    Load();
    ASSERT_TRUE(mapper->cmap);
    EXPECT_EQ(MapsInScene(), 1);
    EXPECT_FLOAT_EQ(scenesettings::rate, 0.4f);
    EXPECT_FALSE(Shown("Preview"));
    EXPECT_FALSE(Shown("Map UI"));
    EXPECT_TRUE(Shown("Sticks"));
    // The viewpoint starts ten metres behind the preview pose.
    EXPECT_NEAR(glm::length(mapper->transform().position() - mapper->stpos), 10.0f, 1e-3f);
}

// Runs the same open, preview and play cycle on both sides of the 0.03 limit, with 0.03 itself on
// the immediate side.
TEST_F(MapperTest, BrowsingRunsAtSpeedOneAndPlayRestoresTheKeptSpeed) {
    struct Case {
        float gams;
        bool previewAtOnce;
    };
    for (const Case c : {Case{0.6f, false}, Case{0.03f, true}, Case{0.02f, true}}) {
        SCOPED_TRACE(c.gams);
        PauseMenu::gams = c.gams;
        Load();
        // Taken before opening, because the browser moves the viewpoint to stpos and Play has to
        // bring it back here.
        const eng::Vec3 playPos = mapper->transform().position();
        OpenBrowser();
        EXPECT_EQ(static_cast<bool>(mapper->cmap), c.previewAtOnce) << "a preview at once only at 0.03 and below";
        EXPECT_TRUE(mapper->lastmap);
        EXPECT_FALSE(mapper->lastmap->activeSelf()) << "the map in play is hidden";
        EXPECT_TRUE(Shown("Preview"));
        EXPECT_TRUE(Shown("Map UI"));
        EXPECT_FALSE(Shown("Sticks"));
        EXPECT_FALSE(Shown("Guns"));
        EXPECT_FALSE(Shown("Menu Bar"));
        EXPECT_EQ(mapper->transform().position(), mapper->stpos) << "the viewpoint is at the preview pose";
        Frame(20);  // the delayed preview at 0.6 × 0.13 s
        EXPECT_TRUE(mapper->cmap);
        if (c.previewAtOnce) {
            // The preview came before the menu resumed at the kept speed; the next switch runs at 1.
            EXPECT_FLOAT_EQ(scenesettings::rate, c.gams);
            mapper->MapSwitch(true);
        }
        // At 0.6 the delayed preview set this speed after the menu had resumed; in the other cases
        // the extra MapSwitch did.
        EXPECT_FLOAT_EQ(scenesettings::rate, 1.0f);
        EXPECT_FLOAT_EQ(world.time.timeScale, 1.0f);
        EXPECT_FALSE(Shown("Sticks")) << "the play controls stay hidden after the menu resumed";
        mapper->Play();
        // Lets the removal of the map that was in play finish before maps are counted.
        Frame();
        EXPECT_FLOAT_EQ(scenesettings::rate, c.gams);
        EXPECT_EQ(MapsInScene(), 1) << "exactly one map after playing";
        EXPECT_TRUE(mapper->cmap->activeSelf());
        EXPECT_FALSE(mapper->lastmap);
        EXPECT_EQ(mapper->transform().position(), playPos) << "back where the browser was opened";
        EXPECT_TRUE(Shown("Sticks"));
        EXPECT_FALSE(Shown("Map UI"));
        EXPECT_FALSE(Shown("Preview"));
    }
}

TEST_F(MapperTest, NextAndPreviousWrapAndSwitchPackIgnoresIndexesPastTheCatalogue) {
    Load();
    OpenBrowser();
    Frame(20);
    auto* counter = Obj("Counter")->GetComponent<eng::Text>();
    EXPECT_EQ(counter->text, "1/3");
    // The selection wraps both ways: back from index 0 gives 2, shown as "3/3", and forward from 2
    // gives 0. The counter shows the index plus one.
    mapper->MapSwitch(false);
    EXPECT_EQ(mapper->cmapnum, 2);
    EXPECT_EQ(counter->text, "3/3");
    mapper->MapSwitch(true);
    EXPECT_EQ(mapper->cmapnum, 0);
    mapper->MapSwitch(true);
    EXPECT_EQ(counter->text, "2/3");
    Frame();
    EXPECT_EQ(MapsInScene(), 2) << "the preview and the hidden map in play";

    mapper->SwitchPack(1);
    EXPECT_EQ(mapper->cpack, 1);
    EXPECT_EQ(mapper->cmapnum, 0);
    EXPECT_EQ(counter->text, "1/6");
    // Moves off the first map, so that a refused SwitchPack, which leaves index 1, can be told
    // from an accepted one, which would reset it to 0.
    mapper->MapSwitch(true);
    mapper->SwitchPack(2);
    mapper->SwitchPack(-1);
    EXPECT_EQ(mapper->cpack, 1) << "no pack 2: ignored";
    EXPECT_EQ(mapper->cmapnum, 1);
    mapper->CheckPack();
    EXPECT_EQ(mapper->cmapnum, 0) << "CheckPack reselects the pack from its first map";
}

TEST_F(MapperTest, DailyMapsLockByDaysPlayedAndShowTheDaysNeeded) {
    Load();
    OpenBrowser();
    Frame(20);
    auto* days = Obj("Days")->GetComponent<eng::Text>();
    struct Case {
        int daysPlay, map;
        bool locked;
        const char* label;
    };
    // Maps 2 and 3 open at 3 days and maps 4 and 5 at 7, the needed number itself being enough: 6
    // days leave map 4 locked, 7 open map 5. A negative count behaves like 0. The label is
    // compared only for locked cases.
    const Case cases[] = {{2, 0, false, ""}, {2, 1, false, ""}, {2, 2, true, "3"}, {2, 3, true, "3"},
                          {2, 4, true, "7"}, {2, 5, true, "7"}, {0, 0, true, "1"}, {7, 5, false, ""},
                          {-3, 0, true, "1"}, {6, 4, true, "7"}, {3, 3, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.daysPlay) + " days, map " + std::to_string(c.map));
        SetDays(c.daysPlay);
        mapper->SwitchPack(1);
        // SwitchPack starts at map 0, so this many steps forward reach exactly index c.map.
        for (int i = 0; i < c.map; ++i) mapper->MapSwitch(true);
        EXPECT_EQ(Shown("Lock"), c.locked);
        EXPECT_EQ(Shown("Days Panel"), c.locked);
        if (c.locked) {
            EXPECT_EQ(days->text, c.label);
        }
        EXPECT_TRUE(mapper->cmap) << "a locked map is still previewed";
    }
    // Pack 0 is not daily: nothing locks even with no days played.
    SetDays(0);
    mapper->SwitchPack(0);
    mapper->MapSwitch(true);
    EXPECT_FALSE(Shown("Lock"));
    EXPECT_FALSE(Shown("Days Panel"));
}

TEST_F(MapperTest, BackReturnsToTheMapInPlay) {
    Load();
    mapper->SwitchPack(0);  // not browsing: only the selection changes
    mapper->MapSwitch(true);
    Frame();
    // Keeps hold of the object itself, so the later comparison proves that the same map returned
    // and not a new copy of its template.
    const eng::Ref<eng::GameObject> inPlay = mapper->cmap;
    ASSERT_TRUE(inPlay);
    OpenBrowser();
    Frame(20);
    mapper->SwitchPack(1);
    mapper->MapSwitch(true);
    mapper->Back();
    Frame();
    EXPECT_EQ(mapper->cmap.Get(), inPlay.Get()) << "the same map object is back in play";
    EXPECT_TRUE(inPlay->activeSelf());
    EXPECT_EQ(MapsInScene(), 1);
    EXPECT_FALSE(Shown("Map UI"));
}

TEST_F(MapperTest, BackWithNoMapToReturnToAndALockedSelectionPlaysTheFirstMap) {
    Load();
    // Leaves no map for the browser to hide on opening, so Back later has nothing to bring back.
    mapper->BuildMod();  // the builder cleared every map
    Frame();
    EXPECT_EQ(MapsInScene(), 0);
    EXPECT_FALSE(mapper->cmap);
    OpenBrowser();
    Frame(20);
    SetDays(0);
    mapper->SwitchPack(1);
    mapper->MapSwitch(true);
    // The fallback under test needs a locked selection, so the test stops here if the lock is not
    // up.
    ASSERT_TRUE(Shown("Lock"));
    mapper->Back();
    Frame();
    // With neither a hidden map nor a playable selection, Back goes to pack 0, map 0, which is not
    // daily and so cannot be locked.
    EXPECT_EQ(mapper->cpack, 0);
    EXPECT_EQ(mapper->cmapnum, 0);
    EXPECT_EQ(MapsInScene(), 1);
    ASSERT_TRUE(mapper->cmap);
    EXPECT_TRUE(mapper->cmap->activeSelf());
}

TEST_F(MapperTest, TerrainIsShownOneAtATimeGatesBackAndIsRemembered) {
    Load();
    auto* dd = Obj("Terrain")->GetComponent<eng::Dropdown>();
    OpenBrowser();
    Frame(20);
    EXPECT_TRUE(Shown("Back"));
    // Goes through the dropdown's callback, so the wiring in the scene is tested along with
    // SetTerrainTo.
    dd->SetValue(2);  // as the player's choice
    EXPECT_TRUE(Shown("Ground2"));
    EXPECT_FALSE(Shown("Ground0"));
    EXPECT_FALSE(Shown("Ground1"));
    EXPECT_FALSE(Shown("Back")) << "back is offered only on the terrain in play";
    EXPECT_EQ(prefs->GetInt("TerrainType", -1), 2);
    dd->SetValue(0);
    EXPECT_TRUE(Shown("Back"));
    // Guards the order of hiding and showing: when the old and new terrain are the same, hiding
    // the old one last would leave no ground.
    mapper->SetTerrainTo(0);  // the shown one again: it stays shown
    EXPECT_TRUE(Shown("Ground0"));
    mapper->SetTerrainTo(7);  // no such terrain: refused
    EXPECT_TRUE(Shown("Ground0"));
    EXPECT_EQ(mapper->lastTer, 0);
    // Choosing a terrain stores it at once, but it becomes the terrain in play, playTer, only
    // through Play.
    dd->SetValue(1);
    mapper->Play();
    EXPECT_EQ(mapper->playTer, 1);

    // The next scene start shows the stored terrain.
    Load();
    EXPECT_EQ(mapper->lastTer, 1);
    EXPECT_TRUE(Shown("Ground1"));
    EXPECT_FALSE(Shown("Ground0"));
    // Looked up again because `dd` belongs to the previous scene; the control must show the
    // restored choice too.
    EXPECT_EQ(Obj("Terrain")->GetComponent<eng::Dropdown>()->value(), 1);
}

TEST_F(MapperTest, PlayAfterBrowsingClearsDebrisAndLeavesOneMap) {
    Load();
    // A piece of debris in the registry, as left by a demolition.
    eng::GameObject* piece = world.scene().CreateObject("Piece");
    piece->SetTag("Debries");
    // Registered by hand, as nothing is demolished in this test; the final check is on this list,
    // not on the piece itself.
    scenesettings::SS->debrisList.emplace_back(piece);
    OpenBrowser();
    Frame(20);
    // Two switches with no frame between them leave replaced previews besides the hidden map, and
    // all but one map must be gone after Play.
    mapper->MapSwitch(true);
    mapper->MapSwitch(true);
    mapper->Play();
    Frame(5);
    EXPECT_EQ(MapsInScene(), 1);
    EXPECT_TRUE(scenesettings::SS->debrisList.empty()) << "the debris registry was cleared";
}

TEST_F(MapperTest, BuildModLeavesTheBrowserWithNoMap) {
    Load();
    OpenBrowser();
    Frame(20);
    // Called while a preview and the hidden map both exist, so both have to go. Unlike Play, it
    // leaves the viewpoint at the preview pose.
    mapper->BuildMod();
    Frame();
    EXPECT_EQ(MapsInScene(), 0);
    EXPECT_FALSE(mapper->cmap);
    EXPECT_FALSE(mapper->lastmap);
    EXPECT_FALSE(Shown("Map UI"));
    EXPECT_EQ(mapper->transform().position(), mapper->stpos);
}

}  // namespace
