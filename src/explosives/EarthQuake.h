#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/ParticleSystem.h"

/// An earthquake source dropped on the ground by the launcher. For `duration` seconds of game time it
/// sends ground pulses: every `interval` seconds each body inside its trigger sphere gets a horizontal
/// velocity change that flips direction from pulse to pulse (with a little lift), strongest at the
/// centre, near the ground and in the middle of the quake, fading to nothing at `radius`, with height
/// and towards the end. Structures are shaken at their feet, so their welds take the load of what stands
/// above; loose debris dances. Then the source removes itself.
///
/// The player hears and sees it for its whole length: a looping ground rumble whose loudness follows
/// the quake's strength (held while the game is paused), and dust raised over the ground within its
/// reach, thickest at the height of the quake.
class EarthQuake : public eng::Component {
public:
    /// Reach on the ground, metres.
    float radius = 14.0f;
    /// Length of the quake, seconds of game time.
    float duration = 4.0f;
    /// Time between pulses, seconds of game time.
    float interval = 0.16f;
    /// Velocity change of one pulse at the centre at full strength, m/s.
    float strength = 3.0f;
    /// Upward share of a pulse (0: purely horizontal).
    float lift = 0.3f;
    /// Height above the source over which pulses fade to a third, metres (the ground shakes, the
    /// upper floors lag).
    float depth = 1.5f;
    /// Pulses sent so far.
    int pulses = 0;
    /// The looping rumble (the first audio source among the children when not set).
    eng::Ref<eng::AudioSource> rumble;
    /// Loudness of the rumble at the quake's height, before the effects volume.
    float loudness = 1.0f;
    /// Dust over the ground (the first particle system among the children when not set); it is born
    /// over a disc of the quake's reach.
    eng::Ref<eng::ParticleSystem> dust;
    /// Dust particles per second at the quake's height.
    float dustRate = 140.0f;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

    /// Strength factor of the quake at `elapsed` seconds: rises and falls as a half sine over `duration`.
    float Envelope(float elapsed) const;

    static void Reflect(eng::TypeBuilder<EarthQuake>& t) {
        t.Field("radius", &EarthQuake::radius)
            .Field("duration", &EarthQuake::duration)
            .Field("interval", &EarthQuake::interval)
            .Field("strength", &EarthQuake::strength)
            .Field("lift", &EarthQuake::lift)
            .Field("depth", &EarthQuake::depth)
            .Field("rumble", &EarthQuake::rumble)
            .Field("loudness", &EarthQuake::loudness)
            .Field("dust", &EarthQuake::dust)
            .Field("dustRate", &EarthQuake::dustRate);
    }

private:
    void Pulse(float envelope);
    /// Rumble loudness and dust emission for strength `envelope`.
    void Feedback(float envelope);

    eng::Ref<eng::SphereCollider> m_sphere;
    std::vector<eng::Ref<eng::GameObject>> m_inside;  // one entry per body collider inside
    double m_start = 0.0;
    double m_nextPulse = 0.0;
    eng::Vec3 m_axis{1.0f, 0.0f, 0.0f};
};
