#pragma once

#include <unordered_set>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/core/MathTypes.h"
#include "platform/ui/Transient.h"

/// Shakes the camera on its object: a short jolt at every explosion that starts, stronger for a
/// stronger and nearer blast, and a steady tremor while an earthquake runs. The offset is put on in
/// LateUpdate, after everything else moved the camera, and taken off first thing in the next
/// LateUpdate, so it never builds up in the position the controls keep.
class CameraShake : public eng::Component {
public:
    /// Shake on or off for everyone (the settings switch; off while the flag "NoShake" is kept).
    static bool on;
    /// Preference flag that turns shaking off.
    static constexpr const char* kNoShake = "NoShake";

    /// Largest offset in metres, reached at full strength.
    float maxOffset = 0.3f;
    /// Strength lost per second.
    float decay = 2.0f;
    /// Shakes per second.
    float frequency = 17.0f;
    /// Blasts farther away than this do not shake.
    float reach = 60.0f;
    /// Push strength of a blast that shakes at full strength close by.
    float fullHit = 80.0f;
    /// Strength held while an earthquake runs within reach.
    float quakeStrength = 0.5f;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    /// Adds shake strength (0..1 in total).
    void AddShake(float amount);
    /// Current shake strength, 0..1.
    float strength() const { return *m_strength; }
    /// The offset applied this frame.
    eng::Vec3 offset() const { return *m_offset; }

    /// Strength of the jolt of a blast of push `hit` at `distance` metres.
    float BlastShake(float hit, float distance) const;

    static void Reflect(eng::TypeBuilder<CameraShake>& t) {
        t.Field("maxOffset", &CameraShake::maxOffset)
            .Field("decay", &CameraShake::decay)
            .Field("frequency", &CameraShake::frequency)
            .Field("reach", &CameraShake::reach)
            .Field("fullHit", &CameraShake::fullHit)
            .Field("quakeStrength", &CameraShake::quakeStrength)
            .Op("AddShake", &CameraShake::AddShake);
    }

private:
    void TakeOff();

    eng::Transient<float> m_strength;
    eng::Transient<eng::Vec3> m_offset;
    eng::Transient<double> m_phase;
    eng::Transient<std::unordered_set<const void*>> m_seen;
};
