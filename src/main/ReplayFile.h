#pragma once

// The demolition recording: where play started (seed, scene, map, terrain, settings) and what the
// player did, frame by frame; never positions of bodies. Stored as a small binary file:
//   "RUBLDEMO", u32 version, u32 payload size, payload, u64 FNV-1a checksum of the payload
// (little-endian). A file of another version, a truncated one or one whose checksum fails is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"

struct ReplayEvent {
    enum class Kind : std::uint8_t { Speed = 0, Place = 1, Fire = 2, Detonate = 3, Quake = 4 };
    /// Applied just before this frame (frames counted from the start of the recording, from 0).
    std::uint32_t frame = 0;
    /// Fixed steps done when it happened (for reading the file; playback goes by frame).
    std::uint32_t step = 0;
    Kind kind = Kind::Speed;
    // Speed: the time scale, the fixed step and the game-speed setting from this frame on.
    float timeScale = 1.0f;
    float fixedDelta = 0.02f;
    float rate = 1.0f;
    // Weapon actions: the launcher's template, mode, scatter and world pose.
    std::string weapon;
    std::int32_t useType = 0;
    float scatter = 0.0f;
    eng::Vec3 position{0.0f};
    eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct ReplayData {
    static constexpr std::uint32_t kVersion = 1;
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
