#pragma once

// The demolition recording: where play started (seed, scene, map, terrain, settings) and what the
// player did, frame by frame; never positions of bodies. Stored as a small binary file:
//   "RUBLDEMO", u32 version, u32 payload size, payload, u64 FNV-1a checksum of the payload
// (little-endian). A file of another version, a truncated one or one whose checksum fails is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"

/// The settings of a demolition that change what the simulation does (not how it looks or sounds):
/// noted whenever one of them changes and put back at that point of a playback.
struct ReplaySettings {
    bool contactDamage = true;   ///< collisions break blocks
    bool collapses = true;       ///< blocks join, break and fall
    bool lightBlasts = true;
    bool smoke = true;
    bool extraDebris = true;
    bool autoDebris = false;     ///< the debris budget follows the step cost
    std::int32_t debrisBudget = 200;
    std::int32_t debrisLevel = 0;
    std::int32_t explosionPack = 0;
    std::int32_t collisionQuality = 0;
    std::int32_t lightExplosions = 0;
    std::int32_t explosionVisual = 0;
    std::int32_t explosionPackClass = 0;
    float explosionMult = 1.0f;
    float reloadMultiply = 1.0f;
    float scatter = 0.0f;
    float stepDivisor = 1.0f;
    eng::Vec3 gravity{0.0f, -9.81f, 0.0f};
    bool operator==(const ReplaySettings&) const = default;
};

struct ReplayEvent {
    enum class Kind : std::uint8_t {
        Speed = 0,
        Place = 1,
        Fire = 2,
        Detonate = 3,
        Quake = 4,
        Settings = 5,  ///< the simulation settings from here on
        Op = 6,        ///< a game operation by name (map browser, clearing debris) with one argument
        StepCost = 7,  ///< the step time the automatic debris budget read in this frame
    };
    static constexpr std::uint8_t kLastKind = 7;
    /// Applied in this frame (frames counted from the start of the recording, from 0): before it starts
    /// (phase 0), after its events — where the player's presses of interface buttons act — (1), once its
    /// starts have run, just before its fixed steps (2), or after its steps (3).
    std::uint32_t frame = 0;
    std::uint8_t phase = 0;
    /// Fixed steps done when it happened (for reading the file; playback goes by frame).
    std::uint32_t step = 0;
    Kind kind = Kind::Speed;
    // Speed: the time scale, the fixed step and the game-speed setting from this frame on.
    float timeScale = 1.0f;
    float fixedDelta = 0.02f;
    float rate = 1.0f;
    float keptSpeed = 1.0f;  ///< the speed the pause menu resumes at
    // Weapon actions: the launcher's template, mode, scatter and world pose. Op: its name in `weapon`,
    // its argument in `useType`. StepCost: milliseconds in `scatter`.
    std::string weapon;
    std::int32_t useType = 0;
    float scatter = 0.0f;
    eng::Vec3 position{0.0f};
    eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    ReplaySettings settings;
    /// Weapon actions whose template carries a charge: its figures (peak time, radius, duration, force,
    /// size), which the custom charge changes in play.
    bool hasCharge = false;
    float charge[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct ReplayData {
    static constexpr std::uint32_t kVersion = 2;
    std::uint64_t seed = 0;
    std::int32_t scene = 0;
    std::int32_t mapPack = 0;
    std::int32_t mapNumber = 0;
    std::int32_t terrain = 0;
    std::int32_t debrisLevel = 0;
    std::int32_t debrisBudget = 0;
    eng::Vec3 gravity{0.0f, -9.81f, 0.0f};
    /// Real length of every frame, run-length coded: (length, frames).
    std::vector<std::pair<float, std::uint32_t>> frames;
    std::vector<ReplayEvent> events;
    /// Fixed steps of the whole recording and the state hash after the last.
    std::uint32_t steps = 0;
    std::uint64_t endHash = 0;

    std::uint32_t frameCount() const;
    void AddFrame(float realDelta);
};

std::string EncodeReplay(const ReplayData& data);
/// Reads a recording; false with a message naming what is wrong.
bool DecodeReplay(const std::string& bytes, ReplayData& out, std::string& error);
bool SaveReplay(const ReplayData& data, const std::string& path, std::string& error);
bool LoadReplay(const std::string& path, ReplayData& out, std::string& error);
