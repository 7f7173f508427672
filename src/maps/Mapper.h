#pragma once

#include <functional>

#include <string>
#include <vector>

#include "maps/MapsPack.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

class PauseMenu;

/// The map browser on the player's viewpoint: keeps exactly one map of the catalogue in the scene as
/// the map in play, and while browsing previews the selection from the preview pose, shows day locks,
/// switches the terrain and plays or goes back. Published as M when it wakes, which is also when it
/// counts the days played.
class Mapper : public eng::Component {
public:
    /// The published browser of the running scene.
    static eng::Ref<Mapper> M;
    /// Told of every browser operation the player (or the console) calls from outside, with its
    /// argument (0 when it has none); operations that others call inside it are not told again. A
    /// recording notes them and a playback calls them at the same point.
    static std::function<void(const char* op, int arg)> observer;

    /// The pause menu (its kept game speed is PauseMenu::gams); the published menu when not set.
    eng::Ref<PauseMenu> PM;
    std::vector<MapsPack> packs;
    int cpack = 0;
    int cmapnum = 0;
    /// The map made from the selection: the map in play, or the preview while browsing.
    eng::Ref<eng::GameObject> cmap;
    /// The map in play when the browser opened, hidden while browsing.
    eng::Ref<eng::GameObject> lastmap;
    /// Days played, counted when the browser wakes.
    int daysPlay = 0;
    /// In-game menu bar, weapon controls and movement controls: hidden while browsing.
    eng::Ref<eng::GameObject> menubat;
    eng::Ref<eng::GameObject> guncontrols;
    eng::Ref<eng::GameObject> playercontrols;
    /// The game layout's root. The layout is a template of its own, so the scene cannot point into it:
    /// an unset menu bar or movement controls are the children named `menubatName`, `playercontrolsName`.
    eng::Ref<eng::GameObject> gameUi;
    std::string menubatName = "Pause Button";
    std::string playercontrolsName = "Controls";
    /// The heads-up display (crosshair, counters), hidden while browsing like the menu bar; the child of
    /// `gameUi` named `hudName` when not set.
    eng::Ref<eng::GameObject> hud;
    std::string hudName = "HUD";
    /// The selected map's name (its template's), when the layout has a label for it.
    eng::Ref<eng::Text> nameT;
    /// Shown only while browsing.
    eng::Ref<eng::GameObject> previewCam;
    eng::Ref<eng::GameObject> MapUI;
    eng::Ref<eng::GameObject> backBut;
    /// The lock overlay over a locked map; it covers the play control.
    eng::Ref<eng::GameObject> lockedObj;
    /// The days-required label; its parent is the label's panel.
    eng::Ref<eng::Text> daysT;
    /// The map counter, e.g. "2/6".
    eng::Ref<eng::Text> mapT;
    eng::Ref<eng::Dropdown> terrainTypeDD;
    /// Terrain variants, one shown at a time.
    std::vector<eng::Ref<eng::GameObject>> terrainsObj;
    int lastTer = 0;
    /// The terrain shown when a map was last played.
    int playTer = 0;
    /// The viewpoint's pose at scene start: the preview pose.
    eng::Vec3 stpos{0.0f};
    eng::Quat strot = eng::QuatIdentity();
    /// The viewpoint's pose when the browser opened, restored on play.
    eng::Vec3 pauspos{0.0f};
    eng::Quat pausrot = eng::QuatIdentity();

    /// Preference key of the terrain choice.
    static constexpr const char* kTerrainKey = "TerrainType";
    /// Execution order: after the pause button (whose start initialises the menu and the kept speed),
    /// before the weapon browser, so days are counted here first.
    static constexpr int kOrder = -50;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Opens the browser (the pause menu's Maps entry, which then resumes the game).
    void MapViewer();
    /// Selects pack `newpack` at its first map; an index past the catalogue is ignored.
    void SwitchPack(int newpack);
    /// Next (true) or previous (false) map of the pack, wrapping.
    void MapSwitch(bool next);
    /// Reselects the current pack from its first map.
    void CheckPack();
    /// Shows terrain variant `ternum` (hiding the one shown) and stores the choice.
    void SetTerrainTo(int ternum);
    /// Leaves the browser playing the selected map.
    void Play();
    /// Leaves the browser returning to the map that was in play.
    void Back();
    /// The builder's entry: leaves the browser and clears every map from the scene.
    void BuildMod();
    /// Places a copy of the selected map (replacing the one made before).
    void GoScene();
    /// Browsing interface (true) or playing interface (false).
    void Deactivate(bool deact);
    /// Days rule for the selection; shows the days label when it is locked.
    bool Availability();
    /// Counts days played (and publishes the count under "DaysPlay" when a first-run record existed).
    void CheckDays();

    /// True between MapViewer and Play (or Back, or BuildMod).
    bool browsing() const { return m_browsing; }
    /// The selected pack, or null when the catalogue has none at `cpack`.
    const MapsPack* SelectedPack() const;

    static void Reflect(eng::TypeBuilder<Mapper>& t);

private:
    /// Tells the observer of an outermost operation; nested ones stay quiet while it lives.
    class Note {
    public:
        Note(const char* op, int arg);
        ~Note();
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;
    };
    static int s_depth;

    void Show(const eng::Ref<eng::GameObject>& o, bool show);
    /// Hides and removes a map; the reference is empty afterwards.
    void DestroyMap(eng::Ref<eng::GameObject>& map);
    void SetMapCounter();
    void LockRefresh();
    void ApplySpeed(float rate);

    bool m_browsing = false;
};
