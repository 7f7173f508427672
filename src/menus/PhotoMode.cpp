/*
 * Flies a free camera through a frozen scene and undoes its own changes afterwards. Enter copies
 * the pose, field of view, exposure and pointer state into m_saved and lists there the components
 * it disables; Leave writes all of it back from that copy. Update polls the input and feeds Fly,
 * ChangeFov and ChangeExposure, which do nothing unless photo mode is active. A capture takes two
 * steps: Capture hides the panel and sets m_captureDue, and a later Update calls FinishCapture to
 * take the picture.
 */
#include "menus/PhotoMode.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <spdlog/spdlog.h>

#include "platform/core/World.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcess.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextCatalog.h"

namespace {

// Controls that would act on the same keys, pointer or camera while photo mode runs.
constexpr const char* kQuietTypes[] = {"DesktopController", "Pausepress", "GamepadController", "GamepadNavigator", "UIRotator"};

// The first active and enabled one found wins, and null means the scene has none. Callers look it
// up anew at each use, so each of them has to handle null.
eng::PostProcess* FindPost(const eng::Scene& scene) {
    for (eng::PostProcess* p : scene.FindObjectsOfType<eng::PostProcess>())
        if (p->isActiveAndEnabled()) return p;
    return nullptr;
}

// The walk starts at the object itself, so the root counts as below itself. A null root gives
// false, which makes Enter hide every enabled canvas.
bool IsBelow(const eng::GameObject& go, const eng::GameObject* root) {
    for (const eng::Transform* t = &go.transform(); t; t = t->parent())
        if (root && &t->gameObject() == root) return true;
    return false;
}

}  // namespace

void PhotoMode::Start() {
    // If Enter has already run, the panel is in use and must stay visible.
    if (panel && !active) panel->SetActive(false);
}

// Without this, the canvases and controls that Enter switched off would stay off once Update no
// longer runs.
void PhotoMode::OnDisable() {
    if (active) Leave();
}

// The comparison is exact: slow motion at 0.01 still counts as running.
bool PhotoMode::Frozen() const { return world().time.timeScale == 0.0f; }

void PhotoMode::SetMessage(const std::string& text) {
    if (message) message->text = text;
}

bool PhotoMode::Enter() {
    if (active) return true;
    if (!Frozen()) {
        spdlog::info("photo mode: only while the game is frozen (pause it or freeze it from the HUD)");
        return false;
    }
    Saved& s = *m_saved;
    // Starting from defaults keeps values of an earlier session out when there is no camera,
    // post-process or input system to read from.
    s = Saved{};
    // These start over with each entry. Leave does not touch m_captureDue, so a capture still
    // waiting when the last session ended is dropped here.
    hiddenCanvases = 0;
    *m_captureDue = false;
    eng::Transform& t = transform();
    s.position = t.position();
    s.rotation = t.rotation();
    if (auto* cam = gameObject().GetComponent<eng::Camera>()) s.fov = cam->fieldOfView;
    // The camera's own value is taken unclamped; minFov and maxFov apply from the first ChangeFov
    // on.
    fov = s.fov;
    if (eng::PostProcess* p = FindPost(scene())) s.exposure = p->exposure;
    exposure = s.exposure;
    if (auto* input = world().GetSystem<eng::InputSystem>()) {
        s.cursorLocked = input->cursorLocked();
        s.cursorVisible = input->cursorVisible();
    }
    // Hide every interface canvas but the panel's, and quiet the controls that share the keys.
    const eng::GameObject* own = panel.Get();
    // Only canvases that are enabled now are recorded, so one that was already off stays off after
    // Leave.
    for (eng::Canvas* c : scene().FindObjectsOfType<eng::Canvas>())
        if (c->enabled() && !IsBelow(c->gameObject(), own)) {
            c->SetEnabled(false);
            s.disabled.emplace_back(c);
            ++hiddenCanvases;
        }
    for (eng::Component* c : scene().FindObjectsOfType<eng::Component>(true)) {
        if (!c->type() || !c->enabled() || c == this) continue;
        for (const char* name : kQuietTypes)
            if (c->type()->name == name) {
                c->SetEnabled(false);
                s.disabled.emplace_back(c);
            }
    }
    // The free camera's angles start from the current view (roll is dropped while flying; leaving
    // puts the exact rotation back).
    const eng::Vec3 f = s.rotation * eng::Vec3(0.0f, 0.0f, 1.0f);
    *m_yaw = glm::degrees(std::atan2(f.x, f.z));
    *m_pitch = glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f)));
    // This has to come after the pointer state was saved above, or Leave would restore the locked,
    // hidden pointer.
    if (auto* input = world().GetSystem<eng::InputSystem>()) {
        input->SetCursorLocked(true);
        input->SetCursorVisible(false);
    }
    if (panel) panel->SetActive(true);
    SetMessage("");
    active = true;
    spdlog::info("photo mode: on");
    return true;
}

void PhotoMode::Leave() {
    if (!active) return;
    // Cleared before anything is restored, so a repeated or nested call returns at the guard.
    active = false;
    Saved& s = *m_saved;
    transform().SetPositionAndRotation(s.position, s.rotation);
    if (auto* cam = gameObject().GetComponent<eng::Camera>()) cam->fieldOfView = s.fov;
    if (eng::PostProcess* p = FindPost(scene())) p->exposure = s.exposure;
    fov = s.fov;
    exposure = s.exposure;
    // Every entry was enabled on entry, so enabling it restores its state. References that have
    // become empty are skipped.
    for (auto& c : s.disabled)
        if (c) c->SetEnabled(true);
    s.disabled.clear();
    hiddenCanvases = 0;
    if (auto* input = world().GetSystem<eng::InputSystem>()) {
        input->SetCursorLocked(s.cursorLocked);
        input->SetCursorVisible(s.cursorVisible);
    }
    if (panel) panel->SetActive(false);
    spdlog::info("photo mode: off");
}

// Enter may refuse, in which case photo mode simply stays off.
void PhotoMode::Toggle() {
    if (active)
        Leave();
    else
        Enter();
}

void PhotoMode::Fly(eng::Vec3 move, float rise, eng::Vec2 turnDegrees, bool fast, float dt) {
    if (!active) return;
    *m_yaw += turnDegrees.x;
    *m_pitch = std::clamp(*m_pitch + turnDegrees.y, -89.0f, 89.0f);
    // Pitch turns about negative X, so a positive pitch looks up, and yaw is then applied about
    // the world's Y axis. This matches how Enter derives the angles: yaw 90 and pitch 0 look along
    // +X, where atan2(1, 0) gives 90 again.
    const eng::Quat rot = glm::angleAxis(glm::radians(*m_yaw), eng::Vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(*m_pitch), eng::Vec3(-1, 0, 0));
    eng::Transform& t = transform();
    eng::Vec3 p = t.position();
    // At the default speed, fast flight with dt 0.02 moves 8 * 3 * 0.02 = 0.48 units.
    const float step = moveSpeed * (fast ? 3.0f : 1.0f) * dt;
    // W and D together give length 1.41 and are scaled back to 1, so diagonals are no faster.
    // Shorter input keeps its length: a half-pushed stick flies at half speed, and a zero vector
    // is never normalized.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    p += (rot * move) * step;
    // Rising follows the world's Y axis whatever the view direction, and is limited separately
    // from the horizontal input.
    p.y += std::clamp(rise, -1.0f, 1.0f) * step;
    // A NaN or infinite result is dropped and the camera keeps its last pose.
    if (eng::IsFinite(p) && eng::IsFinite(rot)) t.SetPositionAndRotation(p, rot);
}

void PhotoMode::ChangeFov(float delta) {
    if (!active) return;
    fov = std::clamp(fov + delta, minFov, maxFov);
    if (auto* cam = gameObject().GetComponent<eng::Camera>()) cam->fieldOfView = fov;
}

void PhotoMode::ChangeExposure(float factor) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!active || !(factor > 0.0f)) return;
    exposure = std::clamp(exposure * factor, minExposure, maxExposure);
    if (eng::PostProcess* p = FindPost(scene())) p->exposure = exposure;
}

void PhotoMode::Capture() {
    if (!active) return;
    auto* render = world().GetSystem<eng::RenderSystem>();
    if (!render || render->headless()) {
        // An empty path tells callers that this attempt produced no picture.
        lastCapture.clear();
        SetMessage(eng::TextCatalog::Tr("No picture: the game runs without a window"));
        spdlog::warn("photo mode: capture refused: no window (headless)");
        return;
    }
    // The panel stays out of the picture: hide it now, take the picture once a frame has been drawn
    // without it (the interface's draw list is built once per frame).
    if (panel) panel->SetActive(false);
    *m_captureDue = true;
}

void PhotoMode::FinishCapture() {
    *m_captureDue = false;
    auto* render = world().GetSystem<eng::RenderSystem>();
    // A missing renderer yields an empty path and so takes the same route as a failed write.
    const std::string path = render ? render->TakeScreenshot() : std::string();
    // The panel returns after the picture is taken but before either outcome is reported, so both
    // messages can be seen.
    if (panel) panel->SetActive(true);
    lastCapture = path;
    if (path.empty()) {
        SetMessage(eng::TextCatalog::Tr("The picture could not be written (see the log)"));
        return;
    }
    SetMessage(eng::TextCatalog::Tr("Saved {0}x{1} to {2}", {std::to_string(render->width()), std::to_string(render->height()), path}));
    spdlog::info("photo mode: picture written to {}", path);
}

void PhotoMode::Update() {
    auto* input = world().GetSystem<eng::InputSystem>();
    // While text is being typed nothing below runs, so letters do not steer the camera; a due
    // capture waits as well.
    if (!input || input->textInputActive()) return;
    // Key names are resolved at each call, so a changed toggleKey or captureKey works at once. An
    // unknown name never counts as pressed.
    const auto down = [&](const std::string& name) {
        const eng::Key k = eng::KeyFromName(name);
        return k != eng::Key::Unknown && input->GetKeyDown(k);
    };
    auto* pad = world().GetSystem<eng::Gamepads>();
    const auto padDown = [&](eng::PadButton b) { return pad && pad->GetButtonDown(b); };
    // Checked before the active test because it is also the way in. It comes before a due capture
    // too, so toggling then leaves without a picture.
    if (down(toggleKey) || padDown(eng::PadButton::Back)) {
        Toggle();
        return;
    }
    if (!active) return;
    // Returning here skips the movement below, so the camera holds still in the frame that takes
    // the picture.
    if (*m_captureDue) {
        FinishCapture();
        return;
    }
    // The game was released meanwhile (a script, a browser): photo mode belongs to the frozen game.
    if (!Frozen() || down("escape") || padDown(eng::PadButton::B)) {
        Leave();
        return;
    }
    // The time scale is zero here, so scaled time would keep the camera from moving.
    const float dt = world().time.unscaledDeltaTime;
    using eng::Key;
    eng::Vec3 move(0.0f);
    if (input->GetKey(Key::W)) move.z += 1.0f;
    if (input->GetKey(Key::S)) move.z -= 1.0f;
    if (input->GetKey(Key::D)) move.x += 1.0f;
    if (input->GetKey(Key::A)) move.x -= 1.0f;
    float rise = 0.0f;
    if (input->GetKey(Key::E) || input->GetKey(Key::Space)) rise += 1.0f;
    if (input->GetKey(Key::Q) || input->GetKey(Key::LeftCtrl)) rise -= 1.0f;
    // Mouse movement is already an amount per frame and is not multiplied by dt: 100 pixels turn
    // 12 degrees at the default setting.
    eng::Vec2 turn = input->mouseDelta() * mouseLook;
    if (input->GetKey(Key::Right)) turn.x += turnSpeed * dt;
    if (input->GetKey(Key::Left)) turn.x -= turnSpeed * dt;
    if (input->GetKey(Key::Up)) turn.y += turnSpeed * dt;
    if (input->GetKey(Key::Down)) turn.y -= turnSpeed * dt;
    bool fast = input->GetKey(Key::LeftShift) || input->GetKey(Key::RightShift);
    if (pad) {
        // Left stick flies, right stick turns, the triggers rise and sink, a stick click is faster.
        using eng::PadAxis;
        // Stick and keys add up; Fly limits the sum.
        move.x += pad->GetAxis(PadAxis::LeftX);
        move.z += pad->GetAxis(PadAxis::LeftY);
        turn += eng::Vec2(pad->GetAxis(PadAxis::RightX), pad->GetAxis(PadAxis::RightY)) * turnSpeed * dt;
        rise += pad->GetAxis(PadAxis::RightTrigger) - pad->GetAxis(PadAxis::LeftTrigger);
        fast = fast || pad->GetButton(eng::PadButton::LeftStick);
    }
    Fly(move, rise, turn, fast, dt);
    // A scroll of +1 narrows the view by 2 degrees, while held keys change it by 30 degrees per
    // second.
    float zoom = -input->mouseScrollDelta().y * 2.0f;
    if (input->GetKey(Key::Minus)) zoom += 30.0f * dt;
    if (input->GetKey(Key::Equals)) zoom -= 30.0f * dt;
    if (pad && pad->GetButton(eng::PadButton::DpadDown)) zoom += 30.0f * dt;
    if (pad && pad->GetButton(eng::PadButton::DpadUp)) zoom -= 30.0f * dt;
    if (zoom != 0.0f) ChangeFov(zoom);
    // The factors of all frames in one second multiply to 0.5 at any frame rate, so holding the
    // key for two seconds takes exposure 1 to 0.25.
    if (input->GetKey(Key::LeftBracket)) ChangeExposure(std::pow(0.5f, dt));
    if (input->GetKey(Key::RightBracket)) ChangeExposure(std::pow(2.0f, dt));
    if (pad && pad->GetButton(eng::PadButton::LeftShoulder)) ChangeExposure(std::pow(0.5f, dt));
    if (pad && pad->GetButton(eng::PadButton::RightShoulder)) ChangeExposure(std::pow(2.0f, dt));
    // Comes after the movement, so the picture shows the view as this frame left it.
    if (down(captureKey) || padDown(eng::PadButton::A)) Capture();
}
