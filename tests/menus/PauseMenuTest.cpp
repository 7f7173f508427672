// The pause menu on the game interface layout: initialisation, pause and resume with the kept game
// speed, the eight settings written on resume, the cancel button, the builder-mode Menu button, page
// navigation, the browsers, scene changes and the store pages.
#include <set>

#include "MenusWorld.h"
#include "controls/LookRotator.h"
#include "explosives/Lrocket.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "menus/GamepadNavigator.h"
#include "menus/Pausepress.h"
#include "menus/StoreAddress.h"
#include "menus/TabMarker.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

using menutest::g_calls;

// SetUp loads the game scene and runs its first frame, so each test begins in play, with the panel
// hidden and the game speed at the loaded 0.3. The pointers belong to the scene and are valid only
// as long as it is loaded.
class PauseMenuTest : public menutest::MenusWorld {
protected:
    void SetUp() override {
        LoadGame();
        pm = Find<PauseMenu>();
        pp = Find<Pausepress>();
        ASSERT_TRUE(pm && pp);
        panel = &pm->gameObject();
    }
    // Press and release each get a frame of their own, so one call is one full press and the key
    // is up again before the next call.
    void Cancel() {
        input.InjectKey(eng::Key::Escape, true);
        Frame();
        input.InjectKey(eng::Key::Escape, false);
        Frame();
    }
    // `rate` is class-wide, but applying it takes the scene's published instance: its SetSpeed
    // stores the value as GameSpeed, so a scene must be loaded first.
    void SetSpeed(float rate) {
        scenesettings::rate = rate;
        scenesettings::SS->SetSpeed();
    }
    PauseMenu* pm = nullptr;
    Pausepress* pp = nullptr;
    eng::GameObject* panel = nullptr;
};

TEST_F(PauseMenuTest, BeginPublishesTheMenuAndKeepsTheLoadedSpeed) {
    EXPECT_EQ(PauseMenu::PM.Get(), pm);
    ASSERT_TRUE(PauseMenu::Player);
    EXPECT_EQ(PauseMenu::Player->name, "Player") << "the main camera's object by default";
    ASSERT_TRUE(pm->gun);
    EXPECT_EQ(pm->gun->name, "Launcher") << "the launcher's object below the viewpoint";
    // The fixture's constructor put 0.25 here, so 0.3 can only come from the start of the scene.
    EXPECT_FLOAT_EQ(PauseMenu::gams, 0.3f) << "the speed loaded at scene start, not the initial 0.25";
    EXPECT_FLOAT_EQ(pm->hudGS->value(), 0.3f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(pm->game->activeSelf());
    EXPECT_FALSE(pm->graph->activeSelf());
    EXPECT_FALSE(pm->help->activeSelf());
}

TEST_F(PauseMenuTest, PauseAndResumeKeepTheSpeedAndNeverStoreZero) {
    SetSpeed(0.5f);
    ASSERT_FLOAT_EQ(prefs->GetFloat("GameSpeed"), 0.5f);
    const float fixedStep = world.time.fixedDeltaTime;
    pp->Paus();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FLOAT_EQ(PauseMenu::gams, 0.5f);
    // Pausing moves the speed aside: 0.5 is kept in `gams` while `rate` and the time scale become
    // 0. The store keeps 0.5, so a game ended while paused does not start again at speed 0.
    EXPECT_EQ(scenesettings::rate, 0.0f);
    EXPECT_EQ(world.time.timeScale, 0.0f);
    EXPECT_FLOAT_EQ(world.time.fixedDeltaTime, fixedStep) << "pausing leaves the fixed step";
    EXPECT_FLOAT_EQ(prefs->GetFloat("GameSpeed"), 0.5f) << "0 is never stored";
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(world.time.timeScale, 0.0f);

    pm->Contin();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(pp->paused);
    // Contin copies `gams` back to `rate`, and the time scale, the store and the HUD slider follow
    // it.
    EXPECT_FLOAT_EQ(scenesettings::rate, 0.5f);
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.5f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("GameSpeed"), 0.5f);
    EXPECT_FLOAT_EQ(pm->hudGS->value(), 0.5f) << "the HUD slider shows the resumed speed";
}

// A rocket started while the game is paused divides its speed by the kept game speed, the one the
// menu keeps class-wide; after resuming it divides by the time scale, which is that same speed.
TEST_F(PauseMenuTest, RocketSpeedFactorAfterARealPauseAndResume) {
    // The type registry is shared by the whole test process, so Lrocket is added only if an
    // earlier test has not done so.
    if (!eng::TypeRegistry::Instance().Find("Lrocket")) eng::TypeRegistry::Instance().Add<Lrocket>("Lrocket");
    // Returns the speed a new rocket has after its first frame. The speed of 10 must be set before
    // that frame, because the start scales it, and it is read out before Destroy since the
    // component goes with its object.
    auto launch = [this] {
        eng::GameObject* go = world.scene().CreateObject("Rocket");
        go->AddComponent<eng::BoxCollider>();
        go->AddComponent<eng::Rigidbody>()->useGravity = false;
        auto* r = go->AddComponent<Lrocket>();
        r->speed = 10.0f;
        Frame();  // starts
        const float s = r->speed;
        world.scene().Destroy(go);
        return s;
    };
    SetSpeed(0.5f);
    pp->Paus();
    ASSERT_EQ(world.time.timeScale, 0.0f);
    // The start multiplies 10 by a factor from 0.9 to 1.1 and divides by the speed: 9 / 0.5 = 18
    // up to 11 / 0.5 = 22. Dividing by the paused time scale of 0 would give infinity, and by the
    // loaded 0.3 at least 30, so both would fail the bounds.
    float s = launch();
    EXPECT_GE(s, 9.0f / 0.5f - 1e-3f) << "speed 10 × [0.9, 1.1] ÷ the kept 0.5";
    EXPECT_LE(s, 11.0f / 0.5f + 1e-3f);
    pm->Contin();
    ASSERT_FLOAT_EQ(world.time.timeScale, 0.5f);
    s = launch();
    EXPECT_GE(s, 9.0f / 0.5f - 1e-3f);
    EXPECT_LE(s, 11.0f / 0.5f + 1e-3f);
}

TEST_F(PauseMenuTest, PauseFillsThePanelAndHidesThePlay) {
    scenesettings::Scat = 7.0f;
    scenesettings::sens = 1.7f;
    // Written to the store after the scene has loaded it, so the music slider can show 0.8 only if
    // the pause reads the store again.
    prefs->SetFloat("MscV", 0.8f);
    input.SetCursorLocked(true);
    input.SetCursorVisible(false);
    pp->Paus();
    EXPECT_FALSE(pm->controls->activeSelf());
    EXPECT_FALSE(pm->gun->activeSelf());
    EXPECT_FALSE(input.cursorLocked());
    EXPECT_TRUE(input.cursorVisible());
    EXPECT_FLOAT_EQ(pm->GSsld->value(), 0.3f);
    EXPECT_FLOAT_EQ(pm->Sound[0]->value(), 0.3f) << "effects volume: 0.3 when not stored";
    EXPECT_FLOAT_EQ(pm->Sound[1]->value(), 0.8f);
    EXPECT_FLOAT_EQ(scenesettings::FOV, 72.0f) << "read from the viewpoint's camera";
    EXPECT_FLOAT_EQ(pm->FOVsld->value(), 72.0f);
    EXPECT_FLOAT_EQ(pm->ScatSld->value(), 7.0f);
    EXPECT_FLOAT_EQ(pm->SensSld->value(), 1.7f);
    // The effects slider was set to 0.3 without a stored value; had that run its handler as a
    // player's move does, the default could have been stored as a choice.
    EXPECT_FALSE(prefs->HasKey("FXV")) << "filling the panel changes no setting";
}

TEST_F(PauseMenuTest, ResumeWritesTheEightSettingsAndAppliesThem) {
    for (const char* k : {"type", "liteexpl", "col", "explosion", "reloadmultiply", "sens", "FOV", "Scat"})
        ASSERT_FALSE(prefs->HasKey(k)) << k;
    // The pause comes before the new values because it reads FOV from the camera; an 80 set
    // earlier would be overwritten with 72.
    pp->Paus();
    scenesettings::type = 3;
    scenesettings::liteexpl = 0;
    scenesettings::col = 2;
    scenesettings::explosion = 0;
    scenesettings::reloadmultiply = 1.5f;
    scenesettings::sens = 2.25f;
    scenesettings::FOV = 80.0f;
    scenesettings::Scat = 4.0f;
    pp->Cont();
    EXPECT_EQ(prefs->KindOf("type"), eng::PrefKind::Int);
    EXPECT_EQ(prefs->GetInt("type"), 3);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(prefs->GetInt("liteexpl", -1), 0);
    EXPECT_EQ(prefs->GetInt("col"), 2);
    EXPECT_EQ(prefs->GetInt("explosion", -1), 0);
    EXPECT_EQ(prefs->KindOf("reloadmultiply"), eng::PrefKind::Float);
    EXPECT_FLOAT_EQ(prefs->GetFloat("reloadmultiply"), 1.5f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("sens"), 2.25f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("FOV"), 80.0f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("Scat"), 4.0f);
    // Resuming also hands the values on: FOV to the viewpoint's camera and `sens` to the turning
    // speed of LookRotator.
    EXPECT_FLOAT_EQ(Find<eng::Camera>()->fieldOfView, 80.0f);
    EXPECT_FLOAT_EQ(Find<LookRotator>()->speed, 2.25f);
    EXPECT_TRUE(pm->controls->activeSelf());
    EXPECT_TRUE(pm->gun->activeSelf());
    EXPECT_FALSE(panel->activeSelf());

    // Unchanged settings are written as well.
    for (const char* k : {"type", "liteexpl", "col", "explosion", "reloadmultiply", "sens", "FOV", "Scat"})
        prefs->DeleteKey(k);
    pp->Paus();
    pp->Cont();
    for (const char* k : {"type", "liteexpl", "col", "explosion", "reloadmultiply", "sens", "FOV", "Scat"})
        EXPECT_TRUE(prefs->HasKey(k)) << k;
}

// The key goes through Pausepress, which flips `paused` on each press: false to true opens the
// menu, true to false resumes at the loaded 0.3.
TEST_F(PauseMenuTest, CancelTwiceFromPlayOpensThenCloses) {
    Cancel();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(pp->paused);
    EXPECT_EQ(world.time.timeScale, 0.0f);
    Cancel();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(pp->paused);
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.3f);
}

// Paus opens the menu but does not touch `paused`. The first press then turns it from false to
// true, which is the opening step and leaves the open panel as it is; the second turns it back to
// false and resumes.
TEST_F(PauseMenuTest, MenuOpenedByTheButtonNeedsTwoCancelsToClose) {
    pp->Paus();  // the pause button: `paused` stays false
    EXPECT_FALSE(pp->paused);
    Cancel();
    EXPECT_TRUE(panel->activeSelf()) << "the first press only sets `paused`";
    EXPECT_TRUE(pp->paused);
    Cancel();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(pp->paused);
}

TEST_F(PauseMenuTest, MenuButtonInBuilderModeClosesAtSpeedOneWithoutPersisting) {
    pm->bld = true;
    Cancel();
    ASSERT_TRUE(pp->paused);
    pm->confmenu();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(pp->paused);
    EXPECT_FLOAT_EQ(scenesettings::rate, 1.0f);
    EXPECT_FLOAT_EQ(world.time.timeScale, 1.0f);
    EXPECT_TRUE(pm->gun->activeSelf());
    EXPECT_FALSE(pm->controls->activeSelf()) << "the play controls stay hidden while building";
    EXPECT_FALSE(pm->menuquite->activeSelf()) << "no quit confirmation";
    // An ordinary resume writes these keys even when nothing changed, so their absence shows that
    // this way out does not pass through it.
    EXPECT_FALSE(prefs->HasKey("sens")) << "nothing persisted";
    EXPECT_FALSE(prefs->HasKey("type"));
}

TEST_F(PauseMenuTest, MenuButtonOutsideBuilderModeAsksFirst) {
    pp->Paus();
    // The desktop question is opened first so that the next call has to close it: the two
    // confirmations do not show together.
    pm->confdesk();
    EXPECT_TRUE(pm->deskquite->activeSelf());
    pm->confmenu();
    EXPECT_FLOAT_EQ(world.time.timeScale, 1.0f);
    EXPECT_EQ(scenesettings::rate, 0.0f) << "the speed setting is left alone";
    EXPECT_FALSE(pm->deskquite->activeSelf());
    EXPECT_TRUE(pm->menuquite->activeSelf());
    pm->cancle();
    EXPECT_FALSE(pm->menuquite->activeSelf());
    EXPECT_FALSE(pm->deskquite->activeSelf());
    EXPECT_TRUE(loads.empty());
    pm->confmenu();
    // The fixture's scene loader only records the index, so the scene stays loaded and `pm` can be
    // used for the next steps.
    pm->menu();
    EXPECT_EQ(loads, std::vector<int>{1});
    pm->ReScene();
    EXPECT_EQ(loads, (std::vector<int>{1, 2})) << "the active scene again";
    EXPECT_EQ(quits, 0);
    pm->desk();
    EXPECT_EQ(quits, 1);
}

TEST_F(PauseMenuTest, PageNavigation) {
    pp->Paus();
    pm->GraphicSettings();
    EXPECT_TRUE(pm->graph->activeSelf());
    EXPECT_FALSE(pm->game->activeSelf());
    pm->GraphicSettings();
    EXPECT_FALSE(pm->graph->activeSelf()) << "pressed twice hides the graphics page again";
    pm->Quality2();
    EXPECT_TRUE(pm->graph->activeSelf());
    pm->Quality2();
    EXPECT_TRUE(pm->graph->activeSelf()) << "never hides it";
    pm->Help();
    EXPECT_TRUE(pm->help->activeSelf());
    EXPECT_FALSE(pm->graph->activeSelf());
    EXPECT_FALSE(pm->game->activeSelf());
    pm->GameSettings();
    EXPECT_TRUE(pm->game->activeSelf());
    EXPECT_FALSE(pm->help->activeSelf());
    // The panel always opens on the game page.
    pm->Help();
    // The menu is left on the help page, so the game page seen after reopening was chosen by the
    // pause.
    pp->Cont();
    pp->Paus();
    EXPECT_TRUE(pm->game->activeSelf());
    EXPECT_FALSE(pm->help->activeSelf());
}

// The tab of the page on show is marked (its colour and its label's), and the mark follows the page
// whatever opened it: a finger or mouse on a tab, the menu's own calls (keys and scripts), the
// gamepad's press on a focused tab; no tab is marked while the graphics tab has hidden its page.
TEST_F(PauseMenuTest, TheTabOfThePageOnShowIsMarked) {
    pp->Paus();
    // The marks are updated during a frame, so each change of page is followed by one before they
    // are read.
    Frame();
    TabMarker* marker = Find<TabMarker>();
    ASSERT_NE(marker, nullptr);
    const char* names[] = {"Game Tab", "Graphics Tab", "Help Tab"};
    // Kept in page order, so an index in `tabs` can be compared with `selected()`: 0 game, 1
    // graphics, 2 help.
    std::vector<eng::GameObject*> tabs;
    for (const char* n : names) {
        tabs.push_back(Object(n));
        ASSERT_NE(tabs.back(), nullptr) << n;
    }
    // Which tabs look marked: the tab's colour and its label's colour must agree.
    auto marked = [&] {
        std::vector<int> on;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const bool tab = tabs[i]->GetComponent<eng::Image>()->color == marker->activeColor;
            const bool label = tabs[i]->GetComponentInChildren<eng::Text>(true)->color == marker->activeTextColor;
            EXPECT_EQ(tab, label) << names[i] << ": tab and label disagree";
            EXPECT_TRUE(tab || tabs[i]->GetComponent<eng::Image>()->color == marker->idleColor) << names[i];
            if (tab) on.push_back(static_cast<int>(i));
        }
        return on;
    };
    auto tap = [&](eng::GameObject* tab) {
        const eng::Rect r = tab->GetComponent<eng::RectTransform>()->ScreenRect();
        const eng::Vec2 p(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        input.InjectTouch(1, eng::TouchPhase::Began, p);
        Frame();
        input.InjectTouch(1, eng::TouchPhase::Ended, p);
        Frame();
    };
    EXPECT_EQ(marked(), std::vector<int>{0}) << "the menu opens on the game page";

    tap(tabs[1]);
    ASSERT_TRUE(pm->graph->activeSelf()) << "the tap reached the graphics tab";
    EXPECT_EQ(marked(), std::vector<int>{1});
    EXPECT_EQ(marker->selected(), 1);

    pm->Help();
    Frame();
    EXPECT_EQ(marked(), std::vector<int>{2});

    auto* nav = Object("Player")->AddComponent<GamepadNavigator>();
    Frame();
    ui.SetSelectedGameObject(tabs[0]);
    nav->Activate();
    Frame();
    EXPECT_EQ(marked(), std::vector<int>{0}) << "the gamepad's press on the focused tab";

    // The game page is showing, so the first tap opens the graphics page and the second hides it,
    // leaving no page at all; `selected()` is then -1.
    tap(tabs[1]);
    tap(tabs[1]);
    ASSERT_FALSE(pm->graph->activeSelf());
    EXPECT_EQ(marked(), std::vector<int>{}) << "no page, no mark";
    EXPECT_EQ(marker->selected(), -1);

    pp->Cont();
    pp->Paus();
    Frame();
    EXPECT_EQ(marked(), std::vector<int>{0}) << "reopened on the game page";
}

// A confirmation takes every press over the menu; the gamepad's focus keeps to it as well, so the
// d-pad cannot reach (and A cannot press) a control of the page behind the dialog.
TEST_F(PauseMenuTest, WhileAConfirmationIsUpTheGamepadReachesOnlyItsButtons) {
    pp->Paus();
    auto* nav = Object("Player")->AddComponent<GamepadNavigator>();
    Frame();
    // Pointers to members let one loop run the same checks on all three confirmations. `bld` is
    // not set here, so confmenu asks its question and does not close the menu.
    for (eng::Ref<eng::GameObject> PauseMenu::*dialog : {&PauseMenu::deskquite, &PauseMenu::menuquite, &PauseMenu::resetquite}) {
        if (dialog == &PauseMenu::resetquite)
            pm->confreset();
        else if (dialog == &PauseMenu::deskquite)
            pm->confdesk();
        else
            pm->confmenu();
        Frame();
        eng::GameObject* shown = (pm->*dialog).Get();
        ASSERT_TRUE(shown && shown->activeSelf());
        std::set<std::string> reached;
        // Eight steps over two buttons go round several times, so a control behind the dialog
        // would turn up.
        for (int i = 0; i < 8; ++i) {
            eng::GameObject* go = nav->Move(1);
            ASSERT_NE(go, nullptr);
            EXPECT_TRUE(go->transform().IsChildOf(shown->transform())) << go->name << " behind " << shown->name;
            reached.insert(go->name);
        }
        EXPECT_EQ(reached, (std::set<std::string>{"Yes", "No"})) << shown->name;
        EXPECT_EQ(nav->controls, 2);
        shown->SetActive(false);
        Frame();
    }
    nav->Move(1);
    EXPECT_GT(nav->controls, 8) << "the whole menu again once the dialog is gone";
}

TEST_F(PauseMenuTest, MapsOpensTheBrowserBeforeResumingAndWeaponsAfter) {
    SetSpeed(0.6f);
    pp->Paus();
    pm->Maps();
    ASSERT_EQ(g_calls.calls, std::vector<std::string>{"MapViewer"});
    // `timeScales` runs parallel to `calls`: entry 0 was recorded at scale 0, so the viewer was
    // called before the resume; entry 1 below has 0.6, so the changer was called after it.
    EXPECT_EQ(g_calls.timeScales[0], 0.0f) << "the map browser opens while still paused";
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.6f);

    pp->Paus();
    pm->Weaponry();
    ASSERT_EQ(g_calls.calls, (std::vector<std::string>{"MapViewer", "Changer"}));
    EXPECT_FLOAT_EQ(g_calls.timeScales[1], 0.6f) << "the weapon browser opens after resuming";
}

TEST_F(PauseMenuTest, StorePagesInTheBrowser) {
    pm->GamePage(false);
    pm->GamePage(true);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], std::string(StoreAddress::kDefaultStorePrefix) + "QuarryWorks.RubbleSandbox");
    EXPECT_EQ(urls[1], StoreAddress::kDefaultDeveloperPage);
    // Every space of the product name goes; the company name is kept as it is.
    EXPECT_EQ(StoreAddress::StorePage("https://s.example/", "Quarry", " Big  Rock Box "), "https://s.example/Quarry.BigRockBox");
    // The name is read when the page is opened, so a change after the scene start counts, and so
    // does the prefix set on the menu in place of the default. The address is the prefix, the
    // company, a dot and the name without its spaces.
    app.SetProductName("Rubble Sandbox Deluxe");
    pm->storePrefix = "https://apps.example.org/details?id=";
    pm->GamePage(false);
    EXPECT_EQ(urls.back(), "https://apps.example.org/details?id=QuarryWorks.RubbleSandboxDeluxe");
}

TEST_F(PauseMenuTest, QualityPresetsReachTheRenderer) {
    // Added after the menu has started, so Quality must look the renderer up at the call. Trying 0
    // and then 1 shows that the level really changes.
    auto& render = world.AddSystem<eng::RenderSystem>();  // headless
    pm->Quality(0);
    EXPECT_EQ(render.GetQualityLevel(), 0);
    pm->Quality(1);
    EXPECT_EQ(render.GetQualityLevel(), 1);
}

}  // namespace
