#pragma once

#include <functional>

#include <string>
#include <vector>

#include "menus/StoreAddress.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Slider.h"

namespace eng {
class AudioSource;
class Dropdown;
class Toggle;
}  // namespace eng
class VariableJoystick;

/// The pause menu panel: freezes and resumes play, keeps the game speed to resume at, and is the hub
/// to the settings pages, the help page, the quality presets, the quit confirmations, a restart, the map
/// and weapon browsers and the game's pages in the browser. Initialised once per scene by the pause
/// button (Pausepress) through Begin, which publishes it as PM and restores the settings panel.
/// The settings panel's handlers (one per control of the game and graphics pages) are defined in
/// PauseMenuSettings.cpp.
class PauseMenu : public eng::Component {
public:
    /// The published menu of the running scene (set by Begin).
    static eng::Ref<PauseMenu> PM;
    /// Game speed to restore when play resumes; 0.25 until the first menu initialises.
    static float gams;
    /// Told when the player clears debris (ClearDebr's argument): a recording notes it.
    static std::function<void(bool all)> clearObserver;
    /// The player's viewpoint object (camera, look component, map and weapon browsers), published by Begin.
    static eng::Ref<eng::GameObject> Player;

    /// Builder mode is running (written by the builder).
    bool bld = false;
    /// The on-screen play controls; hidden while paused.
    eng::Ref<eng::GameObject> controls;
    /// Hidden when the player leaves the menu in builder mode.
    eng::Ref<eng::GameObject> body;
    /// The scene's viewpoint object (the main camera's when not set); becomes Player at Begin.
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> help;
    /// The launcher object (the launcher's on Player when not set); hidden while paused.
    eng::Ref<eng::GameObject> gun;
    /// [0] effects volume, [1] music volume.
    std::vector<eng::Ref<eng::Slider>> Sound;
    eng::Ref<eng::GameObject> graph;
    eng::Ref<eng::GameObject> game;
    /// Confirmation of quitting the application.
    eng::Ref<eng::GameObject> deskquite;
    /// Confirmation of returning to the menu scene.
    eng::Ref<eng::GameObject> menuquite;
    /// The object carrying the Pausepress.
    eng::Ref<eng::GameObject> pausepresser;
    /// The HUD game-speed slider.
    eng::Ref<eng::Slider> hudGS;
    eng::Ref<eng::Slider> GSsld;
    eng::Ref<eng::Slider> ScatSld;
    eng::Ref<eng::Slider> SensSld;
    eng::Ref<eng::Slider> FOVsld;
    // ---- settings panel ----
    /// The scene's music source (the first MusVolume's source when not set).
    eng::Ref<eng::AudioSource> Ms;
    eng::Ref<eng::Toggle> EVisTgl;
    eng::Ref<eng::Toggle> CDmgTgl;
    eng::Ref<eng::Toggle> CollapsTgl;
    eng::Ref<eng::Toggle> ExLightTgl;
    eng::Ref<eng::Toggle> smokeTgl;
    /// Camera shake at blasts and earthquakes on or off.
    eng::Ref<eng::Toggle> shakeTgl;
    eng::Ref<eng::Toggle> addDebTgl;
    /// The automatic debris limit beside the limit slider.
    eng::Ref<eng::Toggle> autoDebTgl;
    eng::Ref<eng::Toggle> postProcTgl;
    eng::Ref<eng::Toggle> hightFPSTgl;
    eng::Ref<eng::Slider> debsLvlSlid;
    /// Square root of the gravity magnitude.
    eng::Ref<eng::Slider> GravitySld;
    eng::Ref<eng::Slider> debsLimSld;
    /// Listener (master) volume.
    eng::Ref<eng::Slider> MastSld;
    /// The post-processing object (the first PostProcess's object in the scene when not set).
    eng::Ref<eng::GameObject> postProcessing;
    /// The movement stick whose mode the joystick-type chooser sets (the scene's first when not set).
    eng::Ref<VariableJoystick> jostick;
    /// One visual per joystick type; the chosen one is shown.
    std::vector<eng::Ref<eng::GameObject>> jostickVarious;
    /// Choosers that show the value in force: joystick type, explosion pack, collision quality, light
    /// explosions.
    eng::Ref<eng::Dropdown> jostTypeDrop;
    eng::Ref<eng::Dropdown> explPackDrop;
    eng::Ref<eng::Dropdown> colDrop;
    eng::Ref<eng::Dropdown> liteExplDrop;
    /// Confirmation panel for putting every setting back to its default.
    eng::Ref<eng::GameObject> resetquite;

    /// Start of the store page address (company, "." and product name follow).
    std::string storePrefix = StoreAddress::kDefaultStorePrefix;
    /// The developer page address.
    std::string developerPage = StoreAddress::kDefaultDeveloperPage;

    /// Initialisation, once per scene (from the pause button's start).
    void Begin();
    /// Freezes play and fills the panel.
    void Pause();
    /// Applies the panel, persists the settings, resumes play and closes the panel.
    void Contine();
    /// The Continue button: closes the menu through the pause button.
    void Contin();
    void GameSettings();
    /// Shows the graphics page when hidden, hides it when shown.
    void GraphicSettings();
    /// Shows the graphics page when hidden.
    void Quality2();
    void Help();
    /// Applies quality preset `i` at once (not persisted).
    void Quality(int i);
    /// Opens the map browser, then resumes.
    void Maps();
    /// Plays the last demolition again in the replay viewer (from the map's start).
    void Replay();
    /// Resumes, then opens the weapon browser.
    void Weaponry();
    void confdesk();
    /// The Menu button: leaves builder mode, or asks whether to return to the menu scene.
    void confmenu();
    void cancle();
    /// Quits the application.
    void desk();
    /// Loads the menu scene (build index 1).
    void menu();
    /// Reloads the running scene.
    void ReScene();
    /// Opens the developer page (true) or the store page (false) in the browser.
    void GamePage(bool devPage);

    // ---- settings panel handlers ----
    void ToggleVisExplosion(bool stat);
    void ToggleCollisionDamage(bool stat);
    void ToggleCollapses(bool stat);
    void LightExpl(bool stat);
    void AdditDeb(bool stat);
    /// The automatic debris limit on or off (flag "AutoDebris", off by default).
    void AutoDebris(bool stat);
    /// Post-processing on or off.
    void AmbientOcclusion(bool stat);
    /// 60 frames per second when on, 30 when off.
    void HightFPS(bool stat);
    void SmokeToggle(bool stat);
    /// Camera shake on or off (flag "NoShake" while off).
    void ShakeToggle(bool stat);
    /// Shows visual `tp` of jostickVarious and sets the stick's mode; an index outside it changes nothing.
    void SetJostType(int tp);
    void SetExplosionPack(int pack);
    /// Debris budget: truncated, clamped to 0..10000, stored; the surplus goes at resume.
    void DebrisLimit(float newval);
    /// Gravity (0, -frc², 0) at once.
    void SliderGravity(float frc);
    /// Normal (9.81) or low (9.81 / 6) gravity at once.
    void DefaultGravity(bool Earthed);
    /// Debris level: truncated, clamped to -1..5, stored.
    void DebriesAmount(float amt);
    void CollisionQuality(int i);
    /// Collapses on or off for this scene only.
    void Collapses(bool enable);
    /// Contact damage on or off for this scene only.
    void DynamicDestructions(bool enable);
    /// Dissolves all debris sets (true) or every second one (false).
    void ClearDebr(bool j);
    void ExplosionPack(int i);
    void LiteExpl(int i);
    void Explos(int i);
    /// The speed to resume at.
    void GameSpeed(float speed);
    void FXvol(float newvol);
    void Scatter(float newscat);
    void Musvol(float newvol);
    void FOV(float newvallue);
    void Sensetivity(float speed);
    /// Listener volume, 0 to 1, stored.
    void MasterVol(float newvol);
    /// Asks whether to put every setting back to its default.
    void confreset();
    /// Deletes every stored setting of the panel and of the scene settings, puts the class-wide
    /// settings back to their initial values and restarts the scene. First-run record, saved builds,
    /// language, stick and HUD choices stay.
    void ResetSettings();
    /// The keys ResetSettings deletes.
    static const std::vector<std::string>& SettingsKeys();

    /// Music follows the music volume while the menu is open.
    void Update() override;

    /// Registered type name of the launcher component (found on Player when `gun` is not set).
    static constexpr const char* kLauncherType = "SLite";
    /// Build index of the menu scene.
    static constexpr int kMenuScene = 1;

    static void Reflect(eng::TypeBuilder<PauseMenu>& t);

private:
    /// Fields and operations of the settings panel.
    static void ReflectSettings(eng::TypeBuilder<PauseMenu>& t);
    /// The settings panel's restore steps (inside Begin, after the menu is published).
    void RestorePanel();
    /// Finds the scene objects the layout cannot reference (music, post-processing, stick).
    void FindSceneParts();
    /// Sets (true) or clears (false) a flag key, deleting it only when present.
    void StoreFlag(const char* key, bool set);
    void Show(const eng::Ref<eng::GameObject>& o, bool show);
    void FreePointer();
    /// Calls operation `op` of the component registered as `type` on Player; false when absent.
    bool CallOnPlayer(const char* type, const char* op);
};
