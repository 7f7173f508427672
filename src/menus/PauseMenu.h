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

/// The pause menu panel: freezes and resumes play, keeps the game speed to resume at, and is the hub
/// to the settings pages, the help page, the quality presets, the quit confirmations, a restart, the map
/// and weapon browsers and the game's pages in the browser. Initialised once per scene by the pause
/// button (Pausepress) through Begin, which publishes it as PM.
class PauseMenu : public eng::Component {
public:
    /// The published menu of the running scene (set by Begin).
    static eng::Ref<PauseMenu> PM;
    /// Game speed to restore when play resumes; 0.25 until the first menu initialises.
    static float gams;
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
    /// Start of the store page address (company, "." and product name follow).
    std::string storePrefix = StoreAddress::kDefaultStorePrefix;
    /// The developer page address.
    std::string developerPage = StoreAddress::kDefaultDeveloperPage;

    /// The settings panel's restore steps, run inside Begin after the menu is published; empty until
    /// the settings panel installs them.
    static std::function<void(PauseMenu&)> panelRestore;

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

    /// Registered type name of the launcher component (found on Player when `gun` is not set).
    static constexpr const char* kLauncherType = "SLite";
    /// Build index of the menu scene.
    static constexpr int kMenuScene = 1;

    static void Reflect(eng::TypeBuilder<PauseMenu>& t);

private:
    void Show(const eng::Ref<eng::GameObject>& o, bool show);
    void FreePointer();
    /// Calls operation `op` of the component registered as `type` on Player; false when absent.
    bool CallOnPlayer(const char* type, const char* op);
};
