#pragma once

#include <functional>

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// The scene settings: class-wide settings that live for the whole run and are refreshed from the
/// preference store at every scene start, and the instance settings of the one component every
/// playable scene carries (published as `SS` when it wakes). It also owns the game-speed operation and
/// the debris registry that caps the number of live debris pieces.
class scenesettings : public eng::Component {
public:
    // ---- class-wide settings (survive scene loads) ----
    /// The published scene-settings component of the current scene.
    static eng::Ref<scenesettings> SS;
    /// Debris level, -1 to 5: -1 makes blocks unbreakable; higher levels give more and lighter debris.
    static int type;
    /// Collision quality of the settings panel; stored only.
    static int col;
    /// Light-explosion choice of the settings panel; stored only, never loaded.
    static int liteexpl;
    /// Explosion visuals: charges show them only when this is exactly 1.
    static int explosion;
    /// Explosion-pack choice of the settings panel; loaded only.
    static int explosionpack;
    /// Reload multiplier; loaded and stored only.
    static float reloadmultiply;
    /// Game speed: the time scale SetSpeed applies; 0 while paused.
    static float rate;
    /// Divisor of the fixed-step formula of SetSpeed.
    static float FDT;
    /// Look sensitivity.
    static float sens;
    /// Music volume, 0 to 1.
    static float MscV;
    /// Effects volume, 0 to 1.
    static float FXV;
    /// Master (listener) volume.
    static float MastV;
    /// Camera field of view, degrees.
    static float FOV;
    /// Scatter of fired shots.
    static float Scat;

    /// Joint-strength factors by join type: stone (0), wood (1), joins-all (9).
    static constexpr float StoneHoldForce = 1.6f;
    static constexpr float WoodHoldForce = 0.35f;
    static constexpr float AllHoldForce = 1.0f;

    // ---- instance settings (one component per playable scene) ----
    /// Template of the impact-sound object debris spawns on hard contacts (audio source + Volume).
    eng::Ref<eng::GameObject> stoneImpact;
    /// Explosion multiplier from remote settings, clamped to [0.25, 4] at wake.
    float ExplMult = 1.0f;
    /// Contact damage on: blocks lose hit points from contacts.
    bool ProDest = true;
    /// Collapses on: blocks are rigid bodies that join, break and fall; off: blocks are static.
    bool Collapses = true;
    /// Lights of explosions and rockets on.
    bool Light = true;
    /// Smoke of charges, explosions and rockets on.
    bool Smoke = true;
    /// Additional-debris switch of the settings panel.
    bool AdditionDebs = true;
    /// Debris budget: the number of debris pieces the registry admits.
    int maxDebris = 10;
    /// Automatic debris limit (flag "AutoDebris", off by default): the budget in force follows the cost
    /// of the physics step, up to `maxDebris`.
    bool AutoDebris = false;
    /// The budget in force while the automatic limit is on.
    int liveDebris = 0;
    /// Index of the visual-explosion template charges spawn.
    int explosionPack = 0;
    /// The debris registry: registered pieces in admission order (evictions replace in place).
    std::vector<eng::Ref<eng::GameObject>> debrisList;

    /// Publishes SS, loads the class-wide settings from the store, ends with SetSpeed.
    void Awake() override;
    /// Feeds the automatic debris limit with the physics step just taken.
    void Update() override;
    void OnDestroy() override;

    /// Applies `rate` to the time scale and, above a time scale of 0.005, to the fixed step
    /// (about 29 physics steps per real second) and stores it as "GameSpeed".
    void SetSpeed();

    /// Asks for room for a newcomer piece: its position in the registry, or -1 when refused.
    int DebriApprove(eng::GameObject* debr);
    /// Removes the first entry referring to `go`; nothing when there is none.
    void RemoveDebri(eng::GameObject* go);
    /// Removes every registered piece at once and empties the registry.
    void ClearDebris();
    /// Trims the registry from its end down to `maxDebris` entries, removing the trimmed pieces at once.
    void LimitUpdate();

    /// The budget the registry applies: `maxDebris`, or the automatic limit's budget while it is on.
    int DebrisBudget() const;
    /// Switches the automatic limit; it starts from the smaller of the slider's value and 200.
    void SetAutoDebris(bool on);
    /// One physics step of `stepMs` milliseconds for the automatic limit: above its share of the frame
    /// the budget drops by a quarter and the oldest pieces over it dissolve; after a run of cheap steps
    /// with the registry near the budget, it grows again, up to `maxDebris`.
    void AutoLimitStep(double stepMs);
    /// When set, the step time the automatic limit reads passes through it (a recording notes it, a
    /// playback gives back the recorded one, so the limit acts the same however fast the machine is).
    static std::function<double(double measuredMs)> stepCostFilter;
    /// The physics step a frame can afford: about 29 steps each real second.
    static constexpr double kStepShareMs = 1000.0 / 29.0;

    /// Puts the class-wide settings back to their initial values (a new run of the application).
    static void ResetClassSettings();

    static void Reflect(eng::TypeBuilder<scenesettings>& t);

private:
    double m_stepAverage = 0.0;
    int m_calmSteps = 0;
    int m_cooldown = 0;
    long long m_seenSteps = -1;
    /// Dismisses the piece of an entry that still exists, marking it unregistered first.
    static void DismissEntry(const eng::Ref<eng::GameObject>& entry, bool intantDeath);
};
