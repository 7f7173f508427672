/*
 * Turns keyboard and mouse state into viewpoint movement, look rotation and launcher calls, once
 * per frame in Update. The order there matters: a blocking panel ends the frame first and drops
 * the pointer lock, text input ends it next, and then come lock, look, movement and launcher keys.
 * The launcher and the pause menu are found by registered type name, and the launcher is driven
 * through its reflected operations. m_lockToggled holds the player's choice by key, m_ownsLock
 * whether these controls hold the pointer now.
 */
#include "controls/DesktopController.h"

#include <algorithm>

#include "controls/ViewpointLimits.h"
#include "platform/app/DebugLog.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

using eng::Key;
using eng::Vec3;

namespace {

eng::Component* LauncherOn(const eng::GameObject& go) {
    for (const auto& c : go.components())
        if (c->type() && c->type()->name == DesktopController::kLauncherType && !c->removed()) return c.get();
    return nullptr;
}

// Searches depth first: the object itself, then the whole subtree of each child in turn; the first
// match wins.
eng::Component* LauncherBelow(const eng::GameObject& go) {
    if (eng::Component* c = LauncherOn(go)) return c;
    for (eng::Transform* child : go.transform().children())
        if (eng::Component* c = LauncherBelow(child->gameObject())) return c;
    return nullptr;
}

}  // namespace

void DesktopController::Start() {
    if (!look) look = gameObject().GetComponent<LookRotator>();
    // The pause menu always blocks, besides the panels the scene lists.
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>(true))
        if (c->type() && c->type()->name == kMenuType &&
            std::find(blockers.begin(), blockers.end(), eng::Ref<eng::GameObject>(&c->gameObject())) == blockers.end())
            blockers.push_back(&c->gameObject());
    // This only warns. Update resolves the names again each frame, so a key name changed later
    // takes effect at once.
    for (const std::string* k : {&lockKey, &fireKey, &placeKey, &detonateKey, &autoFireKey})
        if (eng::KeyFromName(*k) == Key::Unknown)
            eng::DebugLogWarning("desktop controls: unknown key name \"{}\"; that key is off", *k);
}

bool DesktopController::Blocked() const {
    for (const auto& b : blockers)
        if (b && b->activeInHierarchy()) return true;
    return false;
}

void DesktopController::SetLock(bool locked) {
    // Acts only on a change, so a cursor state set elsewhere is not overwritten every frame.
    if (*m_ownsLock == locked) return;
    *m_ownsLock = locked;
    if (eng::InputSystem* input = world().GetSystem<eng::InputSystem>()) {
        input->SetCursorLocked(locked);
        input->SetCursorVisible(!locked);
    }
}

void DesktopController::OnDisable() {
    // No Update will run to free the pointer while disabled. The toggle is cleared too, or
    // enabling would lock the pointer again.
    SetLock(false);
    *m_lockToggled = false;
}

eng::Component* DesktopController::FindLauncher() const {
    // A set launcher object limits the search to its own subtree, even if nothing is found there.
    // The search runs on each call, so a replaced launcher is picked up.
    if (launcher) return LauncherBelow(*launcher);
    if (eng::Component* c = LauncherBelow(gameObject())) return c;
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>())
        if (c->type() && c->type()->name == kLauncherType && !c->removed()) return c;
    return nullptr;
}

void DesktopController::CallLauncher(const char* op, bool placeOnly) {
    eng::Component* c = FindLauncher();
    if (!c || !c->isActiveAndEnabled()) return;
    if (placeOnly) {
        // Charges are placed only with a place-and-detonate weapon in hand, as the on-screen place
        // control is shown only then.
        if (const eng::FieldInfo* f = c->type()->FindField("useType")) {
            // A launcher whose useType is missing or not an integer is not filtered, and the call
            // goes through.
            const eng::Json v = f->save(c);
            if (v.is_number_integer() && v.get<int>() != 1) return;
        }
    }
    c->type()->Call(*c, op);
}

void DesktopController::Update() {
    eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (!input) return;
    if (Blocked()) {
        // The panel owns the pointer now (the pause menu frees it); forget our lock.
        if (*m_ownsLock) SetLock(false);
        *m_lockToggled = false;
        return;
    }
    // Keys typed into a text field are not game keys.
    if (input->textInputActive()) return;

    const auto down = [&](const std::string& name) {
        const Key k = eng::KeyFromName(name);
        return k != Key::Unknown && input->GetKeyDown(k);
    };
    if (down(lockKey)) *m_lockToggled = !*m_lockToggled;
    // The frame the lock starts carries the jump of a pointer that was free until now; look from the next.
    const bool wasLocked = *m_ownsLock;
    // Either source keeps the lock: releasing the right button leaves a lock made by the key in
    // place.
    SetLock(*m_lockToggled || input->GetMouseButton(1));
    if (wasLocked && *m_ownsLock && look) {
        const eng::Vec2 d = input->mouseDelta();
        // The movement is not scaled by frame time, since the delta already covers the whole
        // frame.
        if (d.x != 0.0f || d.y != 0.0f) look->RotateCam(d.x * mouseLook, d.y * mouseLook);
    }

    Vec3 along(0.0f);
    if (input->GetKey(Key::W)) along.z += 1.0f;
    if (input->GetKey(Key::S)) along.z -= 1.0f;
    if (input->GetKey(Key::D)) along.x += 1.0f;
    if (input->GetKey(Key::A)) along.x -= 1.0f;
    float rise = 0.0f;
    if (input->GetKey(Key::E) || input->GetKey(Key::Space)) rise += 1.0f;
    if (input->GetKey(Key::Q) || input->GetKey(Key::LeftCtrl) || input->GetKey(Key::RightCtrl)) rise -= 1.0f;
    if (along != Vec3(0.0f) || rise != 0.0f) {
        // At the default values Shift gives 12 * 3 = 36 units per second, or 0.36 in a frame of 10
        // ms.
        const bool fast = input->GetKey(Key::LeftShift) || input->GetKey(Key::RightShift);
        // Real time, so that walking works at any game speed, paused by the HUD included.
        const float step = moveSpeed * (fast ? fastMultiplier : 1.0f) * world().time.unscaledDeltaTime;
        eng::Transform& t = transform();
        Vec3 p = t.position();
        // Normalizing keeps diagonals at the same speed: W with D would otherwise have length
        // 1.41. A zero vector cannot be normalized, hence the test when only rise is set.
        if (along != Vec3(0.0f)) p += t.TransformDirection(glm::normalize(along)) * step;
        // Rise follows the world's vertical, however the view is tilted.
        p.y += rise * step;
        if (eng::IsFinite(p)) t.SetPosition(ViewpointLimits::Clamp(p));
    }

    if (down(fireKey)) CallLauncher("Shoot", false);
    if (down(placeKey)) CallLauncher("Place", true);
    // Not limited by weapon mode, so charges already placed can be set off after changing to
    // another weapon.
    if (down(detonateKey)) CallLauncher("Boom", false);
    if (down(autoFireKey)) CallLauncher("SwitchAutoShoot", false);
}
