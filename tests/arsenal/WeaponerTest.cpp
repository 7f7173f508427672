// The weapon browser on the game's own packs and panel: first start, day locks, the frozen game, the
// selection marker, slot figures, the custom charge's typed values, suggestions, fire mode, equipping
// and explosion visuals, content faults and the desktop keys.
#include "ArsenalWorld.h"
#include "arsenal/CustomFigures.h"
#include "explosives/Charge.h"
#include "maps/Saver.h"
#include "menus/Pausepress.h"
#include "platform/app/LogCapture.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace {

using arsenaltest::ArsenalWorld;

// Drives the weapon browser through a fixture that adds touch, key and lookup helpers to the
// shared world. A typical test calls Load, sometimes with edited scene content, then Open, turns
// to a page with SetPack and equips with SetWeapon or EquipWeapon. The results are read from the
// launcher `sl`, the preference store and the objects on the panel. SetWeapon takes a slot of the
// page last shown, so it depends on the SetPack before it. Preferences survive a second Load in
// the same test, which is how values kept between scene starts are checked.
class WeaponerTest : public ArsenalWorld {
protected:
    eng::InputField* Field(int i) { return w->inputStats[static_cast<std::size_t>(i)].Get(); }
    std::string Suggested(int i) { return w->suggestStatsT[static_cast<std::size_t>(i)]->text; }
    // Reads the mark's own flag, not whether its page is visible, so it still answers while
    // another pack is on show.
    bool MarkShown() { return w->eqipedMark && w->eqipedMark->activeSelf(); }
    // Gives null both for an empty reference and for an object without a Charge. The pointer leads
    // to the template itself, so later equips show through it.
    Charge* ChargeOf(const eng::Ref<eng::GameObject>& t) { return t ? t->GetComponent<Charge>() : nullptr; }
    void FirstRunDaysAgo(int days) {
        // First run at noon `days` days before the test clock's 2025-06-10 12:00.
        prefs->SetString("SV", Saver::Of({2025, 6, 10 - days, 12, 0, 0}).ToJson());
    }
    /// A touch on the middle of `go`'s rectangle.
    void Tap(const eng::GameObject& go) {
        const auto c = go.GetComponent<eng::RectTransform>()->GetWorldCorners();
        // Corners 0 and 2 lie diagonally opposite, so their average is the centre.
        const eng::Vec2 p((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        input.InjectTouch(1, eng::TouchPhase::Began, p);
        // The press gets a frame of its own before the release, so the interface sees the two as
        // separate events.
        Frame();
        input.InjectTouch(1, eng::TouchPhase::Ended, p);
        Frame();
    }
    /// The first object named `name` at or below `root`; fails the test when there is none.
    eng::GameObject& Named(eng::GameObject* root, const std::string& name) {
        eng::GameObject* found = Find(root, name);
        EXPECT_NE(found, nullptr) << name;
        // The check above does not stop the test, so the root stands in to keep the returned
        // reference valid.
        return found ? *found : *root;
    }
    eng::GameObject* Find(eng::GameObject* go, const std::string& name) {
        // The object itself is tested before its children, depth first, so with duplicate names
        // the first one met on that walk wins.
        if (go->name == name) return go;
        for (eng::Transform* t : go->transform().children())
            if (eng::GameObject* f = Find(&t->gameObject(), name)) return f;
        return nullptr;
    }
    void Key(eng::Key k) {
        input.InjectKey(k, true);
        // A frame with the key down, then one with it up, makes this one full press, and the next
        // call is a new press.
        Frame();
        input.InjectKey(k, false);
        Frame();
    }
};

TEST_F(WeaponerTest, FirstStartEquipsPackZeroSlotZeroAndShowsPlaceOnlyForPlacedWeapons) {
    // Mode 1 is the placed one and shows the place control; 0 and 2 must hide it. The scene is
    // loaded afresh for each value, because the first equip happens at start.
    for (int mode : {1, 0, 2}) {
        SCOPED_TRACE(mode);
        Load(Scene([mode](nlohmann::json& c) { c["packs"][0]["useType"][0] = mode; }));
        EXPECT_EQ(w->cpack, 0);
        EXPECT_EQ(w->usepack, 0);
        EXPECT_EQ(w->cgun, 0);
        EXPECT_EQ(sl->launchPrefab, w->packs[0].wepPref[0]);
        EXPECT_EQ(sl->useType, mode);
        EXPECT_EQ(w->placeUI->activeSelf(), mode == 1);
        EXPECT_FALSE(w->isOpen());
        EXPECT_EQ(w->wepName->text, "Charge");
    }
}

TEST_F(WeaponerTest, DailyPackLocksByDaysPlayed) {
    const int daily = 4;
    struct Case {
        int days;
        std::vector<std::string> overlays;  // "" = open
    };
    // Reaching a threshold opens the slot: after 3 days the slots needing 1 and 3 are open, and
    // the last two still show 3/7.
    const Case cases[] = {
        {0, {"0/1 days", "0/1 days", "0/3 days", "0/3 days", "0/7 days", "0/7 days"}},
        {3, {"", "", "", "", "3/7 days", "3/7 days"}},
        {7, {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        // Clears the first-run record the previous case left behind, which would otherwise decide
        // this case's day count.
        prefs->DeleteAll();
        prefs->SetInt("Tut", 1);
        // With 0 days nothing is stored beforehand, so the load itself has to write the record
        // checked below.
        if (c.days > 0) FirstRunDaysAgo(c.days);
        Load();
        EXPECT_EQ(w->daysPlay, c.days);
        EXPECT_TRUE(prefs->HasKey("SV"));
        EXPECT_FALSE(prefs->HasKey("DaysPlay")) << "only the map browser publishes the count";
        ASSERT_TRUE(w->packs[daily].daily);
        Open();
        w->SetPack(daily);
        // Fatal, because the loop below uses the expected list's indices for the page's slots.
        ASSERT_EQ(c.overlays.size(), w->packs[daily].pack->transform().childCount());
        for (int s = 0; s < static_cast<int>(c.overlays.size()); ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(Overlay(daily, s)->activeSelf(), !c.overlays[s].empty());
            if (!c.overlays[s].empty()) {
                EXPECT_EQ(OverlayText(daily, s), c.overlays[s]);
            }
            // A locked slot cannot be equipped; an open one can.
            const auto before = sl->launchPrefab;
            // For a locked slot the launcher must keep what it held before, which can be a slot
            // equipped earlier in this loop.
            w->SetWeapon(s);
            if (c.overlays[s].empty())
                EXPECT_EQ(sl->launchPrefab, w->packs[daily].wepPref[s]);
            else
                EXPECT_EQ(sl->launchPrefab, before);
        }
    }
    // Other packs never lock.
    w->SetPack(0);
    for (int s = 0; s < 6; ++s) EXPECT_FALSE(Overlay(0, s)->activeSelf());
}

TEST_F(WeaponerTest, OpeningFreezesAndClosingRestoresTheSpeed) {
    Load();
    scenesettings::rate = 0.5f;
    // Applies the rate to the running world before the browser opens, so that there is a speed
    // other than 1 to come back to.
    scenesettings::SS->SetSpeed();
    Open();
    EXPECT_TRUE(w->isOpen());
    EXPECT_FALSE(w->menubat->activeSelf());
    EXPECT_EQ(world.time.timeScale, 0.0f);
    w->Changer();  // a second open must not keep 0 as the speed to return to
    w->GoPlay();
    EXPECT_FALSE(w->isOpen());
    EXPECT_TRUE(w->menubat->activeSelf());
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.5f);
    // The freeze works on the time scale alone; the player's chosen rate stays as it was.
    EXPECT_FLOAT_EQ(scenesettings::rate, 0.5f);
}

TEST_F(WeaponerTest, BackButtonWhileOpenLeavesThePauseMenuToResumeAtTheFrozenSpeed) {
    Load();
    scenesettings::rate = 0.5f;
    scenesettings::SS->SetSpeed();
    Open();
    input.InjectKey(eng::Key::Escape, true);
    Frame();
    input.InjectKey(eng::Key::Escape, false);
    Frame();
    EXPECT_FALSE(w->isOpen());
    ASSERT_TRUE(PauseMenu::PM);
    EXPECT_TRUE(PauseMenu::PM->gameObject().activeInHierarchy());
    // Time stays frozen because the pause menu is now up; Contin below is what brings the 0.5
    // back.
    EXPECT_EQ(world.time.timeScale, 0.0f);
    PauseMenu::PM->Contin();
    Frame();
    EXPECT_FLOAT_EQ(world.time.timeScale, 0.5f);
}

TEST_F(WeaponerTest, MarkerFollowsTheEquippedSlotAcrossPacksAndNeverShowsOnTheCustomPage) {
    Load();
    Open();
    eng::GameObject* marker = w->curWeapon.Get();
    EXPECT_TRUE(marker->activeSelf()) << "the first opening marks pack 0 slot 0";
    // The marker is one object moved from slot to slot, so its parent tells which slot is marked.
    EXPECT_EQ(marker->transform().parent(), &SlotOf(0, 0)->transform());
    w->SetWeapon(2);
    EXPECT_EQ(marker->transform().parent(), &SlotOf(0, 2)->transform());
    w->SetPack(2);
    EXPECT_FALSE(marker->activeInHierarchy());
    // Stricter than the line above: hiding the old page alone would make the marker inactive in
    // the hierarchy, but here its own flag must be off too.
    EXPECT_FALSE(marker->activeSelf());
    w->SetPack(0);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(marker->transform().parent(), &SlotOf(0, 2)->transform());
    w->SetPack(1);
    EXPECT_FALSE(marker->activeSelf());
    w->EquipWeapon();
    w->SetPack(0);
    // Slot 2 was the last one equipped from this pack, yet it is not marked again once the custom
    // charge has replaced it.
    EXPECT_FALSE(marker->activeSelf()) << "the launcher holds the custom charge now";
    // Reopening later shows the page last shown as it was left.
    w->SetPack(3);
    w->GoPlay();
    Open();
    EXPECT_EQ(w->cpack, 3);
    EXPECT_TRUE(w->packs[3].pack->activeSelf());
    EXPECT_FALSE(w->packs[0].pack->activeSelf());
}

TEST_F(WeaponerTest, SlotFiguresForOverridingChargesAndOneShotCarriers) {
    Load();
    Open();
    // charge_medium: force 45, radius 5, duration 0.45; charge_small: 35, 3.5, 0.3.
    EXPECT_EQ(Figure(0, 0, 0)->text, "45");
    EXPECT_EQ(Figure(0, 0, 1)->text, "5");
    EXPECT_EQ(Figure(0, 0, 2)->text, "0.45");
    EXPECT_EQ(Figure(0, 1, 0)->text, "35");
    EXPECT_EQ(Figure(0, 1, 1)->text, "3.5");
    EXPECT_EQ(Figure(0, 1, 2)->text, "0.3");
    w->SetPack(2);
    // The shell is fired once at speed 150 from a template of scale 1; the heavy ball's is 3000 and 0.7.
    EXPECT_EQ(Figure(2, 0, 0)->text, "150");
    EXPECT_EQ(Figure(2, 0, 1)->text, "1");
    // A carrier fired once has speed and scale but no third figure, so that column is hidden
    // rather than left with a stale number.
    EXPECT_FALSE(Figure(2, 0, 2)->gameObject().activeSelf());
    EXPECT_EQ(Figure(2, 1, 0)->text, "3000");
    EXPECT_EQ(Figure(2, 1, 1)->text, "0.7");
    // A rocket with a thrust keeps the authored figures of its force field (field_rocket: 60, 4.5, 0.4).
    w->SetPack(3);
    EXPECT_EQ(Figure(3, 0, 0)->text, "60");
    EXPECT_EQ(Figure(3, 0, 1)->text, "4.5");
    EXPECT_TRUE(Figure(3, 0, 2)->gameObject().activeSelf());
}

TEST_F(WeaponerTest, TypedValuesAreStoredOrRefusedWithTheValueInForceShownAgain) {
    Load();
    Open();
    w->SetPack(1);
    EXPECT_EQ(Field(0)->text(), "100");
    EXPECT_EQ(Field(1)->text(), "1.5");
    EXPECT_EQ(Field(2)->text(), "0.2");

    w->SetCRadius("2,5");
    EXPECT_FLOAT_EQ(prefs->GetFloat("CusRadius"), 2.5f);
    EXPECT_FLOAT_EQ(w->customstats[1], 2.5f);
    // The field is rewritten in the general form, so a typed comma comes back as a point.
    EXPECT_EQ(Field(1)->text(), "2.5");

    // Plain functions rather than member-function pointers, which the sanitizer build misreads.
    const std::function<void(const std::string&)> setters[] = {[&](const std::string& v) { w->SetCPower(v); },
                                                               [&](const std::string& v) { w->SetCRadius(v); },
                                                               [&](const std::string& v) { w->SetCDuration(v); }};
    const char* keys[] = {"CusPower", "CusRadius", "CusDuration"};
    // 1e39 is a valid double but lies above the largest float, about 3.4e38, so it is refused like
    // the malformed texts.
    for (const char* bad : {"0", "-3", "abc", "nan", "inf", "1e39", "12abc", ""}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(bad) + " into " + keys[i]);
            const float before = w->customstats[static_cast<std::size_t>(i)];
            // The radius was stored above while power and duration were not, so the loop covers
            // both a stored key that must stay and an absent one that must not appear.
            const bool stored = prefs->HasKey(keys[i]);
            Field(i)->SetTextWithoutNotify("99");  // what the player left in the field
            setters[i](bad);
            EXPECT_FLOAT_EQ(w->customstats[static_cast<std::size_t>(i)], before);
            EXPECT_EQ(prefs->HasKey(keys[i]), stored);
            EXPECT_EQ(Field(i)->text(), CustomFigures::General(before));
        }
    }
    // The values are back at the next scene start.
    w->SetCPower("250");
    w->SetCDuration("0.75");
    // A fresh scene over the same preferences: power and duration come from the two calls above,
    // the radius from the "2,5" typed at the beginning.
    Load();
    EXPECT_FLOAT_EQ(w->customstats[0], 250.0f);
    EXPECT_FLOAT_EQ(w->customstats[1], 2.5f);
    EXPECT_FLOAT_EQ(w->customstats[2], 0.75f);
    EXPECT_EQ(Field(2)->text(), "0.75");
}

TEST_F(WeaponerTest, EquippedMarkStaysForTheSameValueAndGoesForAChange) {
    Load();
    Open();
    w->SetPack(1);
    EXPECT_FALSE(MarkShown());
    w->EquipWeapon();
    EXPECT_TRUE(MarkShown());
    w->SetCPower("100");
    // Compared as a number, not as text: "1,5" reads as 1.5, the radius already in force.
    w->SetCRadius("1,5");
    w->SetCDuration("abc");
    EXPECT_TRUE(MarkShown()) << "the same values and a refused one keep the mark";
    w->SetCRadius("3");
    EXPECT_FALSE(MarkShown());
    w->EquipWeapon();
    w->SetPack(0);
    w->SetWeapon(1);
    EXPECT_TRUE(MarkShown()) << "equipping another pack's weapon leaves the mark";
}

TEST_F(WeaponerTest, SuggestionsOnThePage) {
    Load();
    EXPECT_EQ(Suggested(0), "112.5");
    EXPECT_EQ(Suggested(1), "2.3");
    EXPECT_EQ(Suggested(2), "0.3");
    w->SetCPower("100");
    EXPECT_EQ(Suggested(0), "112.5");
    // Typing the power already in force still counts as a power change: the second figure moves
    // from sqrt(112.5 / 20) = 2.37 to sqrt(100 / 20) = 2.236.
    EXPECT_EQ(Suggested(1), "2.2");
    EXPECT_EQ(Suggested(2), "0.3");
    w->SetCRadius("3");  // 10 * 9 / 0.2 = 450; sqrt(22.5) = 4.74
    EXPECT_EQ(Suggested(0), "450");
    // A radius edit puts the second figure back on the radius and duration; had it still followed
    // the power of 100, it would read 2.2.
    EXPECT_EQ(Suggested(1), "4.7");
}

TEST_F(WeaponerTest, FireModeIsAFlagAndTheLauncherKeepsItsTemplateUntilTheNextEquip) {
    Load();
    Open();
    w->SetPack(1);
    w->EquipWeapon();
    EXPECT_EQ(sl->launchPrefab, w->customBul);
    EXPECT_EQ(sl->useType, 1);
    w->shootTgl->SetIsOn(true);
    // The key's presence is the flag. The checks below read its kind and content, with "x" as a
    // fallback that would show up if the key were absent.
    EXPECT_TRUE(prefs->HasKey("Firing"));
    EXPECT_EQ(prefs->KindOf("Firing"), eng::PrefKind::String);
    EXPECT_EQ(prefs->GetString("Firing", "x"), "");
    EXPECT_FALSE(MarkShown());
    // The toggle changes only the preference and the page; the launcher takes the fired template
    // at the next EquipWeapon.
    EXPECT_EQ(sl->launchPrefab, w->customBul);
    EXPECT_EQ(w->fireModeT->text, "FIRED");
    w->EquipWeapon();
    EXPECT_EQ(sl->launchPrefab, w->customBulFire);
    EXPECT_EQ(sl->useType, 0);
    w->GoPlay();
    EXPECT_FALSE(w->placeUI->activeSelf());
    EXPECT_EQ(w->wepName->text, "Custom charge");

    Load();
    EXPECT_TRUE(w->shootTgl->isOn()) << "the stored flag sets the toggle at start";
    w->shootTgl->SetIsOn(false);
    EXPECT_FALSE(prefs->HasKey("Firing"));
    w->FireMod(false);  // deleting an absent flag is harmless
    EXPECT_FALSE(prefs->HasKey("Firing"));
}

TEST_F(WeaponerTest, EquipWritesTheValuesIntoTheTemplateForLaterChargesOnly) {
    Load();
    Open();
    w->SetPack(1);
    w->SetCPower("77");
    w->SetCRadius("3");
    w->SetCDuration("0.5");
    w->EquipWeapon();
    const Charge* t = ChargeOf(w->customBul);
    // Fatal, because the checks below read through this pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->overrideForce);
    EXPECT_FLOAT_EQ(t->force, 77.0f);
    EXPECT_FLOAT_EQ(t->radius, 3.0f);
    EXPECT_FLOAT_EQ(t->duration, 0.5f);
    EXPECT_FLOAT_EQ(t->peakTime, 0.4f);
    EXPECT_FLOAT_EQ(t->sizer, 1.25f);

    // The copy takes the template's values at this moment, so rewriting the template afterwards
    // must not reach it.
    eng::GameObject* live = world.Instantiate(*w->customBul, {0, 0, 0}, eng::Quat(1, 0, 0, 0));
    w->SetCPower("300");
    w->EquipWeapon();
    eng::GameObject* later = world.Instantiate(*w->customBul, {5, 0, 0}, eng::Quat(1, 0, 0, 0));
    EXPECT_FLOAT_EQ(live->GetComponent<Charge>()->force, 77.0f) << "a live charge keeps its values";
    EXPECT_FLOAT_EQ(later->GetComponent<Charge>()->force, 300.0f);
    // The radius was not typed again, so the second equip writes the 3 still in force along with
    // the new power.
    EXPECT_FLOAT_EQ(later->GetComponent<Charge>()->radius, 3.0f);
    // The page shows the placed mode, so the fired template must not have received the 300.
    EXPECT_FALSE(ChargeOf(w->customBulFire)->force == 300.0f) << "only the template of the mode on show";
}

TEST_F(WeaponerTest, ExplosionVisualRadiusRuleUntilSteppedThenThePlayersChoice) {
    Load();
    ASSERT_EQ(w->explosVisPresets.size(), 2u);
    ASSERT_EQ(w->explosVisPresets2.size(), 2u);
    Open();
    w->SetPack(1);
    w->SetCRadius("12");
    w->EquipWeapon();
    Charge* c = ChargeOf(w->customBul);
    // Fatal, because both entries are indexed below: entry 0 comes from the first preset list and
    // entry 1 from the second, at the same index.
    ASSERT_EQ(c->Explosion.size(), 2u);
    EXPECT_EQ(c->Explosion[0], w->explosVisPresets[1]) << "radius 10 or more: the second preset";
    EXPECT_EQ(c->Explosion[1], w->explosVisPresets2[1]);
    w->SetCRadius("4");
    w->EquipWeapon();
    // Radius 4 is below 10, so the first preset returns; `c` still points at the same template,
    // rewritten in place by the equip.
    EXPECT_EQ(c->Explosion[0], w->explosVisPresets[0]);
    // Stepping wraps both ways and is stored; from then on it wins over the radius.
    w->ExplosionVisual(false);
    // Stepping back from index 0 wraps to the last of the two presets.
    EXPECT_EQ(w->explVisual, 1);
    EXPECT_EQ(prefs->GetInt("ExplosionVisual", -1), 1);
    // The label counts from one: index 1 of two presets reads 2/2.
    EXPECT_EQ(w->explVisT->text, "2/2");
    w->EquipWeapon();
    EXPECT_EQ(c->Explosion[0], w->explosVisPresets[1]);
    w->ExplosionVisual(true);
    EXPECT_EQ(w->explVisual, 0);
    // A radius of 20 would select preset 1 by the rule, so finding preset 0 after the equip shows
    // that the stepped choice decides.
    w->SetCRadius("20");
    w->EquipWeapon();
    EXPECT_EQ(c->Explosion[0], w->explosVisPresets[0]) << "the stepped choice, not the radius rule";
    Load();
    EXPECT_EQ(w->explVisual, 0);
    EXPECT_TRUE(prefs->HasKey("ExplosionVisual"));
}

TEST_F(WeaponerTest, MissingSecondStylePresetLeavesNoStyleOneVisual) {
    // Cuts the second list to one entry while the first keeps its two, so index 1 exists in only
    // one of them.
    Load(Scene([](nlohmann::json& c) { c["explosVisPresets2"] = nlohmann::json::array({c["explosVisPresets2"][0]}); }));
    Open();
    w->SetPack(1);
    w->ExplosionVisual(true);
    w->EquipWeapon();
    const Charge* c = ChargeOf(w->customBul);
    ASSERT_EQ(c->Explosion.size(), 2u);
    EXPECT_EQ(c->Explosion[0], w->explosVisPresets[1]);
    // The entry stays in the list but empty; it does not fall back to the one preset left in the
    // second list.
    EXPECT_FALSE(c->Explosion[1]);
}

TEST_F(WeaponerTest, PackWithUnpairedLaunchModesIsReportedAndItsExtraSlotsRefused) {
    // Capturing has to start before Load, since the fault is reported while the scene comes up.
    eng::LogCapture log(eng::LogChannel::Debug);
    // Leaves launch modes for slots 0 and 1 only, while the pack still has a template at slot 2.
    Load(Scene([](nlohmann::json& c) { c["packs"][2]["useType"] = nlohmann::json::array({0, 0}); }));
    int lines = 0;
    for (const auto& l : log.Lines()) lines += l.find("\"Shots\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
    Open();
    w->SetPack(2);
    const auto before = sl->launchPrefab;
    w->SetWeapon(2);  // has a template but no launch mode
    EXPECT_EQ(sl->launchPrefab, before);
    w->SetWeapon(1);
    // Slot 1 has both a template and a mode, so the fault costs the pack only its unpaired slots.
    EXPECT_EQ(sl->launchPrefab, w->packs[2].wepPref[1]);
    w->SetWeapon(7);  // no slot at all
    EXPECT_EQ(sl->launchPrefab, w->packs[2].wepPref[1]);
}

TEST_F(WeaponerTest, EquippingASlotWithoutTemplateDoesNothing) {
    Load(Scene([](nlohmann::json& c) { c["packs"][3]["wepPref"][1] = nullptr; }));
    Open();
    w->SetPack(3);
    w->SetWeapon(1);
    // The refused equip must not half happen: the pack in use stays 0 along with the launcher's
    // template.
    EXPECT_EQ(w->usepack, 0);
    EXPECT_EQ(sl->launchPrefab, w->packs[0].wepPref[0]);
}

TEST_F(WeaponerTest, DesktopKeysOpenTheBrowserAndEquipSlotsOfThePackLastShown) {
    Load();
    Key(eng::Key::Alpha3);
    // Number keys count from one and slots from zero, so key 3 equips slot 2; the browser need not
    // be open for it.
    EXPECT_EQ(sl->launchPrefab, w->packs[0].wepPref[2]);
    EXPECT_EQ(w->wepName->text, "Big charge");
    Key(eng::Key::B);
    EXPECT_TRUE(w->isOpen());
    EXPECT_EQ(world.time.timeScale, 0.0f);
    w->SetPack(2);
    Key(eng::Key::B);
    EXPECT_FALSE(w->isOpen());
    // The same key closes the browser and lets time run again.
    EXPECT_GT(world.time.timeScale, 0.0f);
    Key(eng::Key::Alpha2);
    // Pack 2 was the page on show when the browser closed, so key 2 now means its slot 1 rather
    // than pack 0's.
    EXPECT_EQ(sl->launchPrefab, w->packs[2].wepPref[1]);
    EXPECT_EQ(sl->useType, 0);
    EXPECT_FALSE(w->placeUI->activeSelf());
    Key(eng::Key::Alpha9);  // no ninth slot
    EXPECT_EQ(sl->launchPrefab, w->packs[2].wepPref[1]);
    // The daily pack keeps its locks for the keys too (0 days played).
    w->SetPack(4);
    Key(eng::Key::Alpha1);
    // Slot 0 of the daily pack needs one day played, so with none the key leaves the launcher as
    // it was.
    EXPECT_EQ(sl->launchPrefab, w->packs[2].wepPref[1]);
}

TEST_F(WeaponerTest, ThePanelWorksByTouchAndTyping) {
    input.SetScreenSize(1280, 720);
    Load();
    // The weapon box in play opens the browser (its binding; the play controls' canvas decides what a
    // touch there reaches).
    Named(w->menubat.Get(), "Weapon Button").GetComponent<eng::Button>()->onClick.Invoke();
    ASSERT_TRUE(w->isOpen());
    Frame();
    Tap(Named(w->setter.Get(), "Rockets Tab"));
    EXPECT_EQ(w->cpack, 3);
    EXPECT_TRUE(w->tabMarks[3]->activeSelf());
    EXPECT_FALSE(w->tabMarks[0]->activeSelf());
    Tap(*SlotOf(3, 1));
    EXPECT_EQ(sl->launchPrefab, w->packs[3].wepPref[1]);
    Tap(Named(w->setter.Get(), "Custom Tab"));
    EXPECT_EQ(w->cpack, 1);
    // Typing into the radius field: the comma is the decimal point, Return ends the edit.
    Tap(Field(1)->gameObject());
    // Fatal, because the keys and text below are meant for this field and would go elsewhere
    // without the focus.
    ASSERT_TRUE(Field(1)->isFocused());
    // One Backspace has to clear the whole old "1.5": had it removed a single character at the
    // end, the text would become "1.2,5" and be refused.
    input.InjectKey(eng::Key::Backspace, true);
    Frame();
    input.InjectKey(eng::Key::Backspace, false);
    input.InjectText("2,5");
    Frame();
    // The typed text takes effect when the edit ends, so the stored radius is read after Return.
    input.InjectKey(eng::Key::Return, true);
    Frame();
    input.InjectKey(eng::Key::Return, false);
    Frame();
    EXPECT_FLOAT_EQ(prefs->GetFloat("CusRadius"), 2.5f);
    EXPECT_EQ(Field(1)->text(), "2.5");
    Tap(Named(w->setter.Get(), "Fire Mode"));
    EXPECT_TRUE(prefs->HasKey("Firing"));
    Tap(Named(w->setter.Get(), "Next"));
    EXPECT_EQ(w->explVisual, 1);
    Tap(Named(w->setter.Get(), "Equip"));
    EXPECT_TRUE(MarkShown());
    // Fire mode was switched on before Equip, so the launcher gets the fired template.
    EXPECT_EQ(sl->launchPrefab, w->customBulFire);
    Tap(Named(w->setter.Get(), "Play"));
    EXPECT_FALSE(w->isOpen());
    EXPECT_GT(world.time.timeScale, 0.0f);
}

}  // namespace
