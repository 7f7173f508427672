#pragma once

#include "controls/Jost.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Turns the player's viewpoint by accumulated yaw and pitch angles, fed by the look stick while the
/// screen is touched and by drags on the look area (UIRotator) or the desktop mouse.
class LookRotator : public eng::Component {
public:
    /// Look sensitivity (degrees per unit of input).
    float speed = 1.0f;
    /// The look stick; the scene's look stick when not set.
    eng::Ref<Jost> js;
    /// Accumulated yaw, degrees (not wrapped).
    float angH = 0.0f;
    /// Accumulated pitch, degrees, within -90..90.
    float angV = 0.0f;
    /// The base rotation the angles are applied to.
    eng::Quat strot{1.0f, 0.0f, 0.0f, 0.0f};

    /// Stick degrees per second at full deflection (before `speed`).
    static constexpr float kStickRate = 250.0f;
    static constexpr float kPitchLimit = 90.0f;

    void Start() override;
    void Update() override;
    /// Turns the view: a positive x to the right, a positive y upwards.
    void RotateCam(float xInput, float yInput);
    /// Makes the current rotation the base and the angles 0.
    void ResetRot();

    static void Reflect(eng::TypeBuilder<LookRotator>& t) {
        t.Field("speed", &LookRotator::speed)
            .Field("js", &LookRotator::js)
            .Field("angH", &LookRotator::angH)
            .Field("angV", &LookRotator::angV)
            .Field("strot", &LookRotator::strot)
            .Op("ResetRot", &LookRotator::ResetRot);
    }
};
