#include "explosives/EarthQuake.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/app/DebugLog.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/ParticleSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "settings/scenesettings.h"

namespace {

constexpr int kUnpushedLayer = 4;

bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

void EarthQuake::Awake() {
    if (!Positive(radius) || !Positive(duration) || !Positive(interval) || !Positive(depth) ||
        !std::isfinite(strength) || !std::isfinite(lift)) {
        eng::DebugLogWarning("EarthQuake on '{}': refused radius {}, duration {}, interval {}, depth {}, strength {}, lift {}",
                             gameObject().name, radius, duration, interval, depth, strength, lift);
        const EarthQuake defaults;
        radius = defaults.radius;
        duration = defaults.duration;
        interval = defaults.interval;
        depth = defaults.depth;
        strength = defaults.strength;
        lift = defaults.lift;
    }
    if (!std::isfinite(loudness) || loudness < 0.0f || !std::isfinite(dustRate) || dustRate < 0.0f) {
        eng::DebugLogWarning("EarthQuake on '{}': refused loudness {}, dust rate {}", gameObject().name, loudness, dustRate);
        const EarthQuake defaults;
        loudness = defaults.loudness;
        dustRate = defaults.dustRate;
    }
    if (!rumble) rumble = gameObject().GetComponentInChildren<eng::AudioSource>(true);
    if (!dust) dust = gameObject().GetComponentInChildren<eng::ParticleSystem>(true);
    if (eng::ParticleSystem* d = dust.Get()) {
        // Dust rises over the whole patch of ground that shakes, not from one point.
        d->shape = eng::ParticleShape::Disc;
        d->shapeRadius = radius * 0.85f;
        d->looping = true;
    }
    eng::SphereCollider* sphere = gameObject().GetComponent<eng::SphereCollider>();
    if (!sphere) sphere = gameObject().AddComponent<eng::SphereCollider>();
    sphere->isTrigger = true;
    // The collider's radius is in object units, scaled by the largest axis of the world scale.
    const eng::Vec3 s = gameObject().transform().lossyScale();
    sphere->radius = radius / std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z), 1e-3f});
    m_sphere = sphere;
    m_start = world().time.time;
    m_nextPulse = m_start + interval;
    const float heading = world().random.Range(0.0f, glm::two_pi<float>());
    m_axis = eng::Vec3(std::cos(heading), 0.0f, std::sin(heading));
    Feedback(0.0f);
}

void EarthQuake::Feedback(float envelope) {
    const float e = std::clamp(envelope, 0.0f, 1.0f);
    if (eng::AudioSource* source = rumble.Get()) {
        // Loudness follows the square root of the strength, so the rumble is heard from the first
        // moments of the quake and dies away with it; a paused game holds the sound where it is.
        source->volume = std::clamp(loudness * scenesettings::FXV * std::sqrt(e), 0.0f, 1.0f);
        source->pitch = world().time.timeScale > 0.0f ? 1.0f : 0.0f;
        if (!source->isPlaying() && source->enabled() && world().time.timeScale > 0.0f && e > 0.0f) source->Play();
    }
    if (eng::ParticleSystem* d = dust.Get()) d->emissionRate = dustRate * e;
}

float EarthQuake::Envelope(float elapsed) const {
    if (elapsed <= 0.0f || elapsed >= duration) return 0.0f;
    return std::sin(glm::pi<float>() * elapsed / duration);
}

void EarthQuake::Update() {
    const double now = world().time.time;
    const float elapsed = static_cast<float>(now - m_start);
    if (elapsed >= duration) {
        Feedback(0.0f);
        if (eng::AudioSource* source = rumble.Get()) source->Stop();
        // The dust already raised settles on its own instead of vanishing with the source.
        if (eng::ParticleSystem* d = dust.Get(); d && &d->gameObject() != &gameObject()) {
            d->Stop();
            d->transform().SetParent(nullptr, true);
            scene().Destroy(&d->gameObject(), d->lifetime * (1.0f + std::max(0.0f, d->lifetimeVariation)));
        }
        scene().Destroy(&gameObject());
        return;
    }
    Feedback(Envelope(elapsed));
    // At most one pulse a frame: a long frame does not fire a burst of catch-up pulses.
    if (now + 1e-9 < m_nextPulse) return;
    m_nextPulse = now + interval;
    Pulse(Envelope(elapsed));
}

void EarthQuake::Pulse(float envelope) {
    eng::World& w = world();
    // Alternate the push along a slowly turning axis. After the first half-swing each pulse reverses
    // the swing (twice the amount), so bodies rock about where they stand instead of drifting away.
    const float sign = (pulses % 2 == 0) ? 1.0f : -1.0f;
    const float swing = pulses == 0 ? 1.0f : 2.0f;
    const float turn = w.random.Range(-0.25f, 0.25f);
    m_axis = glm::normalize(eng::Vec3(m_axis.x * std::cos(turn) - m_axis.z * std::sin(turn), 0.0f,
                                      m_axis.x * std::sin(turn) + m_axis.z * std::cos(turn)));
    ++pulses;
    const eng::Vec3 centre = transform().position();
    std::erase_if(m_inside, [](const eng::Ref<eng::GameObject>& r) { return !r; });
    // A body is listed once per collider inside; push each body once.
    std::unordered_set<eng::Rigidbody*> pushed;
    for (const auto& entry : m_inside) {
        eng::Rigidbody* body = entry->GetComponent<eng::Rigidbody>();
        if (!body || !pushed.insert(body).second) continue;
        const eng::Vec3 p = entry->transform().position();
        const float d = glm::length(eng::Vec3(p.x - centre.x, 0.0f, p.z - centre.z));
        const float falloff = 1.0f - std::min(d / radius, 1.0f);
        if (falloff <= 0.0f) continue;
        // The ground moves and what stands on it lags behind: pulses fade with height, so the upper
        // parts of a structure load the welds below them instead of riding along as one piece.
        const float height = std::max(0.0f, p.y - centre.y);
        const float amount = strength * envelope * falloff * std::exp(-height / depth);
        const eng::Vec3 dv = m_axis * (sign * swing * amount) + eng::kUp * (lift * amount * w.random.Range(0.5f, 1.0f));
        body->AddForce(dv, eng::ForceMode::VelocityChange);
    }
}

void EarthQuake::OnTriggerEnter(eng::Collider& other) {
    eng::Rigidbody* body = other.attachedRigidbody();
    if (!body || body->gameObject().layer() == kUnpushedLayer) return;
    m_inside.emplace_back(&body->gameObject());
}

void EarthQuake::OnTriggerExit(eng::Collider& other) {
    eng::Rigidbody* body = other.attachedRigidbody();
    if (!body) return;
    auto it = std::find_if(m_inside.begin(), m_inside.end(),
                           [&](const eng::Ref<eng::GameObject>& r) { return r == &body->gameObject(); });
    if (it != m_inside.end()) m_inside.erase(it);
}
