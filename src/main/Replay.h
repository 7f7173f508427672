#pragma once

// Recording and playback of demolitions, and the state hash after every fixed step.
//
// A recording restarts the current map from its start state (a fresh load of the scene with a chosen
// seed, the recorded map, terrain, debris level and budget and gravity) and then notes every frame's
// real length, every change of game speed and every action of the launcher with its pose. Playing it
// back restarts the map the same way and repeats the frames and actions, so the same build reaches
// the same state hash at every step.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ReplayFile.h"
#include "explosives/SLite.h"
#include "platform/core/WorldSystem.h"

class GameApp;
namespace eng {
class AutomationConsole;
}

class ReplaySystem : public eng::WorldSystem {
public:
    explicit ReplaySystem(GameApp& app);
    ~ReplaySystem() override;

    /// Runs first in a frame: notes the frame and speed changes while recording.
    int SystemOrder() const override { return -2000; }
    void BeginFrame(eng::World& world) override;

    /// Called after the physics of every fixed step (by the probe that runs last).
    void AfterStep();
    void AfterFrame() { m_inFrame = false; }

    std::uint64_t hash() const { return m_hash; }
    std::uint32_t steps() const { return m_steps; }
    bool recording() const { return m_recording; }
    bool playing() const { return m_playing; }

    /// Restarts the current map from its start state and records from there; false with `error`.
    bool StartRecording(std::uint64_t seed, std::string& error);
    /// Ends the recording; it also becomes the last demolition.
    ReplayData StopRecording();
    /// The last finished recording (empty frames when there is none).
    const ReplayData& last() const { return m_last; }
    /// Hash after every step of the last recording or playback.
    const std::vector<std::uint64_t>& stepHashes() const { return m_hashes; }

    /// Restarts the recorded map and starts playing frame by frame (PlaybackFrame); false with `error`.
    bool BeginPlayback(const ReplayData& data, std::string& error);
    /// Applies what the recording did before its next frame and gives that frame's real length;
    /// false once the recording has no frames left (playback then ends).
    bool PlaybackFrame(float& realDelta);
    /// Plays a whole recording at once (headless): the answer holds the steps, the end hash, whether
    /// it matches the recorded one and the cost per step.
    nlohmann::json PlayToEnd(const ReplayData& data, bool withHashes);
    /// Wall-clock pace of a playback in a window (1 recorded speed, 0.25 four times slower).
    float pace = 1.0f;

private:
    bool Restart(const ReplayData& d, std::string& error);
    void OnAction(SLite& launcher, SLite::Action action);
    void Apply(const ReplayEvent& e);

    GameApp& m_app;
    std::uint64_t m_hash = 0;
    std::uint32_t m_steps = 0;
    std::uint32_t m_frame = 0;  ///< frames since the start of the recording or playback
    bool m_inFrame = false;
    bool m_recording = false;
    bool m_playing = false;
    bool m_haveSpeed = false;
    float m_speed[3] = {0.0f, 0.0f, 0.0f};
    double m_lastReal = 0.0;
    ReplayData m_data;  ///< being recorded or played
    ReplayData m_last;
    std::size_t m_nextEvent = 0;
    std::size_t m_run = 0;
    std::uint32_t m_inRun = 0;
    std::vector<std::uint64_t> m_hashes;
};

/// Adds the replay system (and its probe after physics) to the game's world.
ReplaySystem& AddReplaySystem(GameApp& app);
/// Console requests: hash, record.start, record.stop, replay.
void AddReplayCommands(GameApp& app, eng::AutomationConsole& console);
/// `rubble --replay FILE` without a window: plays the file and prints the result; the exit code.
int RunReplayHeadless(GameApp& app, const std::string& path);
