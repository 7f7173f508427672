/*
 * Polls the gamepad every frame and turns it into movement, look rotation and calls on other
 * components. The launcher and weapon components are looked up by type name and driven through
 * reflection. Update handles Start first, so pausing still works when a blocker then ends the
 * frame early; movement, look, triggers and shoulder buttons follow. Trigger state kept between
 * frames turns an analogue pull into a single call.
 */
#include "controls/GamepadController.h"

#include <algorithm>
#include <cmath>

#include "controls/ViewpointLimits.h"
#include "platform/core/World.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/PrefStore.h"

using eng::PadAxis;
using eng::PadButton;
using eng::Vec3;

namespace {

// Reads a reflected field through its JSON form; an unknown name or a value that is not an integer
// gives `fallback`.
int IntField(eng::Component& c, const char* name, int fallback) {
    if (const eng::FieldInfo* f = c.type()->FindField(name)) {
        const eng::Json v = f->save(&c);
        if (v.is_number_integer()) return v.get<int>();
    }
    return fallback;
}

}  // namespace

float GamepadController::sensitivity() const {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    const float s = prefs ? prefs->GetFloat(kSensKey, 1.0f) : 1.0f;
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

bool GamepadController::invertY() const {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    // The key's presence is the setting; its stored value is not read.
    return prefs && prefs->HasKey(kInvertKey);
}

void GamepadController::Start() {
    if (!look) look = gameObject().GetComponent<LookRotator>();
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>(true))
        if (c->type() && c->type()->name == "PauseMenu" &&
            std::find(blockers.begin(), blockers.end(), eng::Ref<eng::GameObject>(&c->gameObject())) == blockers.end())
            blockers.push_back(&c->gameObject());
}

bool GamepadController::Blocked() const {
    for (const auto& b : blockers)
        if (b && b->activeInHierarchy()) return true;
    return false;
}

eng::Component* GamepadController::Find(const char* type) const {
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>())
        if (c->type() && c->type()->name == type && !c->removed()) return c;
    return nullptr;
}

void GamepadController::CallLauncher(const char* op, bool placeOnly) {
    eng::Component* c = Find("SLite");
    if (!c || !c->isActiveAndEnabled()) return;
    // Placing needs `useType` to be 1, and a component without a readable `useType` counts as 1.
    if (placeOnly && IntField(*c, "useType", 1) != 1) return;
    c->type()->Call(*c, op);
}

bool GamepadController::StepWeapon(int delta) {
    eng::Component* w = Find("Weaponer");
    if (!w) return false;
    const int pack = IntField(*w, "usepack", 0);
    const int gun = IntField(*w, "cgun", 0);
    const int shown = IntField(*w, "cpack", pack);
    // Slots are tried with the equipped pack selected; if `cpack` was a different one, it is
    // selected again after the loop.
    w->type()->Call(*w, "SetPack", pack);
    // The next slot that can be equipped, wrapping round the pack (SetWeapon refuses slots beyond
    // the pack and locked ones, so those are passed over).
    constexpr int kMaxSlots = 64;
    bool changed = false;
    for (int i = 1; i < kMaxSlots && !changed; ++i) {
        // The second modulo keeps the slot non-negative: from gun 0 with delta -1 the first try is
        // -1 % 64 = -1, then (-1 + 64) % 64 = 63.
        const int slot = ((gun + delta * i) % kMaxSlots + kMaxSlots) % kMaxSlots;
        w->type()->Call(*w, "SetWeapon", slot);
        // A refused slot shows up as unchanged fields, so comparing with the values read at the
        // start decides whether the loop goes on.
        changed = IntField(*w, "cgun", gun) != gun || IntField(*w, "usepack", pack) != pack;
    }
    if (shown != pack) w->type()->Call(*w, "SetPack", shown);
    return changed;
}

void GamepadController::Update() {
    auto* pad = world().GetSystem<eng::Gamepads>();
    if (!pad || pad->connected() == 0) return;
    // Start is the pause button: it goes through the same path as Escape.
    if (pad->GetButtonDown(PadButton::Start))
        if (auto* input = world().GetSystem<eng::InputSystem>()) {
            // Press and release are injected together, so Escape is not left held.
            input->InjectKey(eng::Key::Escape, true);
            input->InjectKey(eng::Key::Escape, false);
        }
    if (Blocked()) return;

    // Unscaled time keeps the controller's speed independent of the game's time scale.
    const float dt = world().time.unscaledDeltaTime;
    const Vec3 along(pad->GetAxis(PadAxis::LeftX), 0.0f, pad->GetAxis(PadAxis::LeftY));
    float rise = 0.0f;
    if (pad->GetButton(PadButton::DpadUp)) rise += 1.0f;
    if (pad->GetButton(PadButton::DpadDown)) rise -= 1.0f;
    if (along != Vec3(0.0f) || rise != 0.0f) {
        eng::Transform& t = transform();
        Vec3 p = t.position();
        const float step = moveSpeed * dt;
        // Tilt beyond length 1 is normalised so diagonals are no faster, while a smaller tilt
        // keeps its analogue speed. The direction follows the view, whereas `rise` below acts on
        // world Y.
        p += t.TransformDirection(glm::length(along) > 1.0f ? glm::normalize(along) : along) * step;
        p.y += rise * step;
        // A position that is not finite is dropped, leaving the viewpoint where it was.
        if (eng::IsFinite(p)) t.SetPosition(ViewpointLimits::Clamp(p));
    }
    const float lx = pad->GetAxis(PadAxis::RightX), ly = pad->GetAxis(PadAxis::RightY);
    if ((lx != 0.0f || ly != 0.0f) && look) {
        const float deg = lookRate * sensitivity() * dt;
        // RotateCam scales by the touch look speed; the controller has a sensitivity of its own.
        const float k = look->speed > 0.0f ? 1.0f / look->speed : 1.0f;
        // At rate 120, sensitivity 1 and a frame of 0.02 s, `deg` is 2.4. With a touch look speed
        // of 4, `k` is 0.25, so the two factors cancel and full tilt still turns 2.4 degrees.
        look->RotateCam(lx * deg * k, (invertY() ? -ly : ly) * deg * k);
    }
    // Triggers act once per pull, past half way.
    static constexpr float kPull = 0.5f;
    // `was` is refreshed on each call, so a held trigger reports once and must fall back to half
    // or below before it reports again.
    auto pulled = [&](PadAxis a, bool& was) {
        const bool now = pad->GetAxis(a) > kPull;
        const bool edge = now && !was;
        was = now;
        return edge;
    };
    if (pulled(PadAxis::RightTrigger, m_rightPulled)) CallLauncher("Shoot", false);
    if (pulled(PadAxis::LeftTrigger, m_leftPulled)) CallLauncher("Place", true);
    if (pad->GetButtonDown(PadButton::RightShoulder)) CallLauncher("Boom", false);
    if (pad->GetButtonDown(PadButton::LeftShoulder) || pad->GetButtonDown(PadButton::DpadRight)) StepWeapon(1);
    if (pad->GetButtonDown(PadButton::DpadLeft)) StepWeapon(-1);
}
