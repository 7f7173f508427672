/*
 * Runs the pause panel, moving values between its sliders, scenesettings and the preference store.
 * Begin has to come first, since it sets the static Player that Pause, Contine and CallOnPlayer
 * use. Pause fills the sliders, keeps the running speed in gams and sets the rate to 0. Contine
 * reverses this: it restores the rate, applies view and sensitivity to the player, stores the
 * settings and deactivates the panel. The page methods switch between game, graphics and help, and
 * the rest leave the scene or the game.
 */
#include "menus/PauseMenu.h"

#include <spdlog/spdlog.h>

#include "controls/LookRotator.h"
#include "menus/Pausepress.h"
#include "platform/app/AppServices.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "menus/GameSpeed.h"
#include "settings/scenesettings.h"

eng::Ref<PauseMenu> PauseMenu::PM;
// The speed a resumed game returns to. Pause overwrites it, and HUDController::PauseTime falls
// back to it when the HUD has no slider.
float PauseMenu::gams = 0.25f;
eng::Ref<eng::GameObject> PauseMenu::Player;

namespace {

void SetSlider(const eng::Ref<eng::Slider>& s, float v) {
    // Filling the panel is not a change by the player: the handlers bound to the sliders stay quiet.
    if (s) s->SetValueWithoutNotify(v);
}

// Null without a player or without a camera on it; Pause and Contine then leave the field of view
// alone.
eng::Camera* PlayerCamera() {
    return PauseMenu::Player ? PauseMenu::Player->GetComponent<eng::Camera>() : nullptr;
}

}  // namespace

void PauseMenu::Reflect(eng::TypeBuilder<PauseMenu>& t) {
    // The reflected name "Player" further down is bound to the instance field player, not to the
    // static Player, which Begin fills from it.
    t.StaticField("gams", &PauseMenu::gams)
        .Field("bld", &PauseMenu::bld)
        .Field("controls", &PauseMenu::controls)
        .Field("body", &PauseMenu::body)
        .Field("Player", &PauseMenu::player)
        .Field("help", &PauseMenu::help)
        .Field("gun", &PauseMenu::gun)
        .Field("Sound", &PauseMenu::Sound)
        .Field("graph", &PauseMenu::graph)
        .Field("game", &PauseMenu::game)
        .Field("deskquite", &PauseMenu::deskquite)
        .Field("menuquite", &PauseMenu::menuquite)
        .Field("pausepresser", &PauseMenu::pausepresser)
        .Field("hudGS", &PauseMenu::hudGS)
        .Field("GSsld", &PauseMenu::GSsld)
        .Field("ScatSld", &PauseMenu::ScatSld)
        .Field("SensSld", &PauseMenu::SensSld)
        .Field("FOVsld", &PauseMenu::FOVsld)
        .Field("storePrefix", &PauseMenu::storePrefix)
        .Field("developerPage", &PauseMenu::developerPage)
        .Op("Begin", &PauseMenu::Begin)
        .Op("Pause", &PauseMenu::Pause)
        .Op("Contine", &PauseMenu::Contine)
        .Op("Contin", &PauseMenu::Contin)
        .Op("GameSettings", &PauseMenu::GameSettings)
        .Op("GraphicSettings", &PauseMenu::GraphicSettings)
        .Op("Quality2", &PauseMenu::Quality2)
        .Op("Help", &PauseMenu::Help)
        .Op("Quality", &PauseMenu::Quality)
        .Op("Maps", &PauseMenu::Maps)
        .Op("Replay", &PauseMenu::Replay)
        .Op("Weaponry", &PauseMenu::Weaponry)
        .Op("confdesk", &PauseMenu::confdesk)
        .Op("confmenu", &PauseMenu::confmenu)
        .Op("cancle", &PauseMenu::cancle)
        .Op("desk", &PauseMenu::desk)
        .Op("menu", &PauseMenu::menu)
        .Op("ReScene", &PauseMenu::ReScene)
        .Op("GamePage", &PauseMenu::GamePage);
    ReflectSettings(t);
}

// Unset references are skipped, so a layout may leave out pages and buttons.
void PauseMenu::Show(const eng::Ref<eng::GameObject>& o, bool show) {
    if (o) o->SetActive(show);
}

void PauseMenu::FreePointer() {
    if (eng::InputSystem* input = world().GetSystem<eng::InputSystem>()) {
        input->SetCursorLocked(false);
        input->SetCursorVisible(true);
    }
}

// Finds the component by its reflected type name, so this code needs no header for it. The first
// match that is not removed decides the result; without a player or a match the answer is false.
bool PauseMenu::CallOnPlayer(const char* type, const char* op) {
    if (!Player) return false;
    for (const auto& c : Player->components())
        if (c->type() && c->type()->name == type && !c->removed()) return c->type()->Call(*c, op);
    return false;
}

void PauseMenu::Begin() {
    PM = this;
    // The layout cannot reference into the scene: by default the viewpoint is the main camera's object
    // and the launcher is the object of the launcher component on it.
    if (!player)
        if (eng::Camera* cam = eng::Camera::main(scene())) player = &cam->gameObject();
    // Copied only after the default has been chosen, so the static never misses the main camera's
    // object.
    Player = player;
    // An assigned gun is kept; otherwise the first launcher found at or below the player is taken.
    if (!gun && player)
        for (eng::Component* c : player->GetComponentsInChildren<eng::Component>(true))
            if (c->type() && c->type()->name == kLauncherType) {
                gun = &c->gameObject();
                break;
            }
    FindSceneParts();
    RestorePanel();
    GameSettings();
    // Gives gams the current speed, so a Contine without an earlier Pause does not change the rate
    // to the built-in 0.25.
    gams = scenesettings::rate;
    SetSlider(hudGS, scenesettings::rate);
}

void PauseMenu::Pause() {
    Show(controls, false);
    SetSlider(GSsld, scenesettings::rate);
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    // The default of 0.3 serves both a missing key and a missing store.
    if (Sound.size() > 0) SetSlider(Sound[0], prefs ? prefs->GetFloat("FXV", 0.3f) : 0.3f);
    if (Sound.size() > 1) SetSlider(Sound[1], prefs ? prefs->GetFloat("MscV", 0.3f) : 0.3f);
    // Takes the value from the camera, so the slider shows the view as it is now, even if
    // something changed it during play.
    if (eng::Camera* cam = PlayerCamera()) scenesettings::FOV = cam->fieldOfView;
    SetSlider(FOVsld, scenesettings::FOV);
    SetSlider(ScatSld, scenesettings::Scat);
    SetSlider(SensSld, scenesettings::sens);
    Show(gun, false);
    FreePointer();
    // Has to come before the rate is zeroed. At a rate of 0.25, gams becomes 0.25 and the rate 0;
    // the other way round gams would hold 0 and Contine would resume a frozen game.
    gams = scenesettings::rate;
    scenesettings::rate = 0.0f;
    ApplyGameSpeed();
    GameSettings();
}

// Undoes Pause step by step. Maps and Weaponry also close the panel through here.
void PauseMenu::Contine() {
    if (scenesettings::SS) scenesettings::SS->LimitUpdate();
    SetSlider(hudGS, gams);
    Show(controls, true);
    if (eng::Camera* cam = PlayerCamera()) cam->fieldOfView = scenesettings::FOV;
    Show(gun, true);
    // The rate must be set before ApplyGameSpeed, which takes no argument and works from the
    // shared value.
    scenesettings::rate = gams;
    ApplyGameSpeed();
    if (Player)
        if (auto* look = Player->GetComponent<LookRotator>()) look->speed = scenesettings::sens;
    // Without a store the values still hold in scenesettings for this run. The two sound volumes
    // that Pause reads are not among those written here.
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) {
        prefs->SetInt("type", scenesettings::type);
        prefs->SetInt("liteexpl", scenesettings::liteexpl);
        prefs->SetInt("col", scenesettings::col);
        prefs->SetInt("explosion", scenesettings::explosion);
        prefs->SetFloat("reloadmultiply", scenesettings::reloadmultiply);
        prefs->SetFloat("sens", scenesettings::sens);
        prefs->SetFloat("FOV", scenesettings::FOV);
        prefs->SetFloat("Scat", scenesettings::Scat);
    }
    gameObject().SetActive(false);
}

// Resumes through the Pausepress component instead of calling Contine directly, and clears its
// paused mark once Cont has returned.
void PauseMenu::Contin() {
    if (!pausepresser) return;
    if (auto* pp = pausepresser->GetComponent<Pausepress>()) {
        pp->Cont();
        pp->paused = false;
    }
}

void PauseMenu::GameSettings() {
    Show(graph, false);
    Show(help, false);
    Show(game, true);
}

void PauseMenu::GraphicSettings() {
    Show(game, false);
    Show(help, false);
    // A toggle: a second press closes the graphics page and leaves none of the three pages
    // showing.
    if (graph) graph->SetActive(!graph->activeSelf());
}

// Unlike GraphicSettings this only opens the page, so repeated calls cannot close it, and the
// other pages are left alone.
void PauseMenu::Quality2() {
    if (graph && !graph->activeSelf()) graph->SetActive(true);
}

void PauseMenu::Help() {
    Show(graph, false);
    Show(game, false);
    Show(help, true);
}

void PauseMenu::Quality(int i) {
    if (eng::RenderSystem* render = world().GetSystem<eng::RenderSystem>()) render->SetQualityLevel(i);
}

void PauseMenu::Maps() {
    Show(graph, false);
    Show(game, false);
    Show(help, false);
    // Called before Contine, so after a normal Pause the viewer starts while the rate is still 0
    // and the gun hidden.
    CallOnPlayer("Mapper", "MapViewer");
    Contine();
}

void PauseMenu::Replay() {
    // A missing player also gives false and leads to the same warning.
    if (!CallOnPlayer("ReplayViewer", "PlayLast")) spdlog::warn("pause menu: no replay viewer on the player");
}

void PauseMenu::Weaponry() {
    Show(graph, false);
    Show(game, false);
    Show(help, false);
    // Goes first here, unlike in Maps: Changer then runs with the speed restored, and the
    // Show(gun, true) in Contine cannot undo what it does to the gun.
    Contine();
    CallOnPlayer("Weaponer", "Changer");
}

// Closes the other confirmation first, so the two are not open together; confmenu does the same
// the other way round.
void PauseMenu::confdesk() {
    if (menuquite && menuquite->activeSelf()) menuquite->SetActive(false);
    if (deskquite && !deskquite->activeSelf()) deskquite->SetActive(true);
}

void PauseMenu::confmenu() {
    // With bld set there is no confirmation: the panel closes at once, at full speed rather than
    // at gams, and the Pausepress on the parent object is told that the pause is over.
    if (bld) {
        scenesettings::rate = 1.0f;
        world().time.timeScale = 1.0f;
        Show(body, false);
        if (eng::Transform* parent = transform().parent())
            if (auto* pp = parent->gameObject().GetComponent<Pausepress>()) pp->paused = false;
        Show(gun, true);
        gameObject().SetActive(false);
        FreePointer();
        return;
    }
    FreePointer();
    world().time.timeScale = 1.0f;
    if (deskquite && deskquite->activeSelf()) deskquite->SetActive(false);
    if (menuquite && !menuquite->activeSelf()) menuquite->SetActive(true);
}

// Closes whichever confirmation is open; the pause panel itself stays.
void PauseMenu::cancle() {
    if (deskquite && deskquite->activeSelf()) deskquite->SetActive(false);
    if (menuquite && menuquite->activeSelf()) menuquite->SetActive(false);
}

// Without application services the request goes to the world's own quit flag.
void PauseMenu::desk() {
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->Quit();
    else world().quitRequested = true;
}

void PauseMenu::menu() {
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->LoadScene(kMenuScene);
    else world().LoadScene(kMenuScene);
    // Pointer-driven menus need a cursor that is visible and not locked.
    FreePointer();
}

// Restarts the current scene by loading its own index again.
void PauseMenu::ReScene() {
    const int index = world().activeSceneIndex();
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->LoadScene(index);
    else world().LoadScene(index);
}

void PauseMenu::GamePage(bool devPage) {
    eng::AppServices* app = world().Service<eng::AppServices>();
    // No fallback here: without application services no page can be opened.
    if (!app) return;
    app->OpenURL(devPage ? developerPage : StoreAddress::StorePage(storePrefix, *app));
}
