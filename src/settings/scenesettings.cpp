#include "settings/scenesettings.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "destruction/DebrieSet.h"
#include "platform/app/RemoteSettings.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"

eng::Ref<scenesettings> scenesettings::SS;
int scenesettings::type = 0;
int scenesettings::col = 1;
int scenesettings::liteexpl = 1;
int scenesettings::explosion = 1;
int scenesettings::explosionpack = 1;
float scenesettings::reloadmultiply = 1.0f;
float scenesettings::rate = 0.3f;
float scenesettings::FDT = 0.9f;
float scenesettings::sens = 1.0f;
float scenesettings::MscV = 0.2f;
float scenesettings::FXV = 0.2f;
float scenesettings::MastV = 1.0f;
float scenesettings::FOV = 60.0f;
float scenesettings::Scat = 10.0f;

namespace {

// Debris levels the destruction code has formulas for; anything else in the store is damaged data
// (a level below -1 would make the piece-mass factor the root of a negative number).
constexpr int kMinType = -1;
constexpr int kMaxType = 5;
// The settings panel keeps the budget within this range.
constexpr int kMaxDebrisLimit = 10000;

}  // namespace

void scenesettings::ResetClassSettings() {
    SS = nullptr;
    type = 0;
    col = 1;
    liteexpl = 1;
    explosion = 1;
    explosionpack = 1;
    reloadmultiply = 1.0f;
    rate = 0.3f;
    FDT = 0.9f;
    sens = 1.0f;
    MscV = 0.2f;
    FXV = 0.2f;
    MastV = 1.0f;
    FOV = 60.0f;
    Scat = 10.0f;
}

void scenesettings::Awake() {
    SS = this;
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    const eng::RemoteSettings* remote = world().Service<eng::RemoteSettings>();

    auto getInt = [&](const char* key, int def) { return prefs ? prefs->GetInt(key, def) : def; };
    auto getFloat = [&](const char* key, float def) { return prefs ? prefs->GetFloat(key, def) : def; };
    auto has = [&](const char* key) { return prefs && prefs->HasKey(key); };

    const bool hadType = has("type");
    type = getInt("type", 0);
    if (type < kMinType || type > kMaxType) {
        spdlog::warn("scenesettings: stored debris level {} is outside {}..{}; using {}", type, kMinType,
                     kMaxType, std::clamp(type, kMinType, kMaxType));
        type = std::clamp(type, kMinType, kMaxType);
    }
    Scat = getFloat("Scat", 0.0f);
    if (has("col")) col = getInt("col", col);
    if (has("explosion")) explosion = getInt("explosion", explosion);
    if (has("explosionpack")) explosionpack = getInt("explosionpack", explosionpack);
    if (has("reloadmultiply")) reloadmultiply = getFloat("reloadmultiply", reloadmultiply);
    if (has("sens")) sens = getFloat("sens", sens);
    if (has("MscV")) MscV = getFloat("MscV", MscV);
    if (has("FXV")) FXV = getFloat("FXV", FXV);
    if (has("FOV")) FOV = getFloat("FOV", FOV);

    maxDebris = getInt("debrisLimit", 200);
    if (maxDebris < 0 || maxDebris > kMaxDebrisLimit) {
        spdlog::warn("scenesettings: stored debris limit {} is outside 0..{}; clamped", maxDebris,
                     kMaxDebrisLimit);
        maxDebris = std::clamp(maxDebris, 0, kMaxDebrisLimit);
    }
    rate = getFloat("GameSpeed", 0.3f);
    SetAutoDebris(has("AutoDebris"));

    // A first run starts without contact damage until the settings panel applies its flag.
    if (!hadType) ProDest = false;

    // The remote multiplier falls back to the stored one; out-of-range values are clamped, never refused.
    float stored = getFloat("ExplosionMult", 2.0f);
    if (!std::isfinite(stored)) stored = 2.0f;
    float m = remote ? remote->GetFloat("ExplosionMult", stored) : stored;
    if (!std::isfinite(m)) {
        spdlog::warn("scenesettings: remote ExplosionMult is not a number; using {}", stored);
        m = stored;
    }
    ExplMult = std::clamp(m, 0.25f, 4.0f);
    if (prefs) prefs->SetFloat("ExplosionMult", ExplMult);

    SetSpeed();
}

void scenesettings::OnDestroy() {
    if (SS.Get() == this) SS = nullptr;
}

void scenesettings::SetSpeed() {
    if (!std::isfinite(rate) || rate < 0.0f) {
        // A speed that is not a number would poison game time; a negative one has no meaning.
        spdlog::warn("scenesettings: game speed {} refused; pausing instead", rate);
        rate = 0.0f;
    }
    eng::Time& time = world().time;
    time.timeScale = rate;
    if (time.timeScale >= 0.005f) {
        time.fixedDeltaTime = time.timeScale * 0.031f / FDT;
        if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat("GameSpeed", rate);
    }
}

// ---- debris registry ---------------------------------------------------------------------------

void scenesettings::DismissEntry(const eng::Ref<eng::GameObject>& entry, bool intantDeath) {
    eng::GameObject* go = entry.Get();
    if (!go) return;
    if (DebrieSet* piece = go->GetComponent<DebrieSet>()) {
        // Marked first, so that the dismissal does not try to leave the list the registry is changing.
        piece->listID = -1;
        piece->Dimolished(intantDeath);
    } else if (intantDeath) {
        go->scene().Destroy(go);
    }
}

int scenesettings::DebriApprove(eng::GameObject* debr) {
    const int count = static_cast<int>(debrisList.size());
    if (count < DebrisBudget()) {
        debrisList.emplace_back(debr);
        return count;
    }
    if (world().random.Range(0, 2) != 1) return -1;
    if (count == 0) return -1;
    const int p = world().random.Range(0, count);
    // Taken out of the list before the old piece is dismissed, so nothing it does can shift the slot.
    const eng::Ref<eng::GameObject> old = debrisList[static_cast<std::size_t>(p)];
    debrisList[static_cast<std::size_t>(p)] = debr;
    DismissEntry(old, false);
    return p;
}

void scenesettings::RemoveDebri(eng::GameObject* go) {
    if (!go) return;
    const eng::Ref<eng::GameObject> target(go);
    auto it = std::find(debrisList.begin(), debrisList.end(), target);
    if (it != debrisList.end()) debrisList.erase(it);
}

void scenesettings::ClearDebris() {
    std::vector<eng::Ref<eng::GameObject>> entries;
    entries.swap(debrisList);
    for (const auto& e : entries) DismissEntry(e, true);
}

void scenesettings::LimitUpdate() {
    const int budget = std::max(maxDebris, 0);
    while (static_cast<int>(debrisList.size()) > budget) {
        const eng::Ref<eng::GameObject> last = debrisList.back();
        debrisList.pop_back();
        DismissEntry(last, true);
    }
}

int scenesettings::DebrisBudget() const { return AutoDebris ? std::min(liveDebris, maxDebris) : maxDebris; }

namespace {
// The automatic limit keeps steps below three quarters of their share (room for the peaks), grows
// after 20 steps below 45 % of it, and never goes below this many pieces.
constexpr double kAutoHigh = 0.75;
constexpr double kAutoLow = 0.45;
constexpr int kAutoCalmSteps = 20;
constexpr int kAutoFloor = 50;
constexpr int kAutoStart = 200;
}  // namespace

void scenesettings::SetAutoDebris(bool on) {
    AutoDebris = on;
    liveDebris = std::min(std::max(maxDebris, 0), kAutoStart);
    m_stepAverage = 0.0;
    m_calmSteps = m_cooldown = 0;
}

void scenesettings::Update() {
    if (!AutoDebris) return;
    const auto* physics = world().GetSystem<eng::PhysicsSystem>();
    if (!physics || physics->stepCount() == m_seenSteps) return;
    m_seenSteps = physics->stepCount();
    AutoLimitStep(stepCostFilter ? stepCostFilter(physics->lastStepMs()) : physics->lastStepMs());
}

std::function<double(double)> scenesettings::stepCostFilter;

void scenesettings::AutoLimitStep(double stepMs) {
    if (!AutoDebris || !std::isfinite(stepMs) || stepMs < 0.0) return;
    const int ceiling = std::max(maxDebris, 0);
    liveDebris = std::clamp(liveDebris, 0, ceiling);
    // A fast-moving average: one slow step counts, a single spike halves its weight.
    m_stepAverage = m_stepAverage * 0.5 + stepMs * 0.5;
    if (m_cooldown > 0) --m_cooldown;
    const int count = static_cast<int>(debrisList.size());
    if (m_stepAverage > kAutoHigh * kStepShareMs) {
        m_calmSteps = 0;
        if (m_cooldown > 0) return;
        m_cooldown = 3;  // let the cut show in the step time before cutting again
        liveDebris = std::max(std::min(kAutoFloor, ceiling), std::min(liveDebris, count) * 3 / 4);
        // The oldest pieces go first: they have settled into the piles and are the least missed.
        const int excess = count - liveDebris;
        if (excess > 0) {
            std::vector<eng::Ref<eng::GameObject>> gone(debrisList.begin(), debrisList.begin() + excess);
            debrisList.erase(debrisList.begin(), debrisList.begin() + excess);
            for (const auto& e : gone) DismissEntry(e, false);
        }
        return;
    }
    if (m_stepAverage < kAutoLow * kStepShareMs && liveDebris < ceiling && count >= liveDebris * 9 / 10) {
        if (++m_calmSteps < kAutoCalmSteps) return;
        m_calmSteps = 0;
        liveDebris = std::min(ceiling, liveDebris + std::max(10, liveDebris / 5));
        return;
    }
    m_calmSteps = 0;
}

void scenesettings::Reflect(eng::TypeBuilder<scenesettings>& t) {
    t.Order(-1000)
        .TemplateField("stoneImpact", &scenesettings::stoneImpact)
        .Field("ExplMult", &scenesettings::ExplMult)
        .Field("ProDest", &scenesettings::ProDest)
        .Field("Collapses", &scenesettings::Collapses)
        .Field("Light", &scenesettings::Light)
        .Field("Smoke", &scenesettings::Smoke)
        .Field("AdditionDebs", &scenesettings::AdditionDebs)
        .Field("maxDebris", &scenesettings::maxDebris)
        .Field("AutoDebris", &scenesettings::AutoDebris)
        .Field("liveDebris", &scenesettings::liveDebris)
        .Field("explosionPack", &scenesettings::explosionPack)
        .StaticField("type", &scenesettings::type)
        .StaticField("col", &scenesettings::col)
        .StaticField("liteexpl", &scenesettings::liteexpl)
        .StaticField("explosion", &scenesettings::explosion)
        .StaticField("explosionpack", &scenesettings::explosionpack)
        .StaticField("reloadmultiply", &scenesettings::reloadmultiply)
        .StaticField("rate", &scenesettings::rate)
        .StaticField("FDT", &scenesettings::FDT)
        .StaticField("sens", &scenesettings::sens)
        .StaticField("MscV", &scenesettings::MscV)
        .StaticField("FXV", &scenesettings::FXV)
        .StaticField("MastV", &scenesettings::MastV)
        .StaticField("FOV", &scenesettings::FOV)
        .StaticField("Scat", &scenesettings::Scat)
        .Op("SetSpeed", &scenesettings::SetSpeed)
        .Op("ClearDebris", &scenesettings::ClearDebris)
        .Op("LimitUpdate", &scenesettings::LimitUpdate);
}
