// The settings panel of the pause menu: the restore steps run inside Begin and one handler per control
// of the game and graphics pages. Each handler changes one scene setting, stores it where it is kept
// and applies its effect at once where it has one.
#include <algorithm>
#include <cmath>

#include "controls/LookRotator.h"
#include "controls/VariableJoystick.h"
#include "destruction/DebrieSet.h"
#include "explosives/SLite.h"
#include "menus/CameraShake.h"
#include "menus/MusVolume.h"
#include "menus/PauseMenu.h"
#include "platform/app/AppServices.h"
#include "platform/app/DebugLog.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcess.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Toggle.h"
#include "settings/scenesettings.h"

namespace {

constexpr float kEarthGravity = 9.81f;
constexpr int kMaxDebrisLimit = 10000;
constexpr int kDefaultDebrisLimit = 200;
constexpr int kMinDebrisLevel = -1, kMaxDebrisLevel = 5;

/// False (with a debug-log line) for a value that is not a number or infinite: a handler keeps the
/// setting in force rather than spreading it into the scene and the store.
bool Finite(float v, const char* handler) {
    if (std::isfinite(v)) return true;
    eng::DebugLogWarning("settings: {} refused a value that is not finite", handler);
    return false;
}

/// Truncates toward zero, then clamps (inclusive). Values beyond the int range clamp first.
int TruncClamp(float v, int lo, int hi) {
    const double t = std::trunc(static_cast<double>(v));
    return static_cast<int>(std::clamp(t, static_cast<double>(lo), static_cast<double>(hi)));
}

void SetSliderQuiet(const eng::Ref<eng::Slider>& s, float v) {
    if (s) s->SetValueWithoutNotify(v);
}

void SetDropQuiet(const eng::Ref<eng::Dropdown>& d, int v) {
    if (d) d->SetValueWithoutNotify(v);
}

eng::Camera* PlayerCamera() {
    return PauseMenu::Player ? PauseMenu::Player->GetComponent<eng::Camera>() : nullptr;
}

}  // namespace

void PauseMenu::ReflectSettings(eng::TypeBuilder<PauseMenu>& t) {
    t.Field("Ms", &PauseMenu::Ms)
        .Field("EVisTgl", &PauseMenu::EVisTgl)
        .Field("CDmgTgl", &PauseMenu::CDmgTgl)
        .Field("CollapsTgl", &PauseMenu::CollapsTgl)
        .Field("ExLightTgl", &PauseMenu::ExLightTgl)
        .Field("smokeTgl", &PauseMenu::smokeTgl)
        .Field("shakeTgl", &PauseMenu::shakeTgl)
        .Field("addDebTgl", &PauseMenu::addDebTgl)
        .Field("autoDebTgl", &PauseMenu::autoDebTgl)
        .Field("postProcTgl", &PauseMenu::postProcTgl)
        .Field("hightFPSTgl", &PauseMenu::hightFPSTgl)
        .Field("debsLvlSlid", &PauseMenu::debsLvlSlid)
        .Field("GravitySld", &PauseMenu::GravitySld)
        .Field("debsLimSld", &PauseMenu::debsLimSld)
        .Field("MastSld", &PauseMenu::MastSld)
        .Field("postProcessing", &PauseMenu::postProcessing)
        .Field("jostick", &PauseMenu::jostick)
        .Field("jostickVarious", &PauseMenu::jostickVarious)
        .Field("jostTypeDrop", &PauseMenu::jostTypeDrop)
        .Field("explPackDrop", &PauseMenu::explPackDrop)
        .Field("colDrop", &PauseMenu::colDrop)
        .Field("liteExplDrop", &PauseMenu::liteExplDrop)
        .Field("resetquite", &PauseMenu::resetquite)
        .Op("ToggleVisExplosion", &PauseMenu::ToggleVisExplosion)
        .Op("ToggleCollisionDamage", &PauseMenu::ToggleCollisionDamage)
        .Op("ToggleCollapses", &PauseMenu::ToggleCollapses)
        .Op("LightExpl", &PauseMenu::LightExpl)
        .Op("AdditDeb", &PauseMenu::AdditDeb)
        .Op("AutoDebris", &PauseMenu::AutoDebris)
        .Op("AmbientOcclusion", &PauseMenu::AmbientOcclusion)
        .Op("HightFPS", &PauseMenu::HightFPS)
        .Op("SmokeToggle", &PauseMenu::SmokeToggle)
        .Op("ShakeToggle", &PauseMenu::ShakeToggle)
        .Op("SetJostType", &PauseMenu::SetJostType)
        .Op("SetExplosionPack", &PauseMenu::SetExplosionPack)
        .Op("DebrisLimit", &PauseMenu::DebrisLimit)
        .Op("SliderGravity", &PauseMenu::SliderGravity)
        .Op("DefaultGravity", &PauseMenu::DefaultGravity)
        .Op("DebriesAmount", &PauseMenu::DebriesAmount)
        .Op("CollisionQuality", &PauseMenu::CollisionQuality)
        .Op("Collapses", &PauseMenu::Collapses)
        .Op("DynamicDestructions", &PauseMenu::DynamicDestructions)
        .Op("ClearDebr", &PauseMenu::ClearDebr)
        .Op("ExplosionPack", &PauseMenu::ExplosionPack)
        .Op("LiteExpl", &PauseMenu::LiteExpl)
        .Op("Explos", &PauseMenu::Explos)
        .Op("GameSpeed", &PauseMenu::GameSpeed)
        .Op("FXvol", &PauseMenu::FXvol)
        .Op("Scatter", &PauseMenu::Scatter)
        .Op("Musvol", &PauseMenu::Musvol)
        .Op("FOV", &PauseMenu::FOV)
        .Op("Sensetivity", &PauseMenu::Sensetivity)
        .Op("MasterVol", &PauseMenu::MasterVol)
        .Op("confreset", &PauseMenu::confreset)
        .Op("ResetSettings", &PauseMenu::ResetSettings);
}

void PauseMenu::FindSceneParts() {
    // The interface layout is a template and cannot point into the scene: the music source, the
    // post-processing object and the movement stick are found in the scene when not set.
    if (!Ms)
        for (MusVolume* mv : scene().FindObjectsOfType<MusVolume>(true))
            if (eng::AudioSource* as = mv->Source()) {
                Ms = as;
                break;
            }
    if (!postProcessing)
        if (auto all = scene().FindObjectsOfType<eng::PostProcess>(true); !all.empty())
            postProcessing = &all.front()->gameObject();
    if (!jostick)
        if (auto all = scene().FindObjectsOfType<VariableJoystick>(true); !all.empty()) jostick = all.front();
}

void PauseMenu::RestorePanel() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    auto has = [&](const char* key) { return prefs && prefs->HasKey(key); };
    auto getInt = [&](const char* key, int def) { return prefs ? prefs->GetInt(key, def) : def; };

    // 1. The toggles: the toggle shows the state, then its handler applies it and rewrites or
    //    deletes the flag.
    struct ToggleStep {
        eng::Ref<eng::Toggle>* toggle;
        const char* key;
        bool onWhenPresent;
        void (PauseMenu::*handler)(bool);
    };
    const ToggleStep toggles[] = {
        {&EVisTgl, "NoVisExpl", false, &PauseMenu::ToggleVisExplosion},
        {&CDmgTgl, "NoColDamage", false, &PauseMenu::ToggleCollisionDamage},
        {&CollapsTgl, "NoCollapses", false, &PauseMenu::ToggleCollapses},
        {&ExLightTgl, "NoLight", false, &PauseMenu::LightExpl},
        {&addDebTgl, "NoAddDeb", false, &PauseMenu::AdditDeb},
        {&autoDebTgl, "AutoDebris", true, &PauseMenu::AutoDebris},
        {&postProcTgl, "NoPostProc", false, &PauseMenu::AmbientOcclusion},
        {&hightFPSTgl, "HightFPS", true, &PauseMenu::HightFPS},
        {&smokeTgl, "NoSmoke", false, &PauseMenu::SmokeToggle},
        {&shakeTgl, CameraShake::kNoShake, false, &PauseMenu::ShakeToggle},
    };
    for (const ToggleStep& s : toggles) {
        const bool state = has(s.key) == s.onWhenPresent;
        if (*s.toggle) (*s.toggle)->SetIsOnWithoutNotify(state);
        (this->*s.handler)(state);
    }
    // 2. Joystick type.
    const int jost = getInt("JostType", 0);
    SetJostType(jost);
    if (jost >= 0 && jost < static_cast<int>(jostickVarious.size())) SetDropQuiet(jostTypeDrop, jost);
    // 3. Debris level slider (showing only; the level itself was loaded at wake).
    SetSliderQuiet(debsLvlSlid, static_cast<float>(getInt("type", 0)));
    // 4. Explosion pack.
    const int pack = getInt("ExplosionPack", 0);
    SetExplosionPack(pack);
    SetDropQuiet(explPackDrop, pack);
    // 5. Debris limit: the stored value itself, not the slider's clamp of it.
    const int limit = getInt("debrisLimit", kDefaultDebrisLimit);
    SetSliderQuiet(debsLimSld, static_cast<float>(limit));
    DebrisLimit(static_cast<float>(limit));
    // 6. Listener and music volume. The master volume is this panel's own setting: loaded here.
    if (has("MastV")) {
        const float v = prefs->GetFloat("MastV", 1.0f);
        if (std::isfinite(v)) scenesettings::MastV = std::clamp(v, 0.0f, 1.0f);
    }
    if (eng::AudioSystem* audio = world().GetSystem<eng::AudioSystem>()) audio->SetMasterVolume(scenesettings::MastV);
    if (Ms) Ms->volume = scenesettings::MscV;
    // 7. Look speed.
    if (Player)
        if (auto* look = Player->GetComponent<LookRotator>()) look->speed = scenesettings::sens;

    // The choices kept in the store are what the player sees from the first frame on: the field of
    // view on the camera, and every chooser and slider at the value in force.
    if (has("FOV"))
        if (eng::Camera* cam = PlayerCamera()) cam->fieldOfView = scenesettings::FOV;
    SetSliderQuiet(MastSld, scenesettings::MastV);
    SetDropQuiet(colDrop, scenesettings::col);
    SetDropQuiet(liteExplDrop, scenesettings::liteexpl);
    // Gravity is not stored but lasts for the run: the slider shows the world's.
    if (const eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>())
        SetSliderQuiet(GravitySld, std::sqrt(std::abs(physics->gravity().y)));
}

void PauseMenu::Update() {
    // Runs only while the panel is shown: moving the music slider is heard within the frame.
    if (Ms) Ms->volume = scenesettings::MscV;
}

void PauseMenu::StoreFlag(const char* key, bool set) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    if (set) prefs->SetString(key, "");
    else if (prefs->HasKey(key)) prefs->DeleteKey(key);
}

void PauseMenu::ToggleVisExplosion(bool stat) {
    scenesettings::explosion = stat ? 1 : 0;
    StoreFlag("NoVisExpl", !stat);
}

void PauseMenu::ToggleCollisionDamage(bool stat) {
    if (scenesettings::SS) scenesettings::SS->ProDest = stat;
    StoreFlag("NoColDamage", !stat);
}

void PauseMenu::ToggleCollapses(bool stat) {
    if (scenesettings::SS) scenesettings::SS->Collapses = stat;
    StoreFlag("NoCollapses", !stat);
}

void PauseMenu::LightExpl(bool stat) {
    if (scenesettings::SS) scenesettings::SS->Light = stat;
    StoreFlag("NoLight", !stat);
}

void PauseMenu::AdditDeb(bool stat) {
    if (scenesettings::SS) scenesettings::SS->AdditionDebs = stat;
    StoreFlag("NoAddDeb", !stat);
}

void PauseMenu::AutoDebris(bool stat) {
    if (scenesettings* ss = scenesettings::SS.Get(); ss && ss->AutoDebris != stat) ss->SetAutoDebris(stat);
    StoreFlag("AutoDebris", stat);
}

void PauseMenu::AmbientOcclusion(bool stat) {
    Show(postProcessing, stat);
    StoreFlag("NoPostProc", !stat);
}

void PauseMenu::HightFPS(bool stat) {
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->SetTargetFrameRate(stat ? 60 : 30);
    StoreFlag("HightFPS", stat);
}

void PauseMenu::SmokeToggle(bool stat) {
    if (scenesettings::SS) scenesettings::SS->Smoke = stat;
    StoreFlag("NoSmoke", !stat);
}

void PauseMenu::ShakeToggle(bool stat) {
    CameraShake::on = stat;
    StoreFlag(CameraShake::kNoShake, !stat);
}

void PauseMenu::SetJostType(int tp) {
    if (tp < 0 || tp >= static_cast<int>(jostickVarious.size())) return;
    for (const auto& v : jostickVarious) Show(v, false);
    Show(jostickVarious[static_cast<std::size_t>(tp)], true);
    if (jostick) jostick->SetModeByInt(tp);
}

void PauseMenu::SetExplosionPack(int pack) {
    if (scenesettings::SS) scenesettings::SS->explosionPack = pack;
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt("ExplosionPack", pack);
}

void PauseMenu::DebrisLimit(float newval) {
    if (!Finite(newval, "DebrisLimit")) return;
    const int limit = TruncClamp(newval, 0, kMaxDebrisLimit);
    if (scenesettings::SS) scenesettings::SS->maxDebris = limit;
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt("debrisLimit", limit);
}

void PauseMenu::SliderGravity(float frc) {
    if (!Finite(frc, "SliderGravity")) return;
    if (eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>())
        physics->SetGravity(eng::Vec3(0.0f, -frc * frc, 0.0f));
}

void PauseMenu::DefaultGravity(bool Earthed) {
    const float g = Earthed ? kEarthGravity : kEarthGravity / 6.0f;
    SetSliderQuiet(GravitySld, std::sqrt(g));
    if (eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>())
        physics->SetGravity(eng::Vec3(0.0f, -g, 0.0f));
}

void PauseMenu::DebriesAmount(float amt) {
    if (!Finite(amt, "DebriesAmount")) return;
    scenesettings::type = TruncClamp(amt, kMinDebrisLevel, kMaxDebrisLevel);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt("type", scenesettings::type);
}

void PauseMenu::CollisionQuality(int i) { scenesettings::col = i; }

void PauseMenu::Collapses(bool enable) {
    if (scenesettings::SS) scenesettings::SS->Collapses = enable;
}

void PauseMenu::DynamicDestructions(bool enable) {
    if (scenesettings::SS) scenesettings::SS->ProDest = enable;
}

std::function<void(bool)> PauseMenu::clearObserver;

void PauseMenu::ClearDebr(bool j) {
    if (clearObserver) clearObserver(j);
    const std::vector<eng::GameObject*> tagged = scene().FindGameObjectsWithTag("Debries");
    for (std::size_t i = 0; i < tagged.size(); i += j ? 1 : 2) {
        eng::GameObject* go = tagged[i];
        if (!go->GetComponent<eng::Rigidbody>()) continue;
        if (auto* set = go->GetComponent<DebrieSet>()) set->Dimolished(true);
    }
}

void PauseMenu::ExplosionPack(int i) { scenesettings::explosionpack = i; }

void PauseMenu::LiteExpl(int i) { scenesettings::liteexpl = i; }

void PauseMenu::Explos(int i) { scenesettings::explosion = i; }

void PauseMenu::GameSpeed(float speed) {
    if (!Finite(speed, "GameSpeed")) return;
    gams = speed;
    SetSliderQuiet(GSsld, speed);
}

void PauseMenu::FXvol(float newvol) {
    if (!Finite(newvol, "FXvol")) return;
    scenesettings::FXV = std::clamp(newvol, 0.0f, 1.0f);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat("FXV", scenesettings::FXV);
}

void PauseMenu::Scatter(float newscat) {
    if (!Finite(newscat, "Scatter")) return;
    scenesettings::Scat = newscat;
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat("Scat", newscat);
    if (gun)
        if (auto* launcher = gun->GetComponent<SLite>()) launcher->scat = newscat;
}

void PauseMenu::Musvol(float newvol) {
    if (!Finite(newvol, "Musvol")) return;
    scenesettings::MscV = std::clamp(newvol, 0.0f, 1.0f);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat("MscV", scenesettings::MscV);
}

void PauseMenu::FOV(float newvallue) {
    if (!Finite(newvallue, "FOV")) return;
    scenesettings::FOV = newvallue;
    if (eng::Camera* cam = PlayerCamera()) cam->fieldOfView = newvallue;
}

void PauseMenu::Sensetivity(float speed) {
    if (!Finite(speed, "Sensetivity")) return;
    scenesettings::sens = speed;
    SetSliderQuiet(SensSld, speed);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat("sens", speed);
}

void PauseMenu::MasterVol(float newvol) {
    if (!Finite(newvol, "MasterVol")) return;
    scenesettings::MastV = std::clamp(newvol, 0.0f, 1.0f);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat("MastV", scenesettings::MastV);
    if (eng::AudioSystem* audio = world().GetSystem<eng::AudioSystem>()) audio->SetMasterVolume(scenesettings::MastV);
}

const std::vector<std::string>& PauseMenu::SettingsKeys() {
    // The scene settings' keys, then the panel's flags and values.
    static const std::vector<std::string> keys = {
        "type",      "Scat",        "col",         "explosion",     "explosionpack", "reloadmultiply",
        "sens",      "MscV",        "FXV",         "FOV",           "debrisLimit",   "GameSpeed",
        "ExplosionMult", "liteexpl", "NoVisExpl",  "NoColDamage",   "NoCollapses",   "NoLight",
        "NoAddDeb",  "NoPostProc",  "HightFPS",    "NoSmoke",       "JostType",      "ExplosionPack",
        "MastV",     "AutoDebris",
    };
    return keys;
}

void PauseMenu::confreset() {
    cancle();
    Show(resetquite, true);
}

void PauseMenu::ResetSettings() {
    Show(resetquite, false);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>())
        for (const std::string& key : SettingsKeys())
            if (prefs->HasKey(key)) prefs->DeleteKey(key);
    // The class-wide settings go back to their values at launch; this scene's settings stay published
    // until the restarted scene publishes its own.
    const eng::Ref<scenesettings> ss = scenesettings::SS;
    scenesettings::ResetClassSettings();
    scenesettings::SS = ss;
    gams = scenesettings::rate;
    // Gravity is not a stored setting but the slider's default is normal gravity after a restart.
    if (eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>())
        physics->SetGravity(eng::Vec3(0.0f, -kEarthGravity, 0.0f));
    // A fresh start of the scene reads the emptied store as a first run does.
    ReScene();
}
