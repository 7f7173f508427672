/*
 * Each call of RotateCam adds to two stored angles and then rebuilds the whole rotation from them
 * and the base, so rounding errors do not pile up in the transform's own quaternion. Update feeds
 * it from the stick; ResetRot moves the base to the present view so that turning goes on from
 * there.
 */
#include "controls/LookRotator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "settings/scenesettings.h"

void LookRotator::Start() {
    if (!js)
        if (auto sticks = scene().FindObjectsOfType<Jost>(true); !sticks.empty()) js = sticks.front();
    speed = scenesettings::sens > 0.0f ? scenesettings::sens : 1.0f;
    strot = transform().rotation();
}

void LookRotator::Update() {
    eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (!input || input->touchCount() < 1 || !js) return;
    float h = js->Horizontal();
    if (h == 0.0f && js->Vertical() == 0.0f) return;
    const float dt = world().time.deltaTime;
    h = js->Horizontal();
    const float v = js->Vertical();
    // Scaling by the frame time makes the turn independent of frame rate: full deflection over
    // 0.02 s gives 1 × 0.02 × 250 = 5, which RotateCam multiplies by the sensitivity.
    RotateCam(h * dt * kStickRate, v * dt * kStickRate);
}

void LookRotator::RotateCam(float xInput, float yInput) {
    // A non-finite turn would poison the accumulated angles for good.
    if (!std::isfinite(xInput) || !std::isfinite(yInput)) return;
    angH += speed * xInput;
    angV = std::clamp(angV + speed * yInput, -kPitchLimit, kPitchLimit);
    const eng::Quat yaw = glm::angleAxis(glm::radians(angH), eng::kUp);
    const eng::Quat pitch = glm::angleAxis(glm::radians(angV), -eng::kRight);
    // The order matters: pitch acts inside the already yawed frame, so looking up after turning
    // does not tilt the view sideways relative to the base.
    transform().SetRotation(strot * yaw * pitch);
}

void LookRotator::ResetRot() {
    strot = transform().rotation();
    angH = 0.0f;
    angV = 0.0f;
}
