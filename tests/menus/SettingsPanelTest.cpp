// The settings panel on the game interface layout in a real game scene: the restore steps of a first
// run and of a store with every flag set, the flag convention of every toggle, the clamps of the debris
// limit and level, gravity, clearing debris, music volume, the field of view at start, the joystick
// type, the game-speed slider through pointer input, refused non-finite values and the reset to
// defaults.
#include <algorithm>
#include <cmath>
#include <limits>

#include "MenusWorld.h"
#include "controls/LookRotator.h"
#include "controls/VariableJoystick.h"
#include "destruction/DebrieSet.h"
#include "destruction/RegisterDestructionComponents.h"
#include "menus/MusVolume.h"
#include "menus/Pausepress.h"
#include "platform/app/LogCapture.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace {

using nlohmann::json;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// The scene objects the panel works on besides the layout: music with MusVolume, the post-processing
/// object and a ground.
json PanelExtras(json more = json::array()) {
    json extra = json::array({
        {{"name", "Music"},
         {"components", {{{"type", "AudioSource"}, {"volume", 1.0}}, {{"type", "MusVolume"}}}}},
        {{"name", "PostProcess"}, {"components", {{{"type", "PostProcess"}}}}},
        {{"name", "Ground"},
         {"position", {0, -0.5, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}}}}},
    });
    for (const auto& m : more) extra.push_back(m);
    return extra;
}

/// A debris piece resting on the ground, spread out so that none touch.
json Piece(int i) {
    // The box is 0.4 high and centred at 0.21, so its underside is 0.01 above the ground's top at
    // 0. Pieces stand 2 apart and are 0.4 wide, which leaves 1.6 between them. There is no
    // Rigidbody here; the piece gets one when it starts.
    return {{"name", "Piece " + std::to_string(i)},
            {"tag", "Debries"},
            {"position", {i * 2.0, 0.21, 0}},
            {"components", {{{"type", "BoxCollider"}, {"size", {0.4, 0.4, 0.4}}}, {{"type", "DebrieSet"}}}}};
}

// The scene is not loaded by the fixture but by each test's own call of Load, so a test can first
// write to the store what the scene start should find.
class SettingsPanelTest : public menutest::MenusWorld {
protected:
    SettingsPanelTest() {
        RegisterDestructionComponents();
        eng::RegisterAudioComponents();
    }

    void Load(json more = json::array()) {
        LoadGame(GameScene(PanelExtras(std::move(more))));
        pm = Find<PauseMenu>();
        pp = Find<Pausepress>();
        ASSERT_TRUE(pm && pp && scenesettings::SS);
    }
    /// A new run of the application on the same store: class-wide settings back to their initial
    /// values, then the game scene.
    void Restart(json more = json::array()) {
        // The store object stays while the class-wide values go back; left alone, they would carry
        // the old choices over and hide a value that was never stored. `gams` belongs to PauseMenu
        // and is reset apart. The new scene has new objects, so Load looks up `pm` and `pp` again.
        scenesettings::ResetClassSettings();
        PauseMenu::gams = 0.25f;
        Load(std::move(more));
    }
    bool Flag(const char* key) const { return prefs->HasKey(key); }
    eng::Camera* Camera() { return PauseMenu::Player->GetComponent<eng::Camera>(); }
    /// Taps the screen point of `rt` at fraction `fx` of its width, half way up.
    void TapOn(const eng::RectTransform& rt, float fx) {
        const eng::Rect r = rt.ScreenRect();
        const eng::Vec2 p(r.x + r.width * fx, r.y + r.height * 0.5f);
        input.InjectTouch(1, eng::TouchPhase::Began, p);
        Frame();
        input.InjectTouch(1, eng::TouchPhase::Ended, p);
        Frame();
    }

    eng::AudioSystem& audio = world.AddSystem<eng::AudioSystem>(eng::AudioOutput::Null);
    PauseMenu* pm = nullptr;
    Pausepress* pp = nullptr;
};

/// Every toggle of the panel: its control, handler, flag and the setting it drives.
struct ToggleCase {
    const char* name;
    eng::Ref<eng::Toggle> PauseMenu::*toggle;
    void (*handler)(PauseMenu&, bool);
    const char* key;
    // Says which state the key stands for. With false, as for NoSmoke, a stored key means off and
    // a missing one on; with true, as for HightFPS, a stored key means on.
    bool flagMeansOn;
    bool (*setting)(PauseMenu&);
};

bool ExplosionShown(PauseMenu&) { return scenesettings::explosion == 1; }
bool ContactDamage(PauseMenu&) { return scenesettings::SS->ProDest; }
bool CollapsesOn(PauseMenu&) { return scenesettings::SS->Collapses; }
bool LightOn(PauseMenu&) { return scenesettings::SS->Light; }
bool AddDebOn(PauseMenu&) { return scenesettings::SS->AdditionDebs; }
bool PostProcOn(PauseMenu& pm) { return pm.postProcessing && pm.postProcessing->activeSelf(); }
bool SmokeOn(PauseMenu&) { return scenesettings::SS->Smoke; }
bool Fps60(PauseMenu& pm) { return pm.world().Service<eng::AppServices>()->TargetFrameRate() == 60; }

// Three tests run over these rows. `handler` calls the operation directly, `toggle` reaches the
// control bound to it, and `setting` reads the effect in the game, so a control that merely looks
// right is not enough. A new toggle needs a row here to be covered.
const ToggleCase kToggles[] = {
    {"explosion visuals", &PauseMenu::EVisTgl, [](PauseMenu& m, bool on) { m.ToggleVisExplosion(on); }, "NoVisExpl", false, ExplosionShown},
    {"collision damage", &PauseMenu::CDmgTgl, [](PauseMenu& m, bool on) { m.ToggleCollisionDamage(on); }, "NoColDamage", false, ContactDamage},
    {"collapses", &PauseMenu::CollapsTgl, [](PauseMenu& m, bool on) { m.ToggleCollapses(on); }, "NoCollapses", false, CollapsesOn},
    {"explosion light", &PauseMenu::ExLightTgl, [](PauseMenu& m, bool on) { m.LightExpl(on); }, "NoLight", false, LightOn},
    {"additional debris", &PauseMenu::addDebTgl, [](PauseMenu& m, bool on) { m.AdditDeb(on); }, "NoAddDeb", false, AddDebOn},
    {"post-processing", &PauseMenu::postProcTgl, [](PauseMenu& m, bool on) { m.AmbientOcclusion(on); }, "NoPostProc", false, PostProcOn},
    {"60 fps", &PauseMenu::hightFPSTgl, [](PauseMenu& m, bool on) { m.HightFPS(on); }, "HightFPS", true, Fps60},
    {"smoke", &PauseMenu::smokeTgl, [](PauseMenu& m, bool on) { m.SmokeToggle(on); }, "NoSmoke", false, SmokeOn},
};

TEST_F(SettingsPanelTest, FirstStartRestoresTheDefaultsAndTurnsContactDamageOn) {
    Load();
    for (const ToggleCase& c : kToggles) {
        ASSERT_TRUE(pm->*c.toggle) << c.name << " is bound in the layout";
        // An empty store gives the opposite of `flagMeansOn`: on for the seven toggles whose key
        // marks off, and off for 60 fps, both in the control and in the game.
        EXPECT_EQ((pm->*c.toggle)->isOn(), !c.flagMeansOn) << c.name;
        EXPECT_EQ(c.setting(*pm), !c.flagMeansOn) << c.name;
        EXPECT_FALSE(Flag(c.key)) << c.name << ": no flag after a first start";
    }
    EXPECT_TRUE(scenesettings::SS->ProDest) << "contact damage is on after Begin although the wake set it off";
    EXPECT_EQ(app.TargetFrameRate(), 30);
    ASSERT_TRUE(pm->jostick);
    // The types are 0 Fixed, 1 Floating and 2 Dynamic, and `jostickVarious` holds one note for
    // each in the same order, of which the chosen one alone is shown.
    EXPECT_EQ(pm->jostick->joystickType, JoystickType::Fixed);
    ASSERT_EQ(pm->jostickVarious.size(), 3u);
    EXPECT_TRUE(pm->jostickVarious[0]->activeSelf());
    EXPECT_FALSE(pm->jostickVarious[1]->activeSelf());
    EXPECT_FALSE(pm->jostickVarious[2]->activeSelf());
    EXPECT_EQ(pm->debsLvlSlid->value(), 0.0f);
    EXPECT_EQ(scenesettings::SS->explosionPack, 0);
    EXPECT_EQ(pm->explPackDrop->value(), 0);
    EXPECT_EQ(scenesettings::SS->maxDebris, 200);
    EXPECT_EQ(pm->debsLimSld->value(), 200.0f);
    EXPECT_EQ(pm->colDrop->value(), 1) << "collision quality shows its initial value";
    EXPECT_NEAR(pm->GravitySld->value(), std::sqrt(9.81f), 1e-4f);
    ASSERT_TRUE(pm->Ms);
    EXPECT_FLOAT_EQ(pm->Ms->volume, 0.2f) << "the music at the initial music volume";
    EXPECT_FLOAT_EQ(Camera()->fieldOfView, 72.0f) << "no stored field of view: the camera keeps its own";
}

TEST_F(SettingsPanelTest, EveryToggleKeepsItsFlagByTheConvention) {
    Load();
    for (const ToggleCase& c : kToggles) {
        SCOPED_TRACE(c.name);
        // Changes and repeats in both directions, so setting a state twice must leave the same
        // flag as setting it once.
        for (bool on : {false, true, true, false, false}) {
            c.handler(*pm, on);
            EXPECT_EQ(c.setting(*pm), on);
            // The key is there exactly when the state is the one it marks. NoSmoke with `on`
            // false: false == false holds, so it is stored; HightFPS with `on` false: false ==
            // true fails, so there is no key.
            EXPECT_EQ(Flag(c.key), on == c.flagMeansOn);
            if (Flag(c.key)) {
                EXPECT_EQ(prefs->KindOf(c.key), eng::PrefKind::String);
                EXPECT_EQ(prefs->GetString(c.key, "x"), "");
            }
        }
        // The control runs its handler: a player's click flips the flag too.
        (pm->*c.toggle)->SetIsOn(!(pm->*c.toggle)->isOn());
        EXPECT_EQ(Flag(c.key), (pm->*c.toggle)->isOn() == c.flagMeansOn);
    }
}

TEST_F(SettingsPanelTest, AStoreWithEveryFlagSetRestoresEveryToggleOffAndAppliesIt) {
    for (const ToggleCase& c : kToggles)
        if (!c.flagMeansOn) prefs->SetString(c.key, "");
    prefs->SetString("HightFPS", "");
    prefs->SetInt("type", 3);
    prefs->SetInt("ExplosionPack", 2);
    prefs->SetInt("debrisLimit", 350);
    prefs->SetInt("JostType", 1);
    Load();
    for (const ToggleCase& c : kToggles) {
        EXPECT_EQ((pm->*c.toggle)->isOn(), c.flagMeansOn) << c.name;
        EXPECT_EQ(c.setting(*pm), c.flagMeansOn) << c.name;
        EXPECT_TRUE(Flag(c.key)) << c.name << ": the handler rewrites the flag";
    }
    EXPECT_EQ(scenesettings::explosion, 0);
    EXPECT_EQ(app.TargetFrameRate(), 60);
    EXPECT_FALSE(pm->postProcessing->activeSelf());
    EXPECT_EQ(pm->debsLvlSlid->value(), 3.0f);
    EXPECT_EQ(scenesettings::SS->explosionPack, 2);
    EXPECT_EQ(pm->explPackDrop->value(), 2);
    EXPECT_EQ(scenesettings::SS->maxDebris, 350);
    EXPECT_EQ(pm->debsLimSld->value(), 350.0f);
    EXPECT_EQ(pm->jostick->joystickType, JoystickType::Floating);
    EXPECT_EQ(pm->jostTypeDrop->value(), 1);
    EXPECT_TRUE(pm->jostickVarious[1]->activeSelf());
    EXPECT_FALSE(pm->jostickVarious[0]->activeSelf());
}

TEST_F(SettingsPanelTest, DebrisLimitTruncatesClampsAndDissolvesTheSurplusAtResume) {
    // The value loses its fraction and is held to 0 to 10000: 199.9 gives 199, 0.9 gives 0,
    // 12345.9 gives 10000. 1e30 does not fit an int, so it must be limited before it is converted.
    // 350 stands last because the restart further down expects that limit back.
    const struct {
        float in;
        int stored;
    } cases[] = {{-5.0f, 0}, {-3.0f, 0}, {10000.7f, 10000}, {20000.0f, 10000}, {12345.9f, 10000},
                 {199.9f, 199},  {0.9f, 0}, {1e30f, 10000}, {350.0f, 350}};
    Load();
    for (const auto& c : cases) {
        pm->DebrisLimit(c.in);
        EXPECT_EQ(scenesettings::SS->maxDebris, c.stored) << c.in;
        EXPECT_EQ(prefs->GetInt("debrisLimit", -99), c.stored) << c.in;
        EXPECT_EQ(prefs->KindOf("debrisLimit"), eng::PrefKind::Int);
    }

    json pieces = json::array();
    for (int i = 0; i < 6; ++i) pieces.push_back(Piece(i));
    Restart(pieces);
    ASSERT_EQ(scenesettings::SS->maxDebris, 350) << "the last stored limit comes back";
    ASSERT_EQ(world.scene().CountWithTag("Debries"), 6);
    pp->Paus();
    pm->debsLimSld->SetValue(2.0f);  // the slider is bound to DebrisLimit
    EXPECT_EQ(scenesettings::SS->maxDebris, 2);
    // A frame passes while paused with six pieces and the new limit of 2; the limit is enforced by
    // the resume, which dissolves 6 - 2 = 4.
    Frame();
    EXPECT_EQ(world.scene().CountWithTag("Debries"), 6) << "nothing goes before play resumes";
    pm->Contin();
    Frame();
    EXPECT_EQ(world.scene().CountWithTag("Debries"), 2) << "the surplus is dissolved at resume";
}

TEST_F(SettingsPanelTest, DebrisLevelTruncatesTowardZeroAndClamps) {
    // Truncated toward zero, then held to -1 to 5: -2.5 becomes -2 and then -1, while -0.9 becomes
    // 0, where rounding down would give -1. 5.7 and 9 both end at 5.
    const struct {
        float in;
        int level;
    } cases[] = {{5.7f, 5}, {-2.5f, -1}, {9.0f, 5}, {-0.9f, 0}, {2.99f, 2}, {-1.0f, -1}};
    Load();
    for (const auto& c : cases) {
        pm->DebriesAmount(c.in);
        EXPECT_EQ(scenesettings::type, c.level) << c.in;
        EXPECT_EQ(prefs->GetInt("type", -99), c.level) << c.in;
    }
}

TEST_F(SettingsPanelTest, GravityPresetsAndTheSliderActAtOnce) {
    Load();
    // `slider` is the square root of `g`: 1.2787 squared is about 1.635 and 3.1321 squared about
    // 9.81. A preset must move the slider too, or the panel would show another strength than the
    // one in force.
    const struct {
        bool earthed;
        float g, slider;
    } presets[] = {{false, 1.635f, 1.2787f}, {true, 9.81f, 3.1321f}};
    for (const auto& c : presets) {
        pm->DefaultGravity(c.earthed);
        EXPECT_NEAR(physics.gravity().y, -c.g, 1e-3f);
        EXPECT_EQ(physics.gravity().x, 0.0f);
        EXPECT_NEAR(pm->GravitySld->value(), c.slider, 1e-3f);
    }
    pm->SliderGravity(2.0f);
    EXPECT_FLOAT_EQ(physics.gravity().y, -4.0f);
    pm->GravitySld->SetValue(1.5f);  // through the control
    EXPECT_FLOAT_EQ(physics.gravity().y, -2.25f);
    EXPECT_FALSE(prefs->HasKey("Gravity"));
    // Searching for "rav" catches a key such as Gravity or gravity whatever the case of its first
    // letter.
    for (const std::string& k : prefs->Keys()) EXPECT_EQ(k.find("rav"), std::string::npos) << "gravity is not stored";
}

TEST_F(SettingsPanelTest, ClearDebrisAllOrEverySecondSkippingObjectsWithoutABody) {
    json objects = json::array();
    for (int i = 0; i < 5; ++i) objects.push_back(Piece(i));
    // Tagged like debris but not pieces: one without a body, one with a body but no debris set.
    objects.push_back({{"name", "Bare"}, {"tag", "Debries"}});
    objects.push_back({{"name", "Crate"},
                       {"tag", "Debries"},
                       {"position", {30, 1, 0}},
                       {"components", {{{"type", "BoxCollider"}}, {{"type", "Rigidbody"}}}}});
    Load(objects);
    // The list is in scene order: pieces 0 to 4, then Bare, then Crate. Clearing every second
    // entry depends on that order, so the order and the pieces' bodies are checked first.
    std::vector<eng::GameObject*> tagged = world.scene().FindGameObjectsWithTag("Debries");
    ASSERT_EQ(tagged.size(), 7u);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(tagged[i]->name, "Piece " + std::to_string(i)) << "the tag list keeps scene order";
        ASSERT_TRUE(tagged[i]->GetComponent<eng::Rigidbody>()) << "pieces took their bodies";
    }
    // false takes every second entry from the first on, so Piece 0, 2 and 4 go while Piece 1 and
    // Piece 3 stay. Bare has no body and Crate no DebrieSet, so neither is dissolved, not even by
    // the full clearing below.
    pm->ClearDebr(false);
    Frame();
    auto left = [&] {
        std::vector<std::string> names;
        for (eng::GameObject* go : world.scene().FindGameObjectsWithTag("Debries")) names.push_back(go->name);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(left(), (std::vector<std::string>{"Bare", "Crate", "Piece 1", "Piece 3"}))
        << "the first, third and fifth entries are dissolved; the others stay";

    pm->ClearDebr(true);
    Frame();
    EXPECT_EQ(left(), (std::vector<std::string>{"Bare", "Crate"}));
}

TEST_F(SettingsPanelTest, MusicFollowsTheSliderWithinTheFrameOnEveryMusicSource) {
    prefs->SetFloat("MscV", 0.4f);
    Load();
    EXPECT_FLOAT_EQ(pm->Ms->volume, 0.4f) << "the music volume loaded at wake, applied by Begin";
    pp->Paus();
    ASSERT_TRUE(pm->Sound.size() == 2 && pm->Sound[1]);
    EXPECT_FLOAT_EQ(pm->Sound[1]->value(), 0.4f);
    // Moving the slider is enough: one frame later the source plays at 0.8 and the store holds it,
    // without a resume.
    pm->Sound[1]->SetValue(0.8f);
    Frame();
    EXPECT_FLOAT_EQ(pm->Ms->volume, 0.8f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("MscV"), 0.8f);
    // Something else turning the music down while the menu is open is put right the next frame.
    pm->Ms->volume = 0.1f;
    Frame();
    EXPECT_FLOAT_EQ(pm->Ms->volume, 0.8f);

    // A second music source started later takes the music volume when it starts.
    eng::GameObject* radio = world.scene().CreateObject("Radio");
    auto* src = radio->AddComponent<eng::AudioSource>();
    src->volume = 1.0f;
    radio->AddComponent<MusVolume>();
    Frame();
    EXPECT_FLOAT_EQ(src->volume, 0.8f);
    // This source is not `Ms`, which the open menu corrects each frame. Its MusVolume acts on a
    // change of the setting, so 0.05 stays until the slider moves to 0.6.
    src->volume = 0.05f;  // left alone while the setting stays
    Frame();
    EXPECT_FLOAT_EQ(src->volume, 0.05f);
    pm->Sound[1]->SetValue(0.6f);
    Frame();
    EXPECT_FLOAT_EQ(src->volume, 0.6f) << "every music source follows a change of the music volume";
    EXPECT_FLOAT_EQ(pm->Ms->volume, 0.6f);
}

TEST_F(SettingsPanelTest, TheStoredFieldOfViewIsOnTheCameraFromTheStart) {
    // 85 differs from the scene's own 72, so the camera can have it only from the store.
    prefs->SetFloat("FOV", 85.0f);
    Load();
    EXPECT_FLOAT_EQ(Camera()->fieldOfView, 85.0f);
    pp->Paus();
    EXPECT_FLOAT_EQ(pm->FOVsld->value(), 85.0f) << "the first pause reads the stored choice back, not 72";
    // The camera follows the slider while the menu is still open; after the resume the store holds
    // 95, from which the restart takes it.
    pm->FOVsld->SetValue(95.0f);
    EXPECT_FLOAT_EQ(Camera()->fieldOfView, 95.0f) << "the camera takes it at once";
    pm->Contin();
    EXPECT_FLOAT_EQ(prefs->GetFloat("FOV"), 95.0f);
    Restart();
    EXPECT_FLOAT_EQ(Camera()->fieldOfView, 95.0f);
}

TEST_F(SettingsPanelTest, JoystickTypeOutOfRangeChangesNothing) {
    Load();
    // Start from 2 and not from the initial 0, so that a refused value falling back to 0 would be
    // noticed.
    pm->SetJostType(2);
    EXPECT_EQ(pm->jostick->joystickType, JoystickType::Dynamic);
    EXPECT_EQ(prefs->GetInt("JostType"), 2);
    EXPECT_TRUE(pm->jostickVarious[2]->activeSelf());
    // Valid types are 0 to 2, one for each of the three notes; 3 is just past the end and -1 just
    // before the start.
    for (int bad : {3, 7, -1}) {
        pm->SetJostType(bad);
        EXPECT_EQ(pm->jostick->joystickType, JoystickType::Dynamic) << bad;
        EXPECT_EQ(prefs->GetInt("JostType"), 2) << bad << " stores nothing";
        EXPECT_TRUE(pm->jostickVarious[2]->activeSelf()) << bad;
    }
    pm->jostTypeDrop->SetValue(1);  // the chooser is bound to SetJostType
    EXPECT_EQ(pm->jostick->joystickType, JoystickType::Floating);
    EXPECT_EQ(prefs->GetInt("JostType"), 1);
    EXPECT_FALSE(pm->jostickVarious[2]->activeSelf());
}

TEST_F(SettingsPanelTest, GameSpeedSliderDraggedToItsEndIsThePlaySpeedAfterContinue) {
    prefs->SetInt("Tut", 1);
    Load();
    pp->Paus();
    // This is the rectangle of the whole slider, so the fraction 0.999 lies just inside its right
    // edge, where the touch still hits it.
    auto* handle = pm->GSsld->gameObject().GetComponent<eng::RectTransform>();
    ASSERT_TRUE(handle);
    TapOn(*handle, 0.999f);  // the right end of the slider
    EXPECT_FLOAT_EQ(pm->GSsld->value(), 1.0f);
    // While paused the slider changes the kept speed; the resume then puts that 1 into `rate`, the
    // time scale, the store and the HUD slider in place of the loaded 0.3.
    EXPECT_FLOAT_EQ(PauseMenu::gams, 1.0f);
    pm->Contin();
    EXPECT_FLOAT_EQ(scenesettings::rate, 1.0f);
    EXPECT_FLOAT_EQ(world.time.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("GameSpeed"), 1.0f);
    EXPECT_FLOAT_EQ(pm->hudGS->value(), 1.0f);
    pp->Paus();
    EXPECT_FLOAT_EQ(pm->GSsld->value(), 1.0f) << "the next pause shows the speed in force";
}

TEST_F(SettingsPanelTest, ValuesThatAreNotFiniteAreRefusedWithALogLine) {
    Load();
    pp->Paus();
    const float fov = Camera()->fieldOfView;
    const struct {
        const char* op;
        void (*handler)(PauseMenu&, float);
    } handlers[] = {
        {"DebrisLimit", [](PauseMenu& m, float v) { m.DebrisLimit(v); }},
        {"SliderGravity", [](PauseMenu& m, float v) { m.SliderGravity(v); }},
        {"DebriesAmount", [](PauseMenu& m, float v) { m.DebriesAmount(v); }},
        {"GameSpeed", [](PauseMenu& m, float v) { m.GameSpeed(v); }},
        {"FXvol", [](PauseMenu& m, float v) { m.FXvol(v); }},
        {"Scatter", [](PauseMenu& m, float v) { m.Scatter(v); }},
        {"Musvol", [](PauseMenu& m, float v) { m.Musvol(v); }},
        {"FOV", [](PauseMenu& m, float v) { m.FOV(v); }},
        {"Sensetivity", [](PauseMenu& m, float v) { m.Sensetivity(v); }},
        {"MasterVol", [](PauseMenu& m, float v) { m.MasterVol(v); }},
    };
    // Taken after the pause, so keys the pause itself may have written do not count as a
    // difference.
    const std::vector<std::string> keysBefore = prefs->Keys();
    for (const auto& h : handlers) {
        // A range clamp alone would not do: comparisons with NaN are false, and infinity would be
        // cut to the upper limit and stored as if chosen.
        for (float bad : {kNaN, std::numeric_limits<float>::infinity()}) {
            // A new capture for each call, so each refusal has to write its own line with the
            // operation's name.
            eng::LogCapture log(eng::LogChannel::Debug);
            h.handler(*pm, bad);
            EXPECT_TRUE(log.Contains(h.op)) << h.op << " logs the refusal";
        }
    }
    EXPECT_EQ(prefs->Keys(), keysBefore) << "nothing stored";
    EXPECT_EQ(scenesettings::SS->maxDebris, 200);
    EXPECT_EQ(scenesettings::type, 0);
    EXPECT_FLOAT_EQ(physics.gravity().y, -9.81f);
    EXPECT_FLOAT_EQ(PauseMenu::gams, 0.3f);
    EXPECT_FLOAT_EQ(Camera()->fieldOfView, fov);
    EXPECT_TRUE(std::isfinite(scenesettings::MscV) && std::isfinite(scenesettings::FXV) &&
                std::isfinite(scenesettings::sens) && std::isfinite(scenesettings::Scat));
}

TEST_F(SettingsPanelTest, ChoicesPersistAcrossARestart) {
    Load();
    pp->Paus();
    pm->explPackDrop->SetValue(1);
    pm->MastSld->SetValue(0.5f);
    pm->SensSld->SetValue(2.5f);
    pm->debsLvlSlid->SetValue(4.0f);
    pm->smokeTgl->SetIsOn(false);
    pm->colDrop->SetValue(2);
    pm->Contin();
    // The restart puts the class-wide values back first, so the choices below, such as `sens` 2.5
    // and `type` 4, can come only from the store.
    Restart();
    EXPECT_EQ(scenesettings::SS->explosionPack, 1);
    EXPECT_EQ(pm->explPackDrop->value(), 1);
    EXPECT_FLOAT_EQ(scenesettings::MastV, 0.5f);
    EXPECT_FLOAT_EQ(pm->MastSld->value(), 0.5f);
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(scenesettings::sens, 2.5f);
    EXPECT_FLOAT_EQ(Find<LookRotator>()->speed, 2.5f);
    EXPECT_EQ(scenesettings::type, 4);
    EXPECT_EQ(pm->debsLvlSlid->value(), 4.0f);
    EXPECT_FALSE(scenesettings::SS->Smoke);
    EXPECT_FALSE(pm->smokeTgl->isOn());
    EXPECT_EQ(scenesettings::col, 2);
    EXPECT_EQ(pm->colDrop->value(), 2);
}

TEST_F(SettingsPanelTest, ResetDeletesExactlyTheSettingsKeysAndRestarts) {
    Load();
    // Each settings key is made to exist, so that its absence afterwards is the work of the reset.
    for (const std::string& key : PauseMenu::SettingsKeys()) prefs->SetString(key, "");
    // Kept by others: first-run record, saved builds, language, tutorial, stick buttons and HUD flags.
    const char* kept[] = {"SV", "Map0", "Mat0", "Lang", "Tut", "ButsControl", "NoCrosshair"};
    for (const char* k : kept) prefs->SetString(k, "x");
    // Values in memory must go back as well as the keys: the next resume writes these two again
    // and would otherwise store the old choices.
    scenesettings::sens = 3.0f;
    scenesettings::liteexpl = 0;
    pp->Paus();
    pm->confreset();
    ASSERT_TRUE(pm->resetquite && pm->resetquite->activeSelf());
    pm->ResetSettings();
    for (const std::string& key : PauseMenu::SettingsKeys()) EXPECT_FALSE(prefs->HasKey(key)) << key;
    for (const char* k : kept) EXPECT_EQ(prefs->GetString(k), "x") << k;
    EXPECT_FLOAT_EQ(scenesettings::sens, 1.0f);
    EXPECT_EQ(scenesettings::liteexpl, 1);
    // The test's loader just records index 2 and loads nothing, so the values checked above were
    // reset by ResetSettings itself, not by a new scene start.
    EXPECT_EQ(loads, (std::vector<int>{2})) << "the scene restarts";
    EXPECT_FALSE(pm->resetquite->activeSelf());
}

}  // namespace

namespace {

// The settings pages at the desktop size and on phone-shaped screens: every control lies inside its
// page's viewport across (nothing clipped at the sides), sections never overlap, and a page longer
// than its viewport scrolls far enough to bring its last section fully into view.
struct ScreenCase {
    int width, height;
    bool gameScrolls;
};

// True when the rectangles overlap by more than about half a pixel on both axes, so shared edges
// and rounding do not count. Along x, with `a` ending at 100, a `b` starting at 99.6 does not
// overlap and one starting at 99 does.
bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.xMax() - 0.5f && b.x < a.xMax() - 0.5f && a.y < b.yMax() - 0.5f && b.y < a.yMax() - 0.5f;
}

class SettingsPagesLayout : public SettingsPanelTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(SettingsPagesLayout, ControlsInsideTheViewportAndLongPagesScroll) {
    const ScreenCase sc = GetParam();
    // Set before Load so that the interface is laid out for this size from its first frame.
    input.SetScreenSize(sc.width, sc.height);
    prefs->SetInt("Tut", 1);
    Load();
    pp->Paus();
    for (int page = 0; page < 2; ++page) {
        if (page == 0) pm->GameSettings();
        else pm->GraphicSettings();
        // The page has just been shown and gets two frames to lay itself out before its rectangles
        // are read.
        Frame();
        Frame();
        eng::GameObject* root = page == 0 ? pm->game.Get() : pm->graph.Get();
        SCOPED_TRACE(root->name);
        auto* scroll = root->GetComponentInChildren<eng::ScrollRect>();
        ASSERT_TRUE(scroll);
        const eng::Rect view = scroll->gameObject().GetComponent<eng::RectTransform>()->ScreenRect();
        EXPECT_LE(view.xMax(), sc.width + 0.5f);
        EXPECT_GE(view.x, -0.5f);
        // Only the sides are checked: a control further down a long page may lie outside the
        // viewport in height until the page is scrolled.
        for (eng::Selectable* c : root->GetComponentsInChildren<eng::Selectable>()) {
            const eng::Rect r = c->gameObject().GetComponent<eng::RectTransform>()->ScreenRect();
            EXPECT_GE(r.x, view.x - 0.5f) << c->gameObject().name;
            EXPECT_LE(r.xMax(), view.xMax() + 0.5f) << c->gameObject().name;
        }
        auto* content = scroll->content.Get();
        // Each child of the scrolled content is a section and each child of a section a row;
        // hidden rows are left out below.
        std::vector<eng::Rect> sections;
        for (eng::Transform* t : content->transform().children())
            sections.push_back(t->gameObject().GetComponent<eng::RectTransform>()->ScreenRect());
        for (eng::Transform* t : content->transform().children()) {
            // Rows stack inside their section, apart from each other.
            const eng::Rect box = t->gameObject().GetComponent<eng::RectTransform>()->ScreenRect();
            std::vector<eng::Rect> rows;
            for (eng::Transform* row : t->children())
                if (row->gameObject().activeSelf()) rows.push_back(row->gameObject().GetComponent<eng::RectTransform>()->ScreenRect());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_GE(rows[i].y, box.y - 0.5f) << t->gameObject().name << " row " << i;
                EXPECT_LE(rows[i].yMax(), box.yMax() + 0.5f) << t->gameObject().name << " row " << i;
                for (std::size_t j = i + 1; j < rows.size(); ++j)
                    EXPECT_FALSE(Overlap(rows[i], rows[j])) << t->gameObject().name << " rows " << i << ", " << j;
            }
        }
        for (std::size_t i = 0; i < sections.size(); ++i)
            for (std::size_t j = i + 1; j < sections.size(); ++j)
                EXPECT_FALSE(Overlap(sections[i], sections[j])) << "sections " << i << " and " << j;
        if (page == 0) {
            EXPECT_EQ(scroll->maxOffset() > 0.0f, sc.gameScrolls);
        }
        // Far more than a page can be long, to go to its end whatever the screen size.
        scroll->ScrollTo(1e9f);
        Frame();
        const eng::Rect last = content->transform().children().back()->gameObject().GetComponent<eng::RectTransform>()->ScreenRect();
        // y grows upward and marks the lower edge of a rectangle, so the bottom of the last
        // section is in view when its y is not below that of the viewport.
        EXPECT_GE(last.y, view.y - 0.5f) << "the last section's bottom comes into view";
        scroll->ScrollTo(0.0f);
        Frame();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsPagesLayout,
                         ::testing::Values(ScreenCase{1280, 720, true}, ScreenCase{2400, 1080, true},
                                           ScreenCase{1080, 2400, true}),
                         [](const auto& info) {
                             // Gives names such as 1280x720. Parameterised test names may hold
                             // letters, digits and underscores, so the two sizes are joined by a
                             // letter.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(SettingsPanelTest, DraggingEmptySpaceOrTheWheelScrollsThePageButNotPastItsEnds) {
    input.SetScreenSize(2400, 1080);
    prefs->SetInt("Tut", 1);
    Load();
    pp->Paus();
    Frame();
    auto* scroll = pm->game->GetComponentInChildren<eng::ScrollRect>();
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->maxOffset(), 100.0f);
    // A drag upwards that starts on a section's heading (no control there) moves the page down.
    auto* heading = pm->game->GetComponentInChildren<eng::Text>();
    const eng::Rect h = heading->gameObject().GetComponent<eng::RectTransform>()->ScreenRect();
    eng::Vec2 p(h.x + 20.0f, h.y + h.height * 0.5f);
    input.InjectTouch(1, eng::TouchPhase::Began, p);
    Frame();
    // Ten steps of 20 make a drag of 200 upward, one step per frame as from a finger. The check
    // asks for just over 50, which leaves room for a start threshold and for the end of the page.
    for (int i = 0; i < 10; ++i) {
        p.y += 20.0f;
        input.InjectTouch(1, eng::TouchPhase::Moved, p);
        Frame();
    }
    input.InjectTouch(1, eng::TouchPhase::Ended, p);
    Frame();
    EXPECT_GT(scroll->offset(), 50.0f);
    // Both calls go far beyond the page, so the offset must stop at its limits, `maxOffset()` and
    // 0.
    scroll->ScrollBy(1e6f);
    EXPECT_FLOAT_EQ(scroll->offset(), scroll->maxOffset());
    scroll->ScrollBy(-1e6f);
    EXPECT_EQ(scroll->offset(), 0.0f);
}

}  // namespace
