#pragma once

#include <string>
#include <vector>

#include "arsenal/GunPack.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Transient.h"

/// The weapon browser, on the player's viewpoint object: the weapon packs, their pages with figures,
/// day locks and the marker over the equipped slot, and the custom charge page (pack 1) whose typed
/// power, radius and duration, fire mode and explosion visual it writes into the custom templates.
/// It hands the chosen template and launch mode to the launcher and freezes the game while open.
/// On desktops the number keys equip slots of the pack last shown and a key opens or closes it.
class Weaponer : public eng::Component {
public:
    /// The published browser (set when it wakes).
    static eng::Ref<Weaponer> W;

    // ---- packs and selection ----
    /// All packs; index 1 is the custom-charge page.
    std::vector<GunPack> packs;
    /// The browser panel.
    eng::Ref<eng::GameObject> setter;
    /// The in-game button bar, hidden while the browser is open.
    eng::Ref<eng::GameObject> menubat;
    /// The launcher's place control; shown only for place-and-detonate weapons.
    eng::Ref<eng::GameObject> placeUI;
    /// The selection marker over the equipped slot (it moves into that slot).
    eng::Ref<eng::GameObject> curWeapon;
    /// Index of the pack page on show.
    int cpack = 0;
    /// Pack of the equipped weapon.
    int usepack = 0;
    /// Slot of the equipped weapon.
    int cgun = 0;
    /// Days played, set at start.
    int daysPlay = 0;
    /// The browser has been laid out once.
    bool refreshed = false;
    /// Shows the equipped weapon's name in play (the slot's title, the pack name for the custom charge).
    eng::Ref<eng::Text> wepName;
    /// Highlights of the pack tabs, by pack; the one of the pack on show is shown.
    std::vector<eng::Ref<eng::GameObject>> tabMarks;
    /// Desktop key that opens and closes the browser.
    std::string openKey = "b";

    // ---- the custom charge ----
    /// Entry 0 power, 1 radius, 2 duration (seconds).
    std::vector<float> customstats{100.0f, 1.5f, 0.2f};
    /// Text inputs for power, radius and duration.
    std::vector<eng::Ref<eng::InputField>> inputStats;
    /// The suggested figures, in the same order.
    std::vector<eng::Ref<eng::Text>> suggestStatsT;
    /// Fire mode: on = fired, off = placed.
    eng::Ref<eng::Toggle> shootTgl;
    /// The placed custom charge template.
    eng::Ref<eng::GameObject> customBul;
    /// The fired custom charge template.
    eng::Ref<eng::GameObject> customBulFire;
    /// Explosion visual presets for explosion style 0.
    std::vector<eng::Ref<eng::GameObject>> explosVisPresets;
    /// Explosion visual presets for explosion style 1, parallel to the first list.
    std::vector<eng::Ref<eng::GameObject>> explosVisPresets2;
    /// Index of the explosion visual preset.
    int explVisual = 0;
    /// The equipped mark on the custom page.
    eng::Ref<eng::GameObject> eqipedMark;
    /// Shows the preset number beside the arrows ("1/2").
    eng::Ref<eng::Text> explVisT;
    /// The fire-mode toggle's caption: "FIRED" or "PLACED".
    eng::Ref<eng::Text> fireModeT;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Opens the browser (from the pause menu's weapons entry, after it has resumed the game).
    void Changer();
    /// Shows the page of pack `pck`.
    void SetPack(int pck);
    /// Equips slot `wp` of the page on show.
    void SetWeapon(int wp);
    /// Closes the browser and arms the launcher.
    void GoPlay();
    /// Whether slot `wp` of the page on show can be equipped.
    bool Availability(int wp) const;
    /// Sets daysPlay from the days-played counter.
    void CheckDays();

    void SetCPower(const std::string& val);
    void SetCRadius(const std::string& val);
    void SetCDuration(const std::string& val);
    /// Persists the fire mode (`sht` true: fired).
    void FireMod(bool sht);
    /// Steps the explosion visual preset: true next, false previous.
    void ExplosionVisual(bool incr);
    /// Arms the launcher with the custom charge.
    void EquipWeapon();
    /// Recomputes the suggested figures; `pwrC` after a power change.
    void SuggestRecalc(bool pwrC);

    /// The browser panel is shown.
    bool isOpen() const { return setter && setter->activeSelf(); }

    static constexpr int kCustomPack = 1;

    static void Reflect(eng::TypeBuilder<Weaponer>& t) {
        t.Field("packs", &Weaponer::packs)
            .Field("setter", &Weaponer::setter)
            .Field("menubat", &Weaponer::menubat)
            .Field("placeUI", &Weaponer::placeUI)
            .Field("curWeapon", &Weaponer::curWeapon)
            .Field("cpack", &Weaponer::cpack)
            .Field("usepack", &Weaponer::usepack)
            .Field("cgun", &Weaponer::cgun)
            .Field("daysPlay", &Weaponer::daysPlay)
            .Field("refreshed", &Weaponer::refreshed)
            .Field("wepName", &Weaponer::wepName)
            .Field("tabMarks", &Weaponer::tabMarks)
            .Field("openKey", &Weaponer::openKey)
            .Field("customstats", &Weaponer::customstats)
            .Field("inputStats", &Weaponer::inputStats)
            .Field("suggestStatsT", &Weaponer::suggestStatsT)
            .Field("shootTgl", &Weaponer::shootTgl)
            .Field("customBul", &Weaponer::customBul)
            .Field("customBulFire", &Weaponer::customBulFire)
            .Field("explosVisPresets", &Weaponer::explosVisPresets)
            .Field("explosVisPresets2", &Weaponer::explosVisPresets2)
            .Field("explVisual", &Weaponer::explVisual)
            .Field("eqipedMark", &Weaponer::eqipedMark)
            .Field("explVisT", &Weaponer::explVisT)
            .Field("fireModeT", &Weaponer::fireModeT)
            .Op("Changer", &Weaponer::Changer)
            .Op("SetPack", &Weaponer::SetPack)
            .Op("SetWeapon", &Weaponer::SetWeapon)
            .Op("GoPlay", &Weaponer::GoPlay)
            .Op("CheckDays", &Weaponer::CheckDays)
            .Op("SetCPower", &Weaponer::SetCPower)
            .Op("SetCRadius", &Weaponer::SetCRadius)
            .Op("SetCDuration", &Weaponer::SetCDuration)
            .Op("FireMod", &Weaponer::FireMod)
            .Op("ExplosionVisual", &Weaponer::ExplosionVisual)
            .Op("EquipWeapon", &Weaponer::EquipWeapon)
            .Op("SuggestRecalc", &Weaponer::SuggestRecalc);
    }

private:
    eng::Routine Refresher();
    /// Shows the place control and hands the equipped weapon to the launcher (closing steps 3 and 4).
    void Arm();
    /// The pack on show, or null when cpack is out of range.
    const GunPack* Shown() const;
    /// Number of slots of pack `p` that have both a template and a launch mode.
    static int SlotCount(const GunPack& p);
    void SetStat(int entry, const std::string& val, const char* key);
    void ShowStat(int entry);
    void ShowVisualIndex();
    void ShowEquippedName();
    eng::GameObject* Slot(const GunPack& p, int wp) const;

    /// The game speed kept when the browser opened (for a pause while it is open).
    eng::Transient<float> m_openSpeed;
};
