/*
 * Runs the weapon browser: it shows one pack page at a time, records which slot is equipped, and
 * copies the matching template and launch mode into the launcher. cpack is the page being looked
 * at, while usepack and cgun name what is equipped, so turning pages leaves the weapon in hand
 * alone. Opening keeps the running speed in PauseMenu::gams and sets speed 0; GoPlay puts it back
 * and calls Arm. Custom values take another path: they are checked, stored and held in
 * customstats, and EquipWeapon writes them into the charge template. Start relies on Awake having
 * sized customstats.
 */
#include "arsenal/Weaponer.h"

#include <algorithm>

#include "arsenal/CustomFigures.h"
#include "explosives/Charge.h"
#include "explosives/Lrocket.h"
#include "explosives/SLite.h"
#include "maps/DaysPlayed.h"
#include "maps/Mapper.h"
#include "menus/PauseMenu.h"
#include "platform/app/DebugLog.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/TextCatalog.h"
#include "settings/scenesettings.h"

eng::Ref<Weaponer> Weaponer::W;

namespace {

// Both arrays are indexed like customstats (power, radius, duration), so the three orders must
// agree.
const char* const kStatKeys[3] = {"CusPower", "CusRadius", "CusDuration"};
const float kStatDefaults[3] = {100.0f, 1.5f, 0.2f};

// Gives null for a null object or an index outside its children, so lookups can be nested and
// checked once at the end.
eng::GameObject* ChildOf(eng::GameObject* go, int i) {
    if (!go || i < 0 || i >= go->transform().childCount()) return nullptr;
    return &go->transform().GetChild(i)->gameObject();
}

/// The text on `go` itself, or null.
eng::Text* TextOn(eng::GameObject* go) { return go ? go->GetComponent<eng::Text>() : nullptr; }

void Show(eng::GameObject* go, bool show) {
    if (go) go->SetActive(show);
}

// SetSpeed is given no value, so the new speed must be in scenesettings::rate before this call.
void ApplySpeed() {
    if (scenesettings::SS) scenesettings::SS->SetSpeed();
}

}  // namespace

void Weaponer::Awake() {
    W = this;
    // A pack whose launch modes do not pair up with its templates is a content fault: say which, and
    // only the slots that have both are offered.
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const GunPack& p = packs[i];
        if (p.wepPref.size() != p.useType.size())
            eng::DebugLogError("weapon pack {} \"{}\": {} templates but {} launch modes; slots past {} are left out",
                               i, p.packName, p.wepPref.size(), p.useType.size(),
                               std::min(p.wepPref.size(), p.useType.size()));
    }
    // Later code indexes entries 0 to 2 without a check, so a shorter list from the scene is
    // padded here, before Start fills it.
    if (customstats.size() < 3) customstats.resize(3);
}

void Weaponer::OnDestroy() {
    // Another instance may have published itself since; only the one still in W clears it.
    if (W.Get() == this) W.Reset();
}

void Weaponer::Start() {
    CheckDays();
    GoPlay();

    // The custom charge's values as stored; they reach the templates only when equipped.
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    // Stored values go through text so that they meet the same check as typed ones; a rejected
    // entry falls back to its own default, 1.5 for the radius.
    for (int i = 0; i < 3; ++i) {
        float v = prefs ? prefs->GetFloat(kStatKeys[i], kStatDefaults[i]) : kStatDefaults[i];
        // A damaged store must not put an unusable value into play.
        if (!CustomFigures::ReadPositive(CustomFigures::General(v))) v = kStatDefaults[i];
        customstats[static_cast<std::size_t>(i)] = v;
    }
    explVisual = prefs ? prefs->GetInt("ExplosionVisual", 0) : 0;
    // A stored index beyond the present list falls back to the first preset. With no presets, 0 >=
    // 0 holds too and the index stays 0.
    if (explVisual < 0 || explVisual >= static_cast<int>(explosVisPresets.size())) explVisual = 0;
    for (int i = 0; i < 3; ++i) ShowStat(i);
    if (shootTgl) shootTgl->SetIsOn(prefs && prefs->HasKey("Firing"));
    if (eng::Text* t = fireModeT.Get()) t->text = eng::TextCatalog::Tr(shootTgl && shootTgl->isOn() ? "FIRED" : "PLACED");
    Show(eqipedMark.Get(), false);
    SuggestRecalc(false);
    ShowVisualIndex();
}

// Handles at most one action per frame, since each branch returns after acting. Cancel is tested
// before the text input check, so it closes the browser even while a field is being typed in.
void Weaponer::Update() {
    eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (!input) return;
    const bool menuOpen = PauseMenu::PM && PauseMenu::PM->gameObject().activeInHierarchy();
    if (isOpen() && input->GetButtonDown("Cancel")) {
        if (menuOpen) {
            // The back button paused the game over the browser and kept speed 0; close the browser
            // and let the menu resume at the speed the browser froze.
            PauseMenu::gams = *m_openSpeed;
            // These are the closing steps of GoPlay without its speed change, which would set the
            // game running under the menu that is still open.
            Show(setter.Get(), false);
            Show(menubat.Get(), true);
            Arm();
        } else {
            GoPlay();
        }
        return;
    }
    // The keys are the map browser's while it is shown.
    if (menuOpen || input->textInputActive() || (Mapper::M && Mapper::M->browsing())) return;
    // An unknown key name turns off this shortcut only; the number keys below still work.
    const eng::Key open = eng::KeyFromName(openKey);
    if (open != eng::Key::Unknown && input->GetKeyDown(open)) {
        if (isOpen())
            GoPlay();
        else
            Changer();
        return;
    }
    // Needs the nine number keys to have consecutive values from Alpha1: key 3 is found at i = 2
    // and picks slot index 2.
    for (int i = 0; i < 9; ++i) {
        if (!input->GetKeyDown(static_cast<eng::Key>(static_cast<int>(eng::Key::Alpha1) + i))) continue;
        // The keys act on the page last shown, which need not be the equipped pack. The custom
        // page offers one weapon, so only key 1 does anything there.
        if (cpack == kCustomPack) {
            if (i == 0) EquipWeapon();
        } else {
            SetWeapon(i);
        }
        // Equipping does not touch the place control, which depends on the launch mode, so Arm
        // must follow in play. With the browser open, closing it does this.
        if (!isOpen()) Arm();
        return;
    }
}

const GunPack* Weaponer::Shown() const {
    if (cpack < 0 || cpack >= static_cast<int>(packs.size())) return nullptr;
    return &packs[static_cast<std::size_t>(cpack)];
}

// A pack with 5 templates and 3 launch modes has 3 slots; below this count both lists can be
// indexed.
int Weaponer::SlotCount(const GunPack& p) { return static_cast<int>(std::min(p.wepPref.size(), p.useType.size())); }

// Slots are the children of the page object, in template order. Within a slot, child 0 is the
// title, child 1 the day lock and child 2 the figures.
eng::GameObject* Weaponer::Slot(const GunPack& p, int wp) const { return ChildOf(p.pack.Get(), wp); }

// Judges the page on show, so cpack must be set before asking about a slot. A pack not marked
// daily is open throughout, and so is an invalid page; callers check the page themselves.
bool Weaponer::Availability(int wp) const {
    const GunPack* p = Shown();
    if (!p || !p->daily) return true;
    return daysPlay >= CustomFigures::DayThreshold(wp);
}

// The count is a snapshot: lock overlays follow a new value only when SetPack draws the page
// again.
void Weaponer::CheckDays() { daysPlay = DaysPlayed::Check(world()).days; }

void Weaponer::Changer() {
    // A second open would keep speed 0 as the speed to return to.
    if (isOpen()) return;
    // The speed is kept twice, and both copies must be taken before the rate is zeroed. GoPlay
    // returns to gams, but a pause over the open browser overwrites gams, and Update then recovers
    // the speed from m_openSpeed.
    PauseMenu::gams = scenesettings::rate;
    *m_openSpeed = scenesettings::rate;
    scenesettings::rate = 0.0f;
    ApplySpeed();
    Show(menubat.Get(), false);
    Show(setter.Get(), true);
    // Later openings show the page as it was left; tabs redraw it through SetPack.
    if (!refreshed) StartRoutine(Refresher());
}

eng::Routine Weaponer::Refresher() {
    co_await eng::WaitEndOfFrame{};
    refreshed = true;
    SetPack(cpack);
    // SetWeapon equips from the page on show, so calling it while another pack is equipped would
    // swap the weapon in hand. Here it repeats the equipped slot, which brings the marker into it.
    if (cpack == usepack) SetWeapon(cgun);
}

void Weaponer::SetPack(int pck) {
    if (pck < 0 || pck >= static_cast<int>(packs.size())) return;
    // Must run before cpack changes, because Shown reads cpack to find the page to hide.
    if (const GunPack* old = Shown()) Show(old->pack.Get(), false);
    cpack = pck;
    const GunPack& p = packs[static_cast<std::size_t>(pck)];
    Show(p.pack.Get(), true);
    for (std::size_t i = 0; i < tabMarks.size(); ++i) Show(tabMarks[i].Get(), static_cast<int>(i) == pck);
    // The figures, locks and marker below belong to slot pages; the custom page has its own
    // equipped mark.
    if (pck == kCustomPack) {
        Show(curWeapon.Get(), false);
        return;
    }
    eng::GameObject* page = p.pack.Get();
    // The page may have more or fewer children than the pack has templates, so the figures loop
    // stops at the smaller count.
    const int slots = page ? page->transform().childCount() : 0;

    // Figures that the templates themselves carry.
    for (int i = 0; i < slots && i < static_cast<int>(p.wepPref.size()); ++i) {
        const eng::GameObject* t = p.wepPref[static_cast<std::size_t>(i)].Get();
        eng::GameObject* figures = ChildOf(Slot(p, i), 2);
        if (!t || !figures) continue;
        // Each row's text sits on child 0 of the row object. A missing row gives null and is
        // skipped.
        eng::Text* rows[3] = {TextOn(ChildOf(ChildOf(figures, 0), 0)), TextOn(ChildOf(ChildOf(figures, 1), 0)),
                              TextOn(ChildOf(ChildOf(figures, 2), 0))};
        const Charge* charge = t->GetComponent<Charge>();
        const Lrocket* rocket = t->GetComponent<Lrocket>();
        // A charge that overrides its force shows force, radius and duration. Otherwise a
        // once-shot rocket shows its speed and its x scale, and the third row is hidden. Any other
        // template leaves the texts already on the page.
        if (charge && charge->overrideForce) {
            const float v[3] = {charge->force, charge->radius, charge->duration};
            for (int r = 0; r < 3; ++r)
                if (rows[r]) {
                    rows[r]->text = CustomFigures::General(v[r]);
                    rows[r]->gameObject().SetActive(true);
                }
        } else if (rocket && rocket->onceShot) {
            if (rows[0]) rows[0]->text = CustomFigures::General(rocket->speed);
            if (rows[1]) rows[1]->text = CustomFigures::General(t->transform().localScale().x);
            if (rows[2]) rows[2]->gameObject().SetActive(false);
        }
    }

    // Day locks.
    for (int wp = 0; wp < slots; ++wp) Show(ChildOf(Slot(p, wp), 1), false);
    // The overlays have just been hidden, so a slot whose threshold has been reached since the
    // last showing loses its lock here.
    if (p.daily)
        for (int wp = 0; wp < slots; ++wp) {
            if (Availability(wp)) continue;
            eng::GameObject* overlay = ChildOf(Slot(p, wp), 1);
            Show(overlay, true);
            if (eng::Text* t = TextOn(ChildOf(overlay, 0)))
                t->text = CustomFigures::LockText(daysPlay, CustomFigures::DayThreshold(wp));
        }

    // The marker stays where it is; it shows only when this pack's equipped slot is in the launcher.
    bool mark = false;
    // cgun belongs to usepack, so the index alone could match a slot on a foreign page. With slot
    // 2 of pack 0 equipped, pack 3 shows the marker only if its own slot 2 holds the very template
    // the launcher has.
    if (cgun >= 0 && cgun < static_cast<int>(p.wepPref.size()))
        if (const SLite* sl = SLite::SL.Get())
            mark = sl->launchPrefab && sl->launchPrefab == p.wepPref[static_cast<std::size_t>(cgun)];
    Show(curWeapon.Get(), mark);
}

void Weaponer::SetWeapon(int wp) {
    const GunPack* p = Shown();
    // Refusals come before the first write, so a locked, empty or out-of-range slot leaves the
    // weapon in hand as it was.
    if (!p || cpack == kCustomPack || wp < 0 || wp >= SlotCount(*p) || !Availability(wp)) return;
    const eng::Ref<eng::GameObject>& t = p->wepPref[static_cast<std::size_t>(wp)];
    if (!t) return;
    usepack = cpack;
    cgun = wp;
    if (eng::GameObject* marker = curWeapon.Get()) {
        marker->SetActive(true);
        // The marker lives in the slot it marks, so it keeps to it at every screen size.
        if (eng::GameObject* slot = Slot(*p, wp)) marker->transform().SetParent(&slot->transform(), false);
    }
    // Without a launcher the choice still stands in usepack and cgun, and Arm hands it over later.
    if (SLite* sl = SLite::SL.Get()) {
        sl->launchPrefab = t;
        sl->useType = p->useType[static_cast<std::size_t>(wp)];
    }
    ShowEquippedName();
}

void Weaponer::GoPlay() {
    // gams must already hold the speed to return to; Changer puts it there on opening.
    scenesettings::rate = PauseMenu::gams;
    ApplySpeed();
    Show(menubat.Get(), true);
    Show(setter.Get(), false);
    Arm();
}

void Weaponer::Arm() {
    // Handing over the custom template is left to EquipWeapon; this branch sets only the place
    // control and the name.
    if (usepack == kCustomPack) {
        Show(placeUI.Get(), !(shootTgl && shootTgl->isOn()));
        ShowEquippedName();
        return;
    }
    // The indexes are checked again because usepack and cgun are reflected fields that can be set
    // without passing through SetWeapon.
    if (usepack < 0 || usepack >= static_cast<int>(packs.size())) return;
    const GunPack& p = packs[static_cast<std::size_t>(usepack)];
    if (cgun < 0 || cgun >= SlotCount(p)) return;
    const int mode = p.useType[static_cast<std::size_t>(cgun)];
    Show(placeUI.Get(), mode == 1);
    if (SLite* sl = SLite::SL.Get()) {
        sl->launchPrefab = p.wepPref[static_cast<std::size_t>(cgun)];
        sl->useType = mode;
    }
    ShowEquippedName();
}

void Weaponer::ShowEquippedName() {
    eng::Text* label = wepName.Get();
    if (!label) return;
    if (usepack < 0 || usepack >= static_cast<int>(packs.size())) return;
    const GunPack& p = packs[static_cast<std::size_t>(usepack)];
    if (usepack == kCustomPack) {
        label->text = eng::TextCatalog::Tr(p.packName);
        return;
    }
    // Looks in the equipped pack, not the page on show. If the slot has no title text, the pack
    // name is used instead.
    eng::GameObject* title = ChildOf(Slot(p, cgun), 0);
    const eng::Text* t = title ? title->GetComponentInChildren<eng::Text>(true) : nullptr;
    label->text = t ? t->text : eng::TextCatalog::Tr(p.packName);
}

// ---- the custom charge ----

void Weaponer::ShowStat(int entry) {
    if (entry < 0 || entry >= static_cast<int>(inputStats.size())) return;
    // Writing with notification could run the setter again, which itself ends up here.
    if (eng::InputField* f = inputStats[static_cast<std::size_t>(entry)].Get())
        f->SetTextWithoutNotify(CustomFigures::General(customstats[static_cast<std::size_t>(entry)]));
}

void Weaponer::SetStat(int entry, const std::string& val, const char* key) {
    // Text that cannot be read puts the held value back into the field; nothing is stored and the
    // mark stays.
    const std::optional<float> v = CustomFigures::ReadPositive(val);
    if (!v) {
        ShowStat(entry);
        return;
    }
    float& current = customstats[static_cast<std::size_t>(entry)];
    // The template keeps the old value until EquipWeapon runs, so a real change takes the mark
    // down, while retyping the same number keeps it.
    if (*v != current) Show(eqipedMark.Get(), false);
    current = *v;
    ShowStat(entry);  // "2,5" reads back as 2.5
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat(key, *v);
    SuggestRecalc(entry == 0);
}

void Weaponer::SetCPower(const std::string& val) { SetStat(0, val, kStatKeys[0]); }
void Weaponer::SetCRadius(const std::string& val) { SetStat(1, val, kStatKeys[1]); }
void Weaponer::SetCDuration(const std::string& val) { SetStat(2, val, kStatKeys[2]); }

// Changes the shown suggestions only; customstats, the store and the templates keep their values
// until the player types a figure.
void Weaponer::SuggestRecalc(bool pwrC) {
    const CustomFigures::Suggestion s =
        CustomFigures::Suggest(customstats[0], customstats[1], customstats[2], pwrC);
    const std::string texts[3] = {CustomFigures::General(s.s0), CustomFigures::OneDecimal(s.s1),
                                  CustomFigures::OneDecimal(s.s2)};
    for (std::size_t i = 0; i < 3 && i < suggestStatsT.size(); ++i)
        if (eng::Text* t = suggestStatsT[i].Get()) t->text = texts[i];
}

void Weaponer::FireMod(bool sht) {
    // The mode is stored as the presence of the key: fired writes it, placed deletes it. Start
    // asks only whether it exists, so any stored content would read as fired.
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) {
        if (sht)
            prefs->SetString("Firing", "");
        else if (prefs->HasKey("Firing"))
            prefs->DeleteKey("Firing");
    }
    if (eng::Text* t = fireModeT.Get()) t->text = eng::TextCatalog::Tr(sht ? "FIRED" : "PLACED");
    // The two modes use different templates, so the mark goes until EquipWeapon has prepared the
    // one now chosen.
    Show(eqipedMark.Get(), false);
}

void Weaponer::ExplosionVisual(bool incr) {
    const int n = static_cast<int>(explosVisPresets.size());
    if (n <= 0) {
        explVisual = 0;
    } else if (incr) {
        // Steps wrap at both ends: with 3 presets, next from 2 gives 0 and previous from 0 gives
        // 2.
        explVisual = explVisual + 1 >= n ? 0 : explVisual + 1;
    } else {
        explVisual = explVisual - 1 < 0 ? n - 1 : explVisual - 1;
    }
    // Catches an index that began well past the end: with 3 presets, previous from 5 gives 4,
    // which becomes 0.
    if (explVisual >= n) explVisual = 0;
    // Writing this key also ends the choice by radius in EquipWeapon, which applies only while the
    // key is absent.
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt("ExplosionVisual", explVisual);
    ShowVisualIndex();
}

void Weaponer::ShowVisualIndex() {
    // Counts from 1 for the player: index 0 of 2 presets reads "1/2". An empty list at index 0
    // reads "1/1" rather than "1/0".
    if (eng::Text* t = explVisT.Get())
        t->text = std::to_string(explVisual + 1) + "/" + std::to_string(std::max<std::size_t>(1, explosVisPresets.size()));
}

void Weaponer::EquipWeapon() {
    if (!Availability(0)) return;
    const bool fired = shootTgl && shootTgl->isOn();
    const eng::Ref<eng::GameObject>& t = fired ? customBulFire : customBul;
    // With no template for the chosen mode nothing changes, usepack included.
    if (!t) return;
    usepack = kCustomPack;
    const float p = customstats[0], r = customstats[1], d = customstats[2];
    if (Charge* charge = t->GetComponent<Charge>()) {
        // The peak falls before the end: a duration of 0.2 peaks at 0.16.
        charge->peakTime = d * 0.8f;
        charge->duration = d;
        charge->radius = r;
        charge->force = p;
        // A radius of 2.4 gives 1, so the default 1.5 gives 0.625.
        charge->sizer = r / 2.4f;
        // The player's stepped preset, once stepped in this installation; until then big blasts get
        // the second preset.
        const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
        // This automatic choice is not stored, so the next equip decides afresh from the radius
        // then set.
        if (!(prefs && prefs->HasKey("ExplosionVisual"))) explVisual = r >= 10.0f ? 1 : 0;
        const int n = static_cast<int>(explosVisPresets.size());
        // std::clamp needs its upper bound to be no lower than its lower one, hence the max for an
        // empty list. With one preset, index 1 becomes 0; with none, i < n fails below and style0
        // stays an empty reference.
        const int i = std::clamp(explVisual, 0, std::max(0, n - 1));
        eng::Ref<eng::GameObject> style0 = i < n ? explosVisPresets[static_cast<std::size_t>(i)] : eng::Ref<eng::GameObject>();
        eng::Ref<eng::GameObject> style1 = i < static_cast<int>(explosVisPresets2.size())
                                               ? explosVisPresets2[static_cast<std::size_t>(i)]
                                               : eng::Ref<eng::GameObject>();
        charge->Explosion = {style0, style1};
        ShowVisualIndex();
    }
    if (SLite* sl = SLite::SL.Get()) {
        sl->launchPrefab = t;
        sl->useType = fired ? 0 : 1;
    }
    // The mark now stands for these values and this mode; SetStat and FireMod take it down when
    // either changes.
    Show(eqipedMark.Get(), true);
    ShowEquippedName();
}
