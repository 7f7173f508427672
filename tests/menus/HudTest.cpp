// The heads-up display on the game interface layout: the persisted on/off choices, hiding and showing
// with exact opacities, the freeze toggle against the speed slider, and the frame-rate and body
// counters, which run in real time and so keep going while the game is paused.
#include "MenusWorld.h"
#include "menus/FPSshower.h"
#include "menus/HUDController.h"
#include "menus/Pausepress.h"
#include "menus/StatBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace {

// A shown rate: the prefix, then a whole number within a frame of `rate` (the first interval after a
// start also counts the starting frame).
void ExpectRate(const std::string& shown, const std::string& prefix, int rate) {
    ASSERT_EQ(shown.rfind(prefix, 0), 0u) << shown;
    const std::string digits = shown.substr(prefix.size());
    ASSERT_FALSE(digits.empty()) << "no rate shown";
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << shown;
    const int v = std::stoi(digits);
    EXPECT_GE(v, rate - 1) << shown;
    EXPECT_LE(v, rate + 2) << shown;
}

class HudTest : public menutest::MenusWorld {
protected:
    void Load() {
        // The stand-alone "FPS:" label is no longer part of the layout (the bar shows the rate); it is
        // tested on an object of its own.
        LoadGame(GameScene(nlohmann::json::array({nlohmann::json::parse(R"({
            "name": "FPS Label", "id": "fpsLabel",
            "components": [{"type": "RectTransform"}, {"type": "Text", "text": "FPS:0"},
                           {"type": "FPSshower", "fpsT": {"ref": "fpsLabel"}}]})")})));
        hud = Find<HUDController>();
        bar = Find<StatBar>();
        label = Find<FPSshower>();
        ASSERT_TRUE(hud && bar && label);
    }
    eng::Slider* speedSlider() { return hud->hudGS->GetComponentInChildren<eng::Slider>(true); }
    HUDController* hud = nullptr;
    StatBar* bar = nullptr;
    FPSshower* label = nullptr;
};

TEST_F(HudTest, EmptyStoreDefaults) {
    Load();
    EXPECT_FALSE(hud->hudGS->activeSelf()) << "game-speed slider hidden";
    EXPECT_FALSE(hud->gamspeedTgl->isOn());
    EXPECT_TRUE(hud->crosshair->activeSelf()) << "crosshair shown";
    EXPECT_TRUE(hud->crosshairTgl->isOn());
    EXPECT_TRUE(bar->cntFPS);
    EXPECT_TRUE(bar->cntRBs);
    EXPECT_TRUE(bar->fpsTgl->isOn());
    EXPECT_TRUE(bar->objsTgl->isOn());
    EXPECT_TRUE(bar->fpsT->transform().parent()->gameObject().activeSelf());
    EXPECT_TRUE(bar->objsT->transform().parent()->gameObject().activeSelf());
    EXPECT_TRUE(label->enabled());
    EXPECT_TRUE(label->fpsT->gameObject().activeInHierarchy()) << "the FPS: label is shown";
    for (const char* k : {"HUDgs", "NoCrosshair", "FPShd", "RBhd"}) EXPECT_FALSE(prefs->HasKey(k)) << k;
}

TEST_F(HudTest, ThirtyOneFramesInFiftyTwoHundredthsShowFiftyNine) {
    Load();
    // Restart both measurements at the same moment, between frames.
    bar->ResetFPS(false);
    label->ResetMe(false);
    Frame();  // the bar's routine sees its flag off and ends
    bar->ResetFPS(true);  // counts this moment as its first frame
    label->ResetMe(true);
    const float small = 0.0161f;
    // The bar: 1 + 29 frames before the half second, the 31st at 0.52 s.
    for (int i = 0; i < 29; ++i) Frame(small);
    EXPECT_EQ(bar->frames, 30);
    Frame(0.52f - 29 * small);
    EXPECT_NEAR(bar->fps, 31.0f / 0.52f, 1e-2f);
    EXPECT_EQ(bar->fpsT->text, "59");
    EXPECT_EQ(bar->frames, 0);

    // The label counts in its frame updates: 31 of them, the last at 0.52 s after it was enabled.
    label->ResetMe(false);
    label->ResetMe(true);
    for (int i = 0; i < 30; ++i) Frame(small);
    Frame(0.52f - 30 * small);
    EXPECT_NEAR(label->fps, 31.0f / 0.52f, 1e-2f);
    EXPECT_EQ(label->fpsT->text, "FPS:59");
}

TEST_F(HudTest, CountersKeepRunningWhilePaused) {
    Load();
    Find<Pausepress>()->Paus();
    ASSERT_EQ(world.time.timeScale, 0.0f);
    bar->fpsT->text = "";
    label->fpsT->text = "";
    for (int i = 0; i < 40; ++i) Frame(1.0f / 60.0f);
    ExpectRate(bar->fpsT->text, "", 60);
    ExpectRate(label->fpsT->text, "FPS:", 60);
}

TEST_F(HudTest, BodyCountRefreshesEverySecondWhilePaused) {
    using nlohmann::json;
    json boxes = json::array();
    for (int i = 0; i < 3; ++i)
        boxes.push_back({{"name", "Crate"}, {"position", {i * 2, 1, 5}},
                         {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}}}});
    LoadGame(GameScene(boxes));
    hud = Find<HUDController>();
    bar = Find<StatBar>();
    ASSERT_TRUE(bar);
    Frame();
    Find<Pausepress>()->Paus();
    ASSERT_EQ(world.time.timeScale, 0.0f);
    for (int i = 0; i < 65; ++i) Frame(1.0f / 60.0f);
    EXPECT_EQ(bar->objsT->text, "3");
    // Bodies removed while paused leave the count within the next second.
    int removed = 0;
    for (const auto& o : world.scene().objects())
        if (o->name == "Crate" && removed < 2) {
            world.scene().Destroy(o.get());
            ++removed;
        }
    for (int i = 0; i < 65; ++i) Frame(1.0f / 60.0f);
    int left = 0;
    for (const auto& o : world.scene().objects()) left += o->name == "Crate";
    EXPECT_EQ(left, 1);
    EXPECT_EQ(bar->objsT->text, "1");
    EXPECT_EQ(physics.bodyCount(), 1);
}

TEST_F(HudTest, FrameRateSwitchedOffStaysOffAtTheNextStart) {
    Load();
    const std::size_t routines = world.routineCount();
    bar->ResetFPS(true);
    bar->ResetFPS(true);
    EXPECT_EQ(world.routineCount(), routines) << "one routine per counter at most";

    bar->fpsTgl->SetIsOn(false);
    EXPECT_TRUE(prefs->HasKey("FPShd"));
    EXPECT_FALSE(bar->cntFPS);
    EXPECT_FALSE(bar->fpsT->transform().parent()->gameObject().activeSelf());
    bar->objsTgl->SetIsOn(false);
    EXPECT_TRUE(prefs->HasKey("RBhd"));

    Load();
    EXPECT_FALSE(bar->cntFPS);
    EXPECT_FALSE(bar->fpsTgl->isOn());
    EXPECT_FALSE(bar->cntRBs);
    EXPECT_FALSE(label->enabled());
    EXPECT_FALSE(label->fpsT->gameObject().activeSelf()) << "the FPS: label is hidden too";
    const std::string shown = label->fpsT->text;
    for (int i = 0; i < 60; ++i) Frame(0.02f);
    EXPECT_EQ(label->fpsT->text, shown) << "a disabled label does not count";

    bar->fpsTgl->SetIsOn(true);
    label->ResetMe(true);  // a label of its own would have its own toggle
    EXPECT_FALSE(prefs->HasKey("FPShd"));
    EXPECT_TRUE(label->enabled());
    for (int i = 0; i < 40; ++i) Frame(0.02f);
    ExpectRate(bar->fpsT->text, "", 50);
    ExpectRate(label->fpsT->text, "FPS:", 50);
}

TEST_F(HudTest, HidingFadesImagesToATenthAndShowingRestoresThemExactly) {
    Load();
    std::vector<float> before;
    for (const auto& img : hud->hudimg) before.push_back(img->color.a);
    ASSERT_FALSE(before.empty());
    const eng::Vec3 rgb(hud->hudimg[0]->color);
    hud->HUDstat(false);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(hud->hudimg[i]->color.a, before[i] * 0.1f) << i;
    EXPECT_EQ(eng::Vec3(hud->hudimg[0]->color), rgb) << "colour channels unchanged";
    for (const auto& o : hud->hudhide) EXPECT_FALSE(o->activeSelf());
    hud->HUDstat(false);  // hiding twice does not lose the opacity to restore
    hud->HUDstat(true);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(hud->hudimg[i]->color.a, before[i]) << i;
    for (const auto& o : hud->hudhide) {
        if (o != hud->hudGS) {
            EXPECT_TRUE(o->activeSelf()) << o->name;
        }
    }
    EXPECT_FALSE(hud->hudGS->activeSelf()) << "the speed slider comes back only when chosen";

    hud->gamspeedTgl->SetIsOn(true);
    EXPECT_TRUE(prefs->HasKey("HUDgs"));
    EXPECT_TRUE(hud->hudGS->activeSelf());
    hud->HUDstat(false);
    hud->HUDstat(true);
    EXPECT_TRUE(hud->hudGS->activeSelf());
}

TEST_F(HudTest, FreezeIgnoresTheSliderUntilReleased) {
    Load();
    hud->gamspeedTgl->SetIsOn(true);
    speedSlider()->SetValue(0.6f);
    EXPECT_FLOAT_EQ(scenesettings::rate, 0.6f);
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.6f);
    hud->PauseTime(true);
    EXPECT_EQ(scenesettings::rate, 0.0f);
    EXPECT_EQ(world.time.timeScale, 0.0f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("GameSpeed"), 0.6f);
    speedSlider()->SetValue(0.8f);
    EXPECT_EQ(world.time.timeScale, 0.0f) << "the slider has no effect while frozen";
    hud->PauseTime(false);
    EXPECT_FLOAT_EQ(scenesettings::rate, 0.8f);
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.8f);
}

TEST_F(HudTest, SpeedSliderAndCrosshairChoicesPersist) {
    Load();
    hud->gamspeedTgl->SetIsOn(true);
    hud->crosshairTgl->SetIsOn(false);
    EXPECT_FALSE(hud->crosshair->activeSelf());
    EXPECT_TRUE(prefs->HasKey("NoCrosshair"));
    Load();
    EXPECT_TRUE(hud->hudGS->activeSelf());
    EXPECT_TRUE(hud->gamspeedTgl->isOn());
    EXPECT_FALSE(hud->crosshair->activeSelf());
    EXPECT_FALSE(hud->crosshairTgl->isOn());
    hud->crosshairTgl->SetIsOn(true);
    hud->gamspeedTgl->SetIsOn(false);
    EXPECT_FALSE(prefs->HasKey("NoCrosshair"));
    EXPECT_FALSE(prefs->HasKey("HUDgs"));
}

}  // namespace

namespace {

// Hiding the HUD hides the stat bar's own object, which ends its counting routines; showing it again
// must set both counters counting again (they stayed on).
TEST_F(HudTest, CountersCountAgainAfterTheHudIsHiddenAndShown) {
    Load();
    eng::Toggle* hide = On<eng::Toggle>("Hide Toggle");
    ASSERT_TRUE(hide);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        hide->SetIsOn(!hide->isOn());  // the player's tap: hides
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_FALSE(bar->gameObject().activeInHierarchy());
        hide->SetIsOn(!hide->isOn());  // shows again
        EXPECT_TRUE(bar->gameObject().activeInHierarchy());
        bar->fpsT->text = "";
        bar->objsT->text = "";
        for (int i = 0; i < 75; ++i) Frame(1.0f / 60.0f);
        ExpectRate(bar->fpsT->text, "", 60);
        EXPECT_FALSE(bar->objsT->text.empty()) << "the body count refreshes again";
        EXPECT_TRUE(bar->cntFPS && bar->cntRBs);
    }
}

// A hidden HUD leaves a clean view: of the play controls only the hide toggle stays, and the look
// area still turns the view.
TEST_F(HudTest, HidingLeavesOnlyTheToggleThatShowsItAgain) {
    prefs->SetString("HUDgs", "");
    Load();
    hud->HUDstat(false);
    for (const char* name : {"Crosshair", "Stats", "HUD Speed", "Freeze Toggle", "Pause Icon", "Move Stick", "Look Stick"}) {
        eng::GameObject* o = Object(name);
        ASSERT_TRUE(o) << name;
        EXPECT_FALSE(o->activeInHierarchy()) << name;
    }
    EXPECT_TRUE(Object("Hide Toggle")->activeInHierarchy());
    EXPECT_TRUE(Object("Look Area")->activeInHierarchy());
    hud->HUDstat(true);
    for (const char* name : {"Crosshair", "Stats", "HUD Speed", "Freeze Toggle", "Pause Icon", "Move Stick", "Look Stick"})
        EXPECT_TRUE(Object(name)->activeInHierarchy()) << name;
}

// One frame-rate readout on the screen: the statistics bar's.
TEST_F(HudTest, OneFrameRateReadout) {
    LoadGame();
    EXPECT_EQ(Find<FPSshower>(), nullptr);
    int shown = 0;
    for (eng::Text* t : world.scene().FindObjectsOfType<eng::Text>(false))
        shown += t->text.rfind("FPS", 0) == 0 ? 1 : 0;
    EXPECT_EQ(shown, 1) << "the bar's caption only";
}

}  // namespace
