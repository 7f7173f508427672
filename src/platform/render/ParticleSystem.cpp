/*
 * Simulates particles on the CPU. Play() and Update() decide how many to emit, FrameForSpawn()
 * reads the transform and the cap once per batch, and Spawn() draws each particle's random values.
 * Update() ages, moves and drops particles before it emits, so those it emits first move in the
 * next update. Presets are whole ParticleSystem values whose settings are copied across, and
 * Awake() seeds the random stream and fills in the preset before it may start playing.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderSystem.h"

namespace eng {

namespace {
// Returns a component that serves only as a bag of settings. What a case leaves out keeps its
// class default: Smoke, for example, keeps maxParticles at 500.
ParticleSystem PresetValues(ParticlePreset p) {
    ParticleSystem s;
    s.preset = p;
    switch (p) {
        case ParticlePreset::Custom:
            break;
        case ParticlePreset::Smoke:
            s.emissionRate = 12.0f;
            s.lifetime = 4.0f;
            s.startSpeed = 1.2f;
            s.startSize = 0.8f;
            s.endSize = 3.5f;
            s.startColor = {0.32f, 0.31f, 0.30f, 0.55f};
            s.endColor = {0.55f, 0.54f, 0.52f, 0.0f};
            s.gravity = -0.4f;
            s.drag = 0.6f;
            s.shapeRadius = 0.4f;
            s.spread = 0.4f;
            break;
        case ParticlePreset::Dust:
            s.emissionRate = 20.0f;
            s.lifetime = 2.5f;
            s.startSpeed = 2.0f;
            s.startSize = 0.4f;
            s.endSize = 1.8f;
            s.startColor = {0.62f, 0.55f, 0.45f, 0.5f};
            s.endColor = {0.70f, 0.65f, 0.56f, 0.0f};
            s.gravity = 0.3f;
            s.drag = 1.2f;
            s.shapeRadius = 0.5f;
            s.spread = 0.9f;
            break;
        case ParticlePreset::Fire:
            s.emissionRate = 30.0f;
            s.lifetime = 0.8f;
            s.startSpeed = 1.5f;
            s.startSize = 0.7f;
            s.endSize = 0.2f;
            s.startColor = {1.0f, 0.38f, 0.08f, 0.45f};
            s.endColor = {0.5f, 0.08f, 0.01f, 0.0f};
            s.gravity = -2.0f;
            s.drag = 0.5f;
            s.shapeRadius = 0.3f;
            s.spread = 0.3f;
            s.additive = true;
            break;
        case ParticlePreset::Sparks:
            // With no steady rate, all 40 sparks come from the burst in Play(). Update() ends
            // playing once 0.1 s have passed, but the sparks live out their own 0.63 to 1.17 s
            // (0.9 varied by the default 30 percent).
            s.emissionRate = 0.0f;
            s.burstCount = 40;
            s.looping = false;
            s.duration = 0.1f;
            s.lifetime = 0.9f;
            s.startSpeed = 9.0f;
            s.startSize = 0.08f;
            s.endSize = 0.03f;
            s.startColor = {2.0f, 1.2f, 0.4f, 1.0f};
            s.endColor = {1.0f, 0.25f, 0.05f, 0.0f};
            s.gravity = 9.81f;
            s.drag = 0.3f;
            s.shapeRadius = 0.1f;
            s.spread = 1.0f;
            s.additive = true;
            break;
    }
    return s;
}
}  // namespace

// The run state (m_slot, m_rng, clock, particles) keeps its initial values, since a copied slot
// would point at the original's registry entry. A new setting has to be added here by hand, and in
// ApplyPreset() and Reflect() too.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      preset(o.preset),
      playOnAwake(o.playOnAwake),
      looping(o.looping),
      duration(o.duration),
      emissionRate(o.emissionRate),
      burstCount(o.burstCount),
      lifetime(o.lifetime),
      lifetimeVariation(o.lifetimeVariation),
      startSpeed(o.startSpeed),
      speedVariation(o.speedVariation),
      startSize(o.startSize),
      endSize(o.endSize),
      startColor(o.startColor),
      endColor(o.endColor),
      gravity(o.gravity),
      drag(o.drag),
      shapeRadius(o.shapeRadius),
      shape(o.shape),
      spread(o.spread),
      maxParticles(o.maxParticles),
      additive(o.additive) {}

// Overwrites settings whatever their value; Custom brings back the class defaults. Live particles
// stay and change size, colour, gravity and drag at once, because those are read from the
// settings, but they keep the speed and lifetime drawn at birth.
void ParticleSystem::ApplyPreset(ParticlePreset p) {
    const ParticleSystem v = PresetValues(p);
    preset = p;
    playOnAwake = v.playOnAwake;
    looping = v.looping;
    duration = v.duration;
    emissionRate = v.emissionRate;
    burstCount = v.burstCount;
    lifetime = v.lifetime;
    lifetimeVariation = v.lifetimeVariation;
    startSpeed = v.startSpeed;
    speedVariation = v.speedVariation;
    startSize = v.startSize;
    endSize = v.endSize;
    startColor = v.startColor;
    endColor = v.endColor;
    gravity = v.gravity;
    drag = v.drag;
    shapeRadius = v.shapeRadius;
    shape = v.shape;
    spread = v.spread;
    maxParticles = v.maxParticles;
    additive = v.additive;
}

void ParticleSystem::FillPresetDefaults() {
    if (preset == ParticlePreset::Custom) return;
    const ParticleSystem d;  // class defaults
    const ParticleSystem v = PresetValues(preset);
    // The test is on the value alone, so a field set on purpose to its default looks unset:
    // emissionRate 10 with Smoke becomes 12, while 11 stays 11.
    auto take = [](auto& field, const auto& def, const auto& val) {
        if (field == def) field = val;
    };
    take(looping, d.looping, v.looping);
    take(duration, d.duration, v.duration);
    take(emissionRate, d.emissionRate, v.emissionRate);
    take(burstCount, d.burstCount, v.burstCount);
    take(lifetime, d.lifetime, v.lifetime);
    take(lifetimeVariation, d.lifetimeVariation, v.lifetimeVariation);
    take(startSpeed, d.startSpeed, v.startSpeed);
    take(speedVariation, d.speedVariation, v.speedVariation);
    take(startSize, d.startSize, v.startSize);
    take(endSize, d.endSize, v.endSize);
    take(startColor, d.startColor, v.startColor);
    take(endColor, d.endColor, v.endColor);
    take(gravity, d.gravity, v.gravity);
    take(drag, d.drag, v.drag);
    take(shapeRadius, d.shapeRadius, v.shapeRadius);
    take(spread, d.spread, v.spread);
    take(maxParticles, d.maxParticles, v.maxParticles);
    take(additive, d.additive, v.additive);
}

float ParticleSystem::Random01() {
    // xorshift32: particles keep their own stream so they never disturb the game's seeded generator.
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to just below
    // 1 and never reaches 1.
    return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

float ParticleSystem::BudgetScale() const {
    // A world without a RenderSystem runs at the full budget.
    const RenderSystem* r = world().GetSystem<RenderSystem>();
    return r ? r->particleBudget() : 1.0f;
}

void ParticleSystem::Awake() {
    // Mixes in the handle's index so that systems starting from the same m_rng draw different
    // streams.
    m_rng ^= handle().index * 2654435761u + 0x6D2B79F5u;
    // Zero must not remain: xorshift maps it to itself, and Random01() would return 0 for good.
    if (m_rng == 0) m_rng = 1;
    // Has to come before Play(), which reads burstCount; Sparks would otherwise start with a burst
    // of 0.
    FillPresetDefaults();
    if (playOnAwake) Play();
}

// Restarts the clock, without which a one-shot system that has run out would stop again in the
// next Update(). Live particles stay, and calling it while playing emits the burst once more.
void ParticleSystem::Play() {
    m_playing = true;
    m_playTime = 0.0f;
    m_emitCarry = 0.0f;
    if (burstCount > 0) Emit(burstCount);
}

// Ends only the emission; Update() goes on moving the live particles until they expire.
void ParticleSystem::Stop() { m_playing = false; }
void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    const float scale = BudgetScale();
    // Rounds up so that a reduced budget does not swallow a small burst: 3 particles at scale 0.25
    // give 0.75, so 1 is born.
    const int n = static_cast<int>(std::ceil(static_cast<float>(count) * scale));
    const SpawnFrame frame = FrameForSpawn(scale);
    // Limited to the cap because Spawn() adds nothing beyond it, so a huge count does not allocate
    // memory for particles that are never born.
    m_particles.reserve(std::min(frame.cap, m_particles.size() + static_cast<std::size_t>(std::max(n, 0))));
    for (int i = 0; i < n; ++i) Spawn(frame);
}

void ParticleSystem::ScaleLive(Vec3 centre, float factor) {
    for (Particle& p : m_particles) {
        p.position = centre + (p.position - centre) * factor;
        p.velocity *= factor;
    }
}

ParticleSystem::SpawnFrame ParticleSystem::FrameForSpawn(float budgetScale) const {
    const Transform& t = transform();
    // maxParticles 500 at scale 0.5 gives 250. The lower limit of 1 leaves room for one particle
    // even when maxParticles or the budget is 0.
    const int cap = std::max(1, static_cast<int>(static_cast<float>(std::max(maxParticles, 0)) * budgetScale));
    return SpawnFrame{t.position(), t.rotation(), static_cast<std::size_t>(cap)};
}

void ParticleSystem::Spawn(const SpawnFrame& frame) {
    // At the cap the new particle is dropped; older ones are not replaced.
    if (m_particles.size() >= frame.cap) return;
    // Random direction in a cone about the object's up axis; spread 1 covers the whole sphere.
    const float s = std::clamp(spread, 0.0f, 1.0f);
    // Cosine of the cone's half angle: spread 0 gives 1 (straight up), the default 0.35 gives 0.3
    // (about 73 degrees), 0.5 gives 0 (a half sphere) and 1 gives -1. Drawing cz evenly between
    // this and 1 spreads the directions evenly over the sphere's surface, where an evenly drawn
    // angle would crowd them round the axis.
    const float cosMax = 1.0f - 2.0f * s;
    const float cz = 1.0f - Random01() * (1.0f - cosMax);
    // Rounding could push the difference slightly below zero, and the root would then be NaN.
    const float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
    const float phi = Random01() * glm::two_pi<float>();
    const Vec3 local(sz * std::cos(phi), cz, sz * std::sin(phi));
    const Vec3 dir = frame.rotation * local;
    Vec3 offset;
    if (shape == ParticleShape::Disc) {
        // Even over the disc's area: the square root keeps the rim as dense as the middle.
        const float r = std::sqrt(Random01());
        const float a = Random01() * glm::two_pi<float>();
        // Turned with the object so the disc stays in its local XZ plane; the ball below looks the
        // same from every side and needs no rotation. Both offsets have unit size until
        // shapeRadius scales them.
        offset = frame.rotation * Vec3(r * std::cos(a), 0.0f, r * std::sin(a));
    } else {
        // Point in a sphere of shapeRadius.
        do {
            // Draws from the cube from -1 to 1 and repeats until the point lies in the unit ball.
            // About 52 percent of the tries hit, so two rounds are typical, and the points fill
            // the ball evenly.
            offset = Vec3(Random01(), Random01(), Random01()) * 2.0f - 1.0f;
        } while (glm::dot(offset, offset) > 1.0f);
    }
    Particle p;
    p.position = frame.position + offset * std::max(shapeRadius, 0.0f);
    // startSpeed 1 with variation 0.5 gives 0.5 to 1.5. A variation above 1 could turn the factor
    // negative, and the limit at 0 keeps such a particle from flying backwards.
    const float speed = std::max(0.0f, startSpeed * (1.0f + (Random01() * 2.0f - 1.0f) * speedVariation));
    p.velocity = dir * speed;
    p.age = 0.0f;
    // The minimum of 0.05 s also keeps the divisor in SizeOf() and ColorOf() above zero when
    // lifetime is 0 or negative.
    p.lifetime = std::max(0.05f, lifetime * (1.0f + (Random01() * 2.0f - 1.0f) * lifetimeVariation));
    p.rotation = Random01() * glm::two_pi<float>();
    p.spin = (Random01() * 2.0f - 1.0f) * 1.2f;
    p.sizeScale = 0.75f + 0.5f * Random01();
    m_particles.push_back(p);
}

// Halfway through life the default sizes 0.5 and 1.5 give 1.0, which the particle's own sizeScale
// then turns into 0.75 to 1.25.
float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return (startSize + (endSize - startSize) * t) * p.sizeScale;
}

Vec4 ParticleSystem::ColorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    Vec4 c = startColor + (endColor - startColor) * t;
    // Fade in over the first tenth of life so puffs do not pop into view.
    c.w *= std::min(1.0f, t * 10.0f + 0.2f);
    return c;
}

void ParticleSystem::Update() {
    const float dt = world().time.deltaTime;
    // While game time stands still nothing ages, moves or is emitted.
    if (dt <= 0.0f) return;
    // Age and move.
    const float damp = std::max(0.0f, 1.0f - drag * dt);
    // Write index for compacting in place: survivors move down over expired ones in their old
    // order. It never passes i, so no unread particle is overwritten.
    std::size_t w = 0;
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        Particle p = m_particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        // Velocity changes before position, so gravity and drag already act on this step's
        // movement.
        p.velocity.y -= gravity * dt;
        p.velocity *= damp;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        m_particles[w++] = p;
    }
    m_particles.resize(w);
    // Emit.
    if (m_playing) {
        m_playTime += dt;
        if (!looping && m_playTime > duration) {
            m_playing = false;
        } else if (emissionRate > 0.0f && std::isfinite(emissionRate)) {
            const float scale = BudgetScale();
            // Carries the fraction of a particle over to the next update. A rate of 10 at 60
            // updates per second adds about 0.17 each time, so one is born roughly every sixth
            // update; without the carry the count would round down to 0 every time.
            m_emitCarry += emissionRate * scale * dt;
            const int n = static_cast<int>(m_emitCarry);
            m_emitCarry -= static_cast<float>(n);
            if (n > 0) {
                const SpawnFrame frame = FrameForSpawn(scale);
                for (int i = 0; i < n; ++i) Spawn(frame);
            }
        }
    }
}

void ParticleSystem::OnEnable() {
    // Registration follows enabling and not playing, so a stopped system stays listed with its
    // remaining particles.
    if (auto* r = world().Service<RenderRegistry>()) RenderRegistry::Add(r->particleSystems, this, m_slot);
}

void ParticleSystem::OnDisable() {
    if (auto* r = world().Service<RenderRegistry>())
        RenderRegistry::Remove(r->particleSystems, this, m_slot, [](ParticleSystem& p) -> int& { return p.m_slot; });
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("preset", &ParticleSystem::preset)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("looping", &ParticleSystem::looping)
        .Field("duration", &ParticleSystem::duration)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("lifetimeVariation", &ParticleSystem::lifetimeVariation)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("speedVariation", &ParticleSystem::speedVariation)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("drag", &ParticleSystem::drag)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shape", &ParticleSystem::shape)
        .Field("spread", &ParticleSystem::spread)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("additive", &ParticleSystem::additive)
        .Op("Play", &ParticleSystem::Play)
        .Op("Stop", &ParticleSystem::Stop)
        .Op("Clear", &ParticleSystem::Clear)
        .Op("Emit", &ParticleSystem::Emit);
}

}  // namespace eng
