/*
 * Drives an explosion's outward push from a growing trigger sphere. Awake prepares the sphere and
 * the start time, then Start checks the settings and shortens the reach. The trigger callbacks
 * keep the list _objects, while Update turns elapsed time into a radius and a force that
 * PushObjects applies to that list. Frames too short for a fixed step only add up their time, so a
 * high frame rate does not multiply the pushes.
 */
#include "explosives/Explosion.h"

#include <algorithm>
#include <cmath>

#include "platform/app/DebugLog.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {

constexpr int kUnpushedLayer = 4;
constexpr float kStartRadius = 0.1f;
constexpr float kUpwardsModifier = 0.15f;

// Values written straight into the component (scene data, code) are checked once at start: a
// non-finite or negative strength, radius or lifetime would push bodies inwards or to NaN.
void Sanitize(float& value, const char* field, float replacement, bool allowZero) {
    const bool ok = std::isfinite(value) && (allowZero ? value >= 0.0f : value > 0.0f);
    if (ok) return;
    eng::DebugLogWarning("Explosion: refused {} {} (not finite or out of range); using {}", field, value, replacement);
    value = replacement;
}

}  // namespace

bool Explosion::Accepts(float value, const char* what) {
    if (std::isfinite(value) && value > 0.0f) return true;
    eng::DebugLogWarning("Explosion: refused {} {}: it must be a finite number above 0", what, value);
    return false;
}

void Explosion::Awake() {
    eng::SphereCollider* sphere = gameObject().GetComponent<eng::SphereCollider>();
    if (!sphere) {
        sphere = gameObject().AddComponent<eng::SphereCollider>();
        sphere->isTrigger = true;
    } else if (!sphere->isTrigger) {
        // A solid sphere would shove bodies aside as it grows instead of reporting them.
        eng::DebugLogWarning("Explosion on '{}': its sphere collider was not a trigger; made it one", gameObject().name);
        sphere->isTrigger = true;
    }
    collider = sphere;
    sphere->radius = kStartRadius;
    startTime = static_cast<float>(world().time.time);
}

void Explosion::Start() {
    Sanitize(Hit, "strength", 0.0f, true);
    Sanitize(distance, "radius", 0.0f, true);
    Sanitize(duration, "duration", 0.0f, true);
    // Zero is refused here, unlike above, because Update divides by the growth time.
    Sanitize(maxRadTime, "growth time", 0.1f, false);
    // Comes after the check, so it works on a finite value: a distance of 10 gives a full radius
    // of 7.
    distance *= 0.7f;
}

void Explosion::Update() {
    const eng::Time& clock = world().time;
    const float elapsed = static_cast<float>(clock.time - static_cast<double>(startTime));
    // Even with a duration of 0 the first Update passes without removal, because shot is still
    // false.
    if (elapsed >= duration && shot) scene().Destroy(&gameObject());
    shot = true;

    const float dt = clock.deltaTime;
    // With a 0.02 s step and 0.008 s frames, the initial 0.01 grows to 0.018 and waits; the next
    // frame reaches 0.026 and pushes.
    if (dt + additDeltaTime < clock.fixedDeltaTime) {
        additDeltaTime += dt;
        return;
    }
    float t = elapsed / maxRadTime;
    if (t > 1.1f) t = 1.0f;
    t = std::max(t, 0.0f);
    // Full size is reached at t = 1/2.4, about 0.042 s for a growth time of 0.1 s.
    const float u = std::clamp(t * 2.4f, 0.0f, 1.0f);
    radius = kStartRadius + (distance - kStartRadius) * u;
    // Scales the push with the gathered time: 0.02 s gives a factor of 1, and from 0.18 s on it
    // stays at 3.
    const float k = std::clamp(std::sqrt((dt + additDeltaTime) * 50.0f), 0.0f, 3.0f);
    force = Hit * 0.1f * k * std::sqrt(t);
    if (eng::SphereCollider* sphere = collider.Get()) sphere->radius = radius;
    additDeltaTime = 0.0f;
    PushObjects();
}

void Explosion::PushObjects() {
    const eng::Vec3 centre = transform().position();
    for (std::size_t i = 0; i < _objects.size();) {
        eng::GameObject* go = _objects[i].Get();
        if (!go) {
            // The next entry slides into slot i, so i must not advance here.
            _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (eng::Rigidbody* body = go->GetComponent<eng::Rigidbody>())
            body->AddExplosionForce(force, centre, radius, kUpwardsModifier, eng::ForceMode::VelocityChange);
        ++i;
    }
}

void Explosion::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& go = other.gameObject();
    if (other.attachedRigidbody() && go.layer() != kUnpushedLayer) {
        _objects.emplace_back(&go);
        return;
    }
    if (!go.CompareTag("Debries")) return;
    // A debris piece without a body of its own (or one that is never pushed) is freed first.
    if (!go.GetComponent<eng::Rigidbody>()) {
        auto* body = go.AddComponent<eng::Rigidbody>();
        if (eng::Transform* parent = go.transform().parent()) {
            if (auto* parentBody = parent->gameObject().GetComponent<eng::Rigidbody>()) {
                // The piece takes over its parent's gravity setting and moves up one level, so it
                // is no longer a child of that body.
                body->useGravity = parentBody->useGravity;
                go.transform().SetParent(parent->parent(), true);
            }
        }
    }
    if (go.layer() == kUnpushedLayer) return;
    _objects.emplace_back(&go);
}

void Explosion::OnTriggerExit(eng::Collider& other) {
    eng::GameObject& go = other.gameObject();
    if (!other.attachedRigidbody() || go.layer() == kUnpushedLayer) return;
    // Drops one entry per exit, so an object with another collider still inside stays listed.
    auto it = std::find_if(_objects.begin(), _objects.end(), [&](const eng::Ref<eng::GameObject>& r) { return r == &go; });
    if (it != _objects.end()) _objects.erase(it);
}
