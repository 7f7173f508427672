#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/physics/SphereCollider.h"

/// The explosion force field: a trigger sphere that grows to its full radius within a fraction of its
/// growth time and, on every frame that has gathered a fixed step of game time, pushes every body inside
/// it outward with a velocity-change explosion force. It deals no damage itself.
class Explosion : public eng::Component {
public:
    /// Strength of the push (a velocity change at the centre at full growth, before the 0.1 factor).
    float Hit = 0.0f;
    /// Full radius before the start-up reduction (× 0.7 at start).
    float distance = 0.0f;
    /// Lifetime in seconds of game time.
    float duration = 0.0f;
    /// Growth time unit in seconds of game time.
    float maxRadTime = 0.1f;
    /// Current radius of the trigger sphere.
    float radius = 0.0f;
    /// Game time at which the explosion woke.
    float startTime = 0.0f;
    /// Objects inside the sphere that are pushed, one entry per collider that entered.
    std::vector<eng::Ref<eng::GameObject>> _objects;
    /// The trigger sphere.
    eng::Ref<eng::SphereCollider> collider;
    /// Push strength of the current application.
    float force = 0.0f;
    /// Frame time carried over from frames that did not push.
    float additDeltaTime = 0.01f;
    /// Set after the first frame update; the explosion is never removed in its first frame.
    bool shot = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

    /// True when `value` is a finite number above 0; otherwise logs why `what` was refused. Strength,
    /// radius and lifetime coming from charges and typed settings pass through here.
    static bool Accepts(float value, const char* what);

    /// Applies the current push to every listed object that has a body of its own, dropping vanished ones.
    void PushObjects();

    static void Reflect(eng::TypeBuilder<Explosion>& t) {
        t.Field("Hit", &Explosion::Hit)
            .Field("distance", &Explosion::distance)
            .Field("duration", &Explosion::duration)
            .Field("maxRadTime", &Explosion::maxRadTime)
            .Field("radius", &Explosion::radius)
            .Field("force", &Explosion::force)
            .Field("additDeltaTime", &Explosion::additDeltaTime);
    }
};
