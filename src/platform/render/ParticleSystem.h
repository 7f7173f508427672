#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/render/EnumCodec.h"

namespace eng {

class RenderSystem;

enum class ParticlePreset { Custom, Smoke, Dust, Fire, Sparks };

inline constexpr std::array<std::pair<const char*, ParticlePreset>, 5> kParticlePresetNames{{
    {"custom", ParticlePreset::Custom},
    {"smoke", ParticlePreset::Smoke},
    {"dust", ParticlePreset::Dust},
    {"fire", ParticlePreset::Fire},
    {"sparks", ParticlePreset::Sparks},
}};
template <>
struct FieldCodec<ParticlePreset> : NamedEnumCodec<ParticlePreset, kParticlePresetNames> {};

/// Where particles are born: in a ball, or spread over a flat disc in the object's local XZ plane (a
/// patch of ground, a surface).
enum class ParticleShape { Sphere, Disc };

inline constexpr std::array<std::pair<const char*, ParticleShape>, 2> kParticleShapeNames{{
    {"sphere", ParticleShape::Sphere},
    {"disc", ParticleShape::Disc},
}};
template <>
struct FieldCodec<ParticleShape> : NamedEnumCodec<ParticleShape, kParticleShapeNames> {};

/// One live particle (world space).
struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float lifetime;
    float rotation;  // radians
    float spin;      // radians per second
    float sizeScale;
};

/// Camera-facing particles: smoke, dust, fire, sparks. Particles live in world space and are
/// simulated in game time (slow motion slows them) whether or not anything is drawn, so headless runs
/// can count them. The quality level's particle budget scales emission and the particle cap.
///
/// With a preset other than Custom, every field still at its class default takes the preset's value
/// when the system wakes (fields set by the scene win); ApplyPreset sets all of them at once.
class ParticleSystem final : public Component {
public:
    ParticlePreset preset = ParticlePreset::Custom;
    bool playOnAwake = true;
    bool looping = true;
    /// Seconds of emission when not looping.
    float duration = 5.0f;
    /// Particles per second while playing.
    float emissionRate = 10.0f;
    /// Particles emitted at once by Play().
    int burstCount = 0;
    /// Seconds a particle lives, varied by ±lifetimeVariation (a fraction).
    float lifetime = 2.0f;
    float lifetimeVariation = 0.3f;
    /// Initial speed in m/s, varied by ±speedVariation (a fraction).
    float startSpeed = 1.0f;
    float speedVariation = 0.5f;
    /// Billboard size in metres at birth and at death (linear over life).
    float startSize = 0.5f;
    float endSize = 1.5f;
    /// Linear RGBA colour at birth and at death (linear over life).
    Vec4 startColor{0.6f, 0.6f, 0.6f, 0.6f};
    Vec4 endColor{0.6f, 0.6f, 0.6f, 0.0f};
    /// Downward acceleration in m/s² (negative rises).
    float gravity = 0.0f;
    /// Fraction of velocity lost per second.
    float drag = 0.0f;
    /// Radius of the sphere or disc particles are born in (metres).
    float shapeRadius = 0.2f;
    /// The birth region's form.
    ParticleShape shape = ParticleShape::Sphere;
    /// Direction spread: 0 all along the object's up axis, 1 in every direction.
    float spread = 0.35f;
    int maxParticles = 500;
    /// Additive blending (glowing fire, sparks); otherwise alpha blending (smoke, dust).
    bool additive = false;

    ParticleSystem() = default;
    /// Copies the settings; the copy starts with no particles.
    ParticleSystem(const ParticleSystem& other);

    /// Sets every setting to the preset's values.
    void ApplyPreset(ParticlePreset p);

    void Play();
    void Stop();
    /// Removes every live particle.
    void Clear();
    /// Emits `count` particles now (scaled by the quality level's particle budget).
    void Emit(int count);
    /// Spreads the live particles as if they had been emitted `factor` times as large about `centre`:
    /// their offsets from it and their speeds are multiplied by it (their sizes follow startSize and
    /// endSize, their lifetimes stay).
    void ScaleLive(Vec3 centre, float factor);
    bool isPlaying() const { return m_playing; }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& particles() const { return m_particles; }
    /// Size and colour of a particle now.
    float SizeOf(const Particle& p) const;
    Vec4 ColorOf(const Particle& p) const;

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<ParticleSystem>& t);

private:
    friend class RenderSystem;
    float Random01();
    float BudgetScale() const;
    /// Where and how many particles may be born this time: looked up once for a whole burst.
    struct SpawnFrame {
        Vec3 position;
        Quat rotation;
        std::size_t cap;
    };
    SpawnFrame FrameForSpawn(float budgetScale) const;
    void Spawn(const SpawnFrame& frame);
    void FillPresetDefaults();

    std::vector<Particle> m_particles;
    bool m_playing = false;
    float m_playTime = 0.0f;
    float m_emitCarry = 0.0f;
    std::uint32_t m_rng = 0x9E3779B9u;
    int m_slot = -1;
};

}  // namespace eng
