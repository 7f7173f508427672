/*
 * Runs the map browser: it steps through packs of map templates, places the selected one as a live
 * preview, and then either keeps it for play or returns to the map that was in play. Two handles
 * carry the state: cmap holds the map now placed, lastmap the hidden one the player came from.
 * MapViewer moves the first into the second, GoScene replaces cmap, and Play or Back settles which
 * map stays. SwitchPack and MapSwitch rebuild the preview and refresh the counter and the lock
 * display, which depends on the days played.
 */
#include "maps/Mapper.h"

#include <spdlog/spdlog.h>

#include "maps/DaysPlayed.h"
#include "explosives/SLite.h"
#include "menus/GameSpeed.h"
#include "menus/PauseMenu.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/TextCatalog.h"
#include "settings/scenesettings.h"

eng::Ref<Mapper> Mapper::M;

void Mapper::Reflect(eng::TypeBuilder<Mapper>& t) {
    t.Order(kOrder)
        .Field("PM", &Mapper::PM)
        .Field("packs", &Mapper::packs)
        .Field("cpack", &Mapper::cpack)
        .Field("cmapnum", &Mapper::cmapnum)
        .Field("cmap", &Mapper::cmap)
        .Field("lastmap", &Mapper::lastmap)
        .Field("daysPlay", &Mapper::daysPlay)
        .Field("menubat", &Mapper::menubat)
        .Field("guncontrols", &Mapper::guncontrols)
        .Field("playercontrols", &Mapper::playercontrols)
        .Field("gameUi", &Mapper::gameUi)
        .Field("menubatName", &Mapper::menubatName)
        .Field("playercontrolsName", &Mapper::playercontrolsName)
        .Field("hud", &Mapper::hud)
        .Field("hudName", &Mapper::hudName)
        .Field("nameT", &Mapper::nameT)
        .Field("previewCam", &Mapper::previewCam)
        .Field("MapUI", &Mapper::MapUI)
        .Field("backBut", &Mapper::backBut)
        .Field("lockedObj", &Mapper::lockedObj)
        .Field("daysT", &Mapper::daysT)
        .Field("mapT", &Mapper::mapT)
        .Field("terrainTypeDD", &Mapper::terrainTypeDD)
        .Field("terrainsObj", &Mapper::terrainsObj)
        .Field("lastTer", &Mapper::lastTer)
        .Field("playTer", &Mapper::playTer)
        .Field("stpos", &Mapper::stpos)
        .Field("strot", &Mapper::strot)
        .Field("pauspos", &Mapper::pauspos)
        .Field("pausrot", &Mapper::pausrot)
        .Op("MapViewer", &Mapper::MapViewer)
        .Op("SwitchPack", &Mapper::SwitchPack)
        .Op("MapSwitch", &Mapper::MapSwitch)
        .Op("CheckPack", &Mapper::CheckPack)
        .Op("SetTerrainTo", &Mapper::SetTerrainTo)
        .Op("Play", &Mapper::Play)
        .Op("Back", &Mapper::Back)
        .Op("BuildMod", &Mapper::BuildMod)
        .Op("GoScene", &Mapper::GoScene)
        .Op("Deactivate", &Mapper::Deactivate)
        .Op("CheckDays", &Mapper::CheckDays);
}

std::function<void(const char*, int)> Mapper::observer;
int Mapper::s_depth = 0;

Mapper::Note::Note(const char* op, int arg) {
    // The depth is counted even without an observer, and only the outermost operation is reported:
    // CheckPack calls SwitchPack, yet the observer hears just "CheckPack".
    if (s_depth++ == 0 && observer) observer(op, arg);
}

Mapper::Note::~Note() { --s_depth; }

void Mapper::Show(const eng::Ref<eng::GameObject>& o, bool show) {
    // Empty references are skipped, and an object already in the wanted state is left alone, so
    // the calls Update repeats each frame while browsing change nothing once the controls are
    // hidden.
    if (o && o->activeSelf() != show) o->SetActive(show);
}

void Mapper::ApplySpeed(float rate) {
    scenesettings::rate = rate;
    ApplyGameSpeed();
}

void Mapper::DestroyMap(eng::Ref<eng::GameObject>& map) {
    // Hidden at once: removal waits for the end of the frame, and a copy placed in the same frame
    // would share the physics step with it, block inside block.
    if (map) {
        map->SetActive(false);
        scene().Destroy(map.Get());
    }
    // This clears the caller's own handle, passed by reference, so Play and Back can test cmap and
    // lastmap at once, before the delayed removal takes place.
    map = nullptr;
}

const MapsPack* Mapper::SelectedPack() const {
    if (cpack < 0 || cpack >= static_cast<int>(packs.size())) return nullptr;
    return &packs[static_cast<std::size_t>(cpack)];
}

void Mapper::Awake() {
    if (gameUi) {
        // References already set win; the child names are looked up under gameUi only for those
        // left empty.
        if (!menubat)
            if (eng::Transform* t = gameUi->transform().Find(menubatName)) menubat = &t->gameObject();
        if (!playercontrols)
            if (eng::Transform* t = gameUi->transform().Find(playercontrolsName)) playercontrols = &t->gameObject();
        if (!hud)
            if (eng::Transform* t = gameUi->transform().Find(hudName)) hud = &t->gameObject();
    }
    if (scene().FindWithTag("Finish") && terrainTypeDD) {
        const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
        // The drop-down reports the change to SetTerrainTo as a player's choice would.
        terrainTypeDD->SetValue(prefs ? prefs->GetInt(kTerrainKey, 0) : 0);
    }
    M = this;
    CheckDays();
}

void Mapper::OnDestroy() {
    // Another browser may have published itself in M since, and its entry must survive this one's
    // removal.
    if (M.Get() == this) M = nullptr;
}

void Mapper::CheckDays() {
    const DaysPlayed::Result r = DaysPlayed::Check(world());
    daysPlay = r.days;
    // Nothing is published on the run that creates the record. A refused record still counts as
    // found, so its restarted count of 0 is stored.
    if (r.recordFound)
        if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt(DaysPlayed::kDaysKey, daysPlay);
}

void Mapper::Start() {
    if (!PM) PM = PauseMenu::PM;
    // The pose is kept before the move below, because MapViewer and BuildMod bring the viewpoint
    // back to it.
    stpos = transform().position();
    strot = transform().rotation();
    // The forward direction taken as a vector in the viewpoint's own axes: the game starts a little
    // behind and to the side of the preview pose.
    transform().Translate(-10.0f * transform().forward(), eng::Space::Self);
    GoScene();
    // GoScene has just set the rate to 1, so the kept speed must be applied after it.
    ApplySpeed(PauseMenu::gams);
    Show(previewCam, false);
}

void Mapper::Update() {
    // The pause menu resumes right after opening the browser and shows its play controls again;
    // while browsing they stay hidden.
    if (m_browsing) {
        Show(menubat, false);
        Show(guncontrols, false);
        Show(playercontrols, false);
        Show(hud, false);
    }
}

void Mapper::GoScene() {
    ApplySpeed(1.0f);
    // The old map goes before the selection is checked, so a bad index or an empty template leaves
    // cmap null.
    DestroyMap(cmap);
    const MapsPack* pack = SelectedPack();
    if (!pack || cmapnum < 0 || cmapnum >= static_cast<int>(pack->scene.size())) return;
    const eng::Ref<eng::GameObject>& tmpl = pack->scene[static_cast<std::size_t>(cmapnum)];
    if (!tmpl) return;
    eng::GameObject* map = world().Instantiate(*tmpl, eng::Vec3(0.0f), eng::QuatIdentity());
    // The console and the tests find the map in play by this name.
    map->name = "Map";
    cmap = map;
}

void Mapper::Deactivate(bool deact) {
    Show(menubat, !deact);
    Show(guncontrols, !deact);
    Show(playercontrols, !deact);
    Show(hud, !deact);
    Show(previewCam, deact);
    Show(MapUI, deact);
}

bool Mapper::Availability() {
    eng::GameObject* panel = daysT && daysT->transform().parent() ? &daysT->transform().parent()->gameObject() : nullptr;
    // Hidden first and shown again only for a locked map, so each call settles the panel as well
    // as giving the answer, including the call in Back.
    if (panel) panel->SetActive(false);
    const MapsPack* pack = SelectedPack();
    if (!pack || !pack->daily) return true;
    const int need = MapsPack::DaysRequired(cmapnum);
    if (daysPlay >= need) return true;
    if (panel) panel->SetActive(true);
    if (daysT) daysT->text = std::to_string(need);
    return false;
}

void Mapper::LockRefresh() { Show(lockedObj, !Availability()); }

void Mapper::SetMapCounter() {
    const MapsPack* pack = SelectedPack();
    // cmapnum counts from 0 and the display from 1: index 2 in a pack of 5 reads "3/5".
    if (mapT) mapT->text = std::to_string(cmapnum + 1) + "/" + std::to_string(pack ? pack->scene.size() : 0);
    if (nameT) {
        const bool valid = pack && cmapnum >= 0 && cmapnum < static_cast<int>(pack->scene.size());
        const eng::GameObject* tmpl = valid ? pack->scene[static_cast<std::size_t>(cmapnum)].Get() : nullptr;
        nameT->text = tmpl ? eng::TextCatalog::Tr(tmpl->name) : std::string();
    }
}

// Opens the browser from play. With a kept speed of 0.5 the first preview is due after 0.065 s of
// game time; at 0.03 or below it is placed at once instead of waiting on a clock that hardly runs.
void Mapper::MapViewer() {
    const Note note("MapViewer", 0);
    if (!PM) PM = PauseMenu::PM;
    Show(backBut, true);
    ApplySpeed(1.0f);
    if (SLite::SL) SLite::SL->ClearAll();
    SetMapCounter();
    // Read before the viewpoint jumps to the preview pose, since Play puts the player back here.
    pauspos = transform().position();
    pausrot = transform().rotation();
    transform().SetPositionAndRotation(stpos, strot);
    Deactivate(true);
    m_browsing = true;
    // The map in play is set aside and hidden, not destroyed. cmap has to be emptied before
    // GoScene runs, because GoScene destroys whatever cmap holds and would take the player's map
    // with it.
    lastmap = cmap;
    cmap = nullptr;
    Show(lastmap, false);
    // The pause menu resumes at the kept speed right after this, so the delay is about 0.13 s of real time.
    if (PauseMenu::gams > 0.03f)
        Invoke("GoScene", PauseMenu::gams * 0.13f);
    else
        GoScene();
    LockRefresh();
}

void Mapper::SwitchPack(int newpack) {
    const Note note("SwitchPack", newpack);
    // An index outside the packs changes nothing. Choosing the current pack again is not cut
    // short: CheckPack relies on that to start the pack over at its first map.
    if (newpack < 0 || newpack >= static_cast<int>(packs.size())) return;
    Deactivate(true);
    cpack = newpack;
    cmapnum = 0;
    GoScene();
    SetMapCounter();
    LockRefresh();
}

void Mapper::MapSwitch(bool next) {
    const Note note("MapSwitch", next ? 1 : 0);
    const MapsPack* pack = SelectedPack();
    const int count = pack ? static_cast<int>(pack->scene.size()) : 0;
    Deactivate(true);
    cmapnum += next ? 1 : -1;
    // Wraps at both ends: with 5 maps, next from 4 gives 5 and then 0, and previous from 0 gives
    // -1 and then 4. An empty pack ends at 0 either way.
    if (cmapnum >= count) cmapnum = 0;
    if (cmapnum < 0) cmapnum = count > 0 ? count - 1 : 0;
    SetMapCounter();
    GoScene();
    LockRefresh();
}

void Mapper::CheckPack() {
    const Note note("CheckPack", 0);
    SwitchPack(cpack);
}

void Mapper::SetTerrainTo(int ternum) {
    const Note note("SetTerrainTo", ternum);
    const int n = static_cast<int>(terrainsObj.size());
    if (ternum < 0 || ternum >= n) {
        spdlog::warn("map browser: terrain {} refused; there are {} terrains", ternum, n);
        return;
    }
    // Hide the shown variant before showing the new one, so choosing the shown one keeps it.
    if (lastTer >= 0 && lastTer < n && lastTer != ternum) Show(terrainsObj[static_cast<std::size_t>(lastTer)], false);
    Show(terrainsObj[static_cast<std::size_t>(ternum)], true);
    lastTer = ternum;
    // Back does not restore the terrain, so it is offered only while the shown terrain is the one
    // recorded by the last Play.
    Show(backBut, ternum == playTer);
    // GetInt gives 0 for a missing key, so HasKey is needed to get a first choice of terrain 0
    // stored. A choice already stored is not written again.
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>())
        if (prefs->GetInt(kTerrainKey, 0) != ternum || !prefs->HasKey(kTerrainKey)) prefs->SetInt(kTerrainKey, ternum);
}

void Mapper::Play() {
    const Note note("Play", 0);
    playTer = lastTer;
    ApplySpeed(PauseMenu::gams);
    // A placed preview wins: debris is cleared and the kept map destroyed. With no preview the
    // kept map becomes the current one again, which is the path Back uses.
    if (cmap) {
        if (scenesettings::SS) scenesettings::SS->ClearDebris();
        DestroyMap(lastmap);
    } else {
        cmap = lastmap;
        lastmap = nullptr;
    }
    m_browsing = false;
    Show(menubat, true);
    Show(guncontrols, true);
    Show(playercontrols, true);
    Show(hud, true);
    Show(previewCam, false);
    Show(MapUI, false);
    transform().SetPositionAndRotation(pauspos, pausrot);
}

void Mapper::Back() {
    const Note note("Back", 0);
    // Dropping the preview first leaves cmap empty, so the Play call at the end takes lastmap
    // back.
    DestroyMap(cmap);
    if (lastmap) {
        Show(lastmap, true);
    } else {
        // With no map to return to, the selection itself is placed for play; a locked one gives
        // way to the first map of pack 0.
        if (!Availability()) {
            cpack = 0;
            cmapnum = 0;
        }
        GoScene();
    }
    Play();
}

void Mapper::BuildMod() {
    const Note note("BuildMod", 0);
    // The builder enters here: leave the browser, park the viewpoint at the preview pose and clear
    // every map, so the builder starts on the bare ground. A preview still waiting to be placed is
    // called off, or it would land among the boxes.
    CancelInvoke("GoScene");
    Play();
    // Must follow Play, which moves the viewpoint to the pose saved when the browser opened.
    transform().SetPositionAndRotation(stpos, strot);
    DestroyMap(cmap);
    DestroyMap(lastmap);
}
