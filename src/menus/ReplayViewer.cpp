/*
 * Takes over screen and camera during a playback and passes the user's wishes on through plain
 * fields. Begin disables canvases and controls and lists them in m_disabled, and End enables them
 * again from that list. In between, Update hands real time to Tick, which turns input into pace,
 * paused, the request flags and calls to Fly, then lets ShowState copy the state to the panel.
 * Leave and Again only raise flags; nothing here acts on them or clears them.
 */
#include "menus/ReplayViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>
#include <spdlog/spdlog.h>

#include "platform/core/World.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextCatalog.h"

// Points to the viewer whose Awake ran last.
eng::Ref<ReplayViewer> ReplayViewer::V;
std::function<void()> ReplayViewer::playLastHandler;

namespace {

// Controls that would act on the game (or on the same keys and camera) during a playback.
constexpr const char* kQuietTypes[] = {"DesktopController", "Pausepress", "GamepadController", "GamepadNavigator",
                                       "UIRotator", "PhotoMode"};

// The object itself counts as below the root. With a null root the answer is false, so Begin then
// hides every enabled canvas.
bool IsBelow(const eng::GameObject& go, const eng::GameObject* root) {
    for (const eng::Transform* t = &go.transform(); t; t = t->parent())
        if (root && &t->gameObject() == root) return true;
    return false;
}

// Negative times show as 0.0; 3.14 becomes "3.1".
std::string Seconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(std::max(s, 0.0f)));
    return buf;
}

}  // namespace

void ReplayViewer::Awake() {
    V = this;
    if (panel && !active) panel->SetActive(false);
}

void ReplayViewer::OnDestroy() {
    // Another viewer's Awake may have replaced V already; that newer reference must survive this
    // one's end.
    if (V.Get() == this) V = nullptr;
}

void ReplayViewer::PlayLast() {
    if (!playLastHandler) {
        spdlog::warn("replay: this game has no playback");
        return;
    }
    playLastHandler();
}

void ReplayViewer::Begin() {
    // A second run would clear the list while everything is already off, and End could no longer
    // switch it back on.
    if (active) return;
    auto& disabled = *m_disabled;
    disabled.clear();
    hidden = 0;
    const eng::GameObject* own = panel.Get();
    for (eng::Canvas* c : scene().FindObjectsOfType<eng::Canvas>())
        if (c->enabled() && !IsBelow(c->gameObject(), own)) {
            c->SetEnabled(false);
            disabled.emplace_back(c);
            ++hidden;
        }
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>(true)) {
        // Components that are already off are left out, so End does not enable something that was
        // off before.
        if (!c->type() || !c->enabled() || c == this) continue;
        for (const char* name : kQuietTypes)
            if (c->type()->name == name) {
                c->SetEnabled(false);
                disabled.emplace_back(c);
                ++hidden;
            }
    }
    // Yaw and pitch are read from the forward vector, so the first Fly continues from the current
    // view without its roll. Looking along +X gives yaw 90.
    const eng::Vec3 f = transform().rotation() * eng::Vec3(0.0f, 0.0f, 1.0f);
    *m_yaw = glm::degrees(std::atan2(f.x, f.z));
    *m_pitch = glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f)));
    if (auto* input = world().GetSystem<eng::InputSystem>()) {
        // The pointer stays free for the panel's buttons.
        input->SetCursorLocked(false);
        input->SetCursorVisible(true);
    }
    if (panel) panel->SetActive(true);
    active = true;
    // Only finished is reset; pace and paused carry over from before.
    finished = false;
    ShowState();
}

void ReplayViewer::End() {
    if (!active) return;
    active = false;
    // Entries whose component is gone are skipped. The camera stays where it was flown, since
    // Begin stores no pose.
    for (auto& c : *m_disabled)
        if (c) c->SetEnabled(true);
    m_disabled->clear();
    hidden = 0;
    if (panel) panel->SetActive(false);
}

void ReplayViewer::SetPace(float p) {
    // NaN has to be refused here, because clamp would not catch it.
    if (!std::isfinite(p) || p <= 0.0f) {
        spdlog::debug("replay viewer: pace {} refused", p);
        return;
    }
    // A pace of 10 becomes 4 and 0.001 becomes 0.01. Choosing a pace also ends a pause.
    pace = std::clamp(p, 0.01f, 4.0f);
    paused = false;
    ShowState();
}

// The last entry below the current pace wins, so paces must be in ascending order: from 1 the loop
// passes 0.1 and 0.25 and ends at 0.5. At the slowest pace it stays there, and an empty list keeps
// the current pace.
void ReplayViewer::Slower() {
    float next = paces.empty() ? pace : paces.front();
    for (float p : paces)
        if (p < pace - 1e-4f) next = p;
    SetPace(next);
}

// Walks the list backwards, so the smallest entry above the current pace is set last: from 0.25 it
// passes 1 and ends at 0.5. The small margin keeps rounding from making the current pace count as
// a faster one.
void ReplayViewer::Faster() {
    float next = paces.empty() ? pace : paces.back();
    for (auto it = paces.rbegin(); it != paces.rend(); ++it)
        if (*it > pace + 1e-4f) next = *it;
    SetPace(next);
}

void ReplayViewer::TogglePause() {
    paused = !paused;
    ShowState();
}

void ReplayViewer::Leave() { leaveRequested = true; }

void ReplayViewer::Again() { againRequested = true; }

void ReplayViewer::ShowState() {
    if (paceText) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%gx", static_cast<double>(pace));
        // Finished outranks paused, and the pace shows only when neither is set.
        paceText->text = finished ? eng::TextCatalog::Tr("Finished")
                         : paused ? eng::TextCatalog::Tr("Paused")
                                  : std::string(buf);
    }
    if (timeText) timeText->text = Seconds(secondsPlayed) + " / " + Seconds(secondsTotal);
    // A pace that matches no entry leaves all marks off, as do marks beyond the end of paces.
    for (std::size_t i = 0; i < paceMarks.size(); ++i)
        if (eng::GameObject* m = paceMarks[i].Get()) {
            const bool on = i < paces.size() && std::abs(paces[i] - pace) < 1e-4f;
            if (m->activeSelf() != on) m->SetActive(on);
        }
}

void ReplayViewer::Fly(eng::Vec3 move, float rise, eng::Vec2 turnDegrees, bool fast, float dt) {
    if (!active) return;
    *m_yaw += turnDegrees.x;
    *m_pitch = std::clamp(*m_pitch + turnDegrees.y, -89.0f, 89.0f);
    // Pitch about negative X makes positive values look up; yaw then turns the result about the
    // world's Y axis.
    const eng::Quat rot = glm::angleAxis(glm::radians(*m_yaw), eng::Vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(*m_pitch), eng::Vec3(-1, 0, 0));
    eng::Vec3 p = transform().position();
    const float step = moveSpeed * (fast ? 3.0f : 1.0f) * dt;
    // Only input longer than 1 is shortened, so diagonals gain no speed and a partly pushed stick
    // stays slow.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    p += (rot * move) * step;
    p.y += std::clamp(rise, -1.0f, 1.0f) * step;
    // A non-finite result is dropped, leaving the camera where it is.
    if (eng::IsFinite(p) && eng::IsFinite(rot)) transform().SetPositionAndRotation(p, rot);
}

void ReplayViewer::Update() {
    // Unscaled time keeps the flying speed independent of the game's time scale.
    if (active) Tick(world().time.unscaledDeltaTime);
}

void ReplayViewer::Tick(float dt) {
    if (!active) return;
    auto* input = world().GetSystem<eng::InputSystem>();
    auto* pad = world().GetSystem<eng::Gamepads>();
    const auto padDown = [&](eng::PadButton b) { return pad && pad->GetButtonDown(b); };
    using eng::Key;
    eng::Vec3 move(0.0f);
    float rise = 0.0f;
    eng::Vec2 turn(0.0f);
    bool fast = false;
    if (input && !input->textInputActive()) {
        // Counts upwards from Alpha1, so the number keys must be consecutive in Key. Entries past
        // the fourth have no key.
        for (std::size_t i = 0; i < paces.size() && i < 4; ++i)
            if (input->GetKeyDown(static_cast<Key>(static_cast<int>(Key::Alpha1) + static_cast<int>(i)))) SetPace(paces[i]);
        if (input->GetKeyDown(Key::P)) TogglePause();
        if (input->GetKeyDown(Key::R)) Again();
        if (input->GetKeyDown(Key::Escape) || input->GetKeyDown(Key::AcBack)) Leave();
        if (input->GetKey(Key::W)) move.z += 1.0f;
        if (input->GetKey(Key::S)) move.z -= 1.0f;
        if (input->GetKey(Key::D)) move.x += 1.0f;
        if (input->GetKey(Key::A)) move.x -= 1.0f;
        if (input->GetKey(Key::E) || input->GetKey(Key::Space)) rise += 1.0f;
        if (input->GetKey(Key::Q) || input->GetKey(Key::LeftCtrl)) rise -= 1.0f;
        // Turning needs the button held, so moving the pointer to the panel does not swing the
        // view.
        if (input->GetMouseButton(1)) turn += input->mouseDelta() * mouseLook;
        if (input->GetKey(Key::Right)) turn.x += turnSpeed * dt;
        if (input->GetKey(Key::Left)) turn.x -= turnSpeed * dt;
        if (input->GetKey(Key::Up)) turn.y += turnSpeed * dt;
        if (input->GetKey(Key::Down)) turn.y -= turnSpeed * dt;
        fast = input->GetKey(Key::LeftShift) || input->GetKey(Key::RightShift);
    }
    // The gamepad stays in use even while text is being typed.
    if (pad) {
        using eng::PadAxis;
        move.x += pad->GetAxis(PadAxis::LeftX);
        move.z += pad->GetAxis(PadAxis::LeftY);
        turn += eng::Vec2(pad->GetAxis(PadAxis::RightX), pad->GetAxis(PadAxis::RightY)) * turnSpeed * dt;
        rise += pad->GetAxis(PadAxis::RightTrigger) - pad->GetAxis(PadAxis::LeftTrigger);
        fast = fast || pad->GetButton(eng::PadButton::LeftStick);
        if (padDown(eng::PadButton::A)) TogglePause();
        if (padDown(eng::PadButton::B)) Leave();
        if (padDown(eng::PadButton::Y)) Again();
        if (padDown(eng::PadButton::LeftShoulder)) Slower();
        if (padDown(eng::PadButton::RightShoulder)) Faster();
    }
    Fly(move, rise, turn, fast, dt);
    // Refreshed on every tick because the playback changes the times and finished from outside.
    ShowState();
}
