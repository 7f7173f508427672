#include "explosives/SLite.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "explosives/Charge.h"
#include "explosives/Unveil.h"
#include "platform/app/DebugLog.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "settings/scenesettings.h"

eng::Ref<SLite> SLite::SL;
std::function<void(SLite&, SLite::Action)> SLite::observer;

namespace {

constexpr const char* kIntervalKey = "AutoGunTime";
constexpr float kShotEffectLife = 0.2f;
// The aim ray is unlimited in practice: far beyond any map.
constexpr float kAimRange = 100000.0f;

bool UsableInterval(float seconds) { return std::isfinite(seconds) && seconds > 0.0f; }

// The shortest rotation that turns unit vector `from` onto unit vector `to`.
eng::Quat FromTo(eng::Vec3 from, eng::Vec3 to) {
    const float d = glm::dot(from, to);
    if (d < -0.999999f) {
        // Opposite: half a turn about any axis at right angles to `from`.
        eng::Vec3 axis = glm::cross(eng::kRight, from);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(eng::kForward, from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const eng::Vec3 c = glm::cross(from, to);
    return glm::normalize(eng::Quat(1.0f + d, c.x, c.y, c.z));
}

}  // namespace

void SLite::Awake() {
    scat = scenesettings::Scat;

    float interval = 1.0f;
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) interval = prefs->GetFloat(kIntervalKey, 1.0f);
    if (!UsableInterval(interval)) {
        eng::DebugLogWarning("SLite: stored {} {} is not a usable interval; using 1 s", kIntervalKey, interval);
        interval = 1.0f;
    }
    autotime = interval;
    if (eng::Slider* slider = autotmSlid.Get()) {
        // The slider's range clips the rate, and so the interval.
        slider->SetValue(1.0f / interval);
        SetAutoSpeed(slider->value());
    }

    if (!SL) SL = this;
    WriteCount();
}

void SLite::OnDisable() {
    // Deactivating the launcher (the pause menu hides it, or the scene is torn down) ends automatic
    // fire. The toggle is set back quietly and nothing is stored: at quit the preference store may be
    // gone before the scene, and the interval was stored when the player switched.
    if (eng::Toggle* toggle = autotgl.Get(); toggle && toggle->isOn()) toggle->SetIsOnWithoutNotify(false);
    autoshoot = false;
    if (*m_autoRoutine) StopRoutine(*m_autoRoutine);
    *m_autoRoutine = 0;
}

void SLite::WriteCount() {
    *m_countText = std::to_string(bmbsc) + "/" + std::to_string(mxbmb);
    if (eng::Text* text = bombsT.Get()) text->text = *m_countText;
}

bool SLite::CarriesCharge(const eng::GameObject& go) const { return go.GetComponent<Charge>() != nullptr; }

bool SLite::Aim(eng::Vec3& point, eng::Vec3& normal) const {
    eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>();
    if (!physics) return false;
    eng::RaycastHit hit;
    if (!physics->Raycast(transform().position(), transform().forward(), kAimRange, hit))
        return false;
    point = hit.point;
    normal = hit.normal;
    return true;
}

void SLite::Place() {
    if (observer) observer(*this, Action::Place);
    if (bmbsc >= mxbmb) return;
    eng::Vec3 point, normal;
    if (launchPrefab && Aim(point, normal)) {
        // The shortest turn of the world up axis onto the surface normal.
        const float len = glm::length(normal);
        const eng::Quat onSurface = len > 1e-6f ? FromTo(eng::kUp, normal / len) : eng::QuatIdentity();
        eng::GameObject* go = world().Instantiate(*launchPrefab, point, onSurface);
        if (CarriesCharge(*go)) ++bmbsc;
    }
    WriteCount();
}

void SLite::Shoot() {
    if (useType == 0)
        MShoot();
    else if (useType == 1)
        Boom();
    else
        PlaceEarthQuake();
}

void SLite::MShoot() {
    if (observer) observer(*this, Action::Fire);
    if (bmbsc >= mxbmb) return;
    eng::World& w = world();
    const float spread = scat / 1000.0f;
    const float a = w.random.Range(-spread, spread);
    const float b = w.random.Range(-spread, spread);
    const eng::Quat aim = transform().rotation();
    eng::Quat shot = aim;
    shot.x += a;
    shot.y += b;
    shot = glm::normalize(shot);
    const eng::Vec3 origin = transform().position();
    if (launchPrefab) {
        eng::GameObject* go = w.Instantiate(*launchPrefab, origin, shot);
        // Fired from the eye: kept out of sight for its first metres (a template may set its own distance).
        if (!go->GetComponent<Unveil>()) go->AddComponent<Unveil>();
        if (CarriesCharge(*go)) ++bmbsc;
    }
    if (!shotAU.empty() && shotAU[0]) {
        eng::GameObject* effect = w.Instantiate(*shotAU[0], origin, aim);
        scene().Destroy(effect, kShotEffectLife);
    }
    WriteCount();
}

void SLite::Boom() {
    if (observer) observer(*this, Action::Detonate);
    // Every charge goes, and the count is 0 after: the dying charges do not recount one by one, which
    // would count all the charges once per charge.
    *m_detonatingAll = true;
    for (eng::GameObject* go : scene().FindGameObjectsWithTag("Rocket"))
        if (Charge* charge = go->GetComponent<Charge>()) charge->Dead();
    *m_detonatingAll = false;
    bmbsc = 0;
    WriteCount();
}

void SLite::PlaceEarthQuake() {
    if (observer) observer(*this, Action::Quake);
    eng::Vec3 point, normal;
    if (!launchPrefab || !Aim(point, normal)) return;
    const float yaw = transform().eulerAngles().y;
    world().Instantiate(*launchPrefab, eng::Vec3(point.x, 0.0f, point.z), eng::EulerToQuat(eng::Vec3(0.0f, yaw, 0.0f)));
}

void SLite::SetAutoSpeed(float tm) {
    if (!UsableInterval(tm)) {
        eng::DebugLogWarning("SLite: refused automatic-fire rate {} (must be a finite number above 0)", tm);
        return;
    }
    autotime = 1.0f / tm;
}

void SLite::ToggleAutoShoot(bool sht) {
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetFloat(kIntervalKey, autotime);
    autoshoot = sht;
    // One routine at a time: switching on twice must not double the rate.
    if (*m_autoRoutine) StopRoutine(*m_autoRoutine);
    *m_autoRoutine = 0;
    if (sht) *m_autoRoutine = StartRoutine(AutoShoot());
}

void SLite::SwitchAutoShoot() {
    if (eng::Toggle* toggle = autotgl.Get())
        toggle->SetIsOn(!toggle->isOn());
    else
        ToggleAutoShoot(!autoshoot);
}

eng::Routine SLite::AutoShoot() {
    eng::World& w = world();
    // Game time runs at the time scale, so the interval in game seconds is scaled to keep real spacing.
    double next = w.time.time + autotime * w.time.timeScale;
    const bool fire = launchPrefab && launchPrefab->GetComponent<eng::Rigidbody>();
    while (true) {
        if (!autoshoot) co_return;
        if (w.time.time > next) {
            if (fire)
                MShoot();
            else
                Place();
            next = w.time.time + autotime * w.time.timeScale;
        }
        co_await eng::WaitNextFrame{};
    }
}

void SLite::ClearAll() {
    eng::Scene& s = scene();
    for (eng::GameObject* go : s.FindGameObjectsWithTag("Rocket")) s.Destroy(go);
    for (eng::GameObject* go : s.FindGameObjectsWithTag("Explosion")) s.Destroy(go);
    bmbsc = 0;
    WriteCount();
}

void SLite::DeadRocket() {
    if (*m_detonatingAll) return;
    // A charge without the tag would make this -1; never show a negative count.
    bmbsc = std::max(0, scene().CountWithTag("Rocket") - 1);
    WriteCount();
}
