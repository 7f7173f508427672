#pragma once

// Recording and playback of demolitions, and the state hash after every fixed step.
//
// Every start of a map (a load of the game scene) is recorded from its start state: the seed given to
// the scene, the map, terrain, debris level and budget, gravity, then every frame's real length, every
// change of game speed and of the settings that change the simulation, every action of the launcher
// with its pose and every operation of the map browser, each at the frame (and the point in it) where
// it happened. Playing it back loads the scene the same way and repeats the frames and events, so the
// same build reaches the same state hash at every step. The last finished recording is kept in the
// data directory (`last.rdemo`) and the pause menu plays it again in the viewer.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ReplayFile.h"
#include "explosives/SLite.h"
#include "platform/core/WorldSystem.h"

class GameApp;
class ReplayViewer;
namespace eng {
class AutomationConsole;
}

class ReplaySystem : public eng::WorldSystem {
public:
    /// File name of the last demolition in the data directory.
    static constexpr const char* kLastFile = "last.rdemo";
    /// A recording stops by itself after this many frames (about two hours at 60 frames a second).
    static constexpr std::uint32_t kMaxFrames = 432000;

    explicit ReplaySystem(GameApp& app);
    ~ReplaySystem() override;

    /// Runs first in a frame: notes the frame and what changed between frames while recording, applies
    /// the events of the frame's start while playing.
    int SystemOrder() const override { return -2000; }
    void BeginFrame(eng::World& world) override;
    void AfterStarts(eng::World& world) override;
    void SceneUnloading(eng::World& world) override;
    void SceneCleared(eng::World& world) override;
    void SceneLoaded(eng::World& world) override;

    /// Called after the physics of every fixed step (by the probe that runs last).
    void AfterStep();
    /// At the end of a frame's events (the probe, last in BeginFrame).
    void LateBeginFrame();
    void AfterFrame();

    std::uint64_t hash() const { return m_hash; }
    std::uint32_t steps() const { return m_steps; }
    bool recording() const { return m_recording; }
    /// The recording running was started by the game at the map's start (not by the console).
    bool recordingAutomatically() const { return m_recording && m_auto; }
    bool playing() const { return m_playing; }
    /// A playback is on screen in the viewer (also once it has ended, until the player leaves).
    bool presenting() const { return m_presenting; }

    /// Restarts the current map from its start state and records from there; false with `error`.
    bool StartRecording(std::uint64_t seed, std::string& error);
    /// Ends the recording; it becomes the last demolition (kept in the data directory).
    ReplayData StopRecording();
    /// The last finished recording (empty frames when there is none).
    const ReplayData& last() const { return m_last; }
    /// Hash after every step of the current or last recording or playback.
    const std::vector<std::uint64_t>& stepHashes() const { return m_hashes; }

    /// Restarts the recorded map and starts playing frame by frame (PlaybackFrame); false with `error`.
    bool BeginPlayback(const ReplayData& data, std::string& error);
    /// Applies what the recording did before its next frame and gives that frame's real length;
    /// false once the recording has no frames left (playback then ends).
    bool PlaybackFrame(float& realDelta);
    /// Plays a whole recording at once (headless): the answer holds the steps, the end hash, whether
    /// it matches the recorded one and the cost per step.
    nlohmann::json PlayToEnd(const ReplayData& data, bool withHashes);

    /// Shows `data` in the viewer from the next frame on (the pause menu's entry, `--replay` in a window).
    void RequestPresentation(const ReplayData& data);
    /// Shows the last demolition: the one being recorded (stopped here) or the one kept; false with
    /// `error` when there is none.
    bool PresentLast(std::string& error);
    /// One frame of the game as the loop and the console run it: a normal frame, or while a playback is
    /// shown, as many recorded frames as the viewer's pace allows in `realDelta` (held frames between
    /// them, so the free camera and the panel stay live when slowed down or paused).
    void DriveFrame(float realDelta);
    /// Leaves the viewer: the map starts again for play.
    void LeavePresentation();

    /// Where the last demolition is kept (empty: nowhere).
    std::string lastPath() const;

private:
    bool Restart(const ReplayData& d, std::string& error);
    void OnAction(SLite& launcher, SLite::Action action);
    void OnOp(const char* op, int arg);
    double OnStepCost(double measuredMs);
    void NoteChanges(std::uint8_t phase);
    void AddEvent(ReplayEvent e, bool inFrame);
    void Apply(const ReplayEvent& e);
    void ApplyDue(std::uint8_t phase);
    void ApplySettings(const ReplaySettings& s);
    ReplaySettings CaptureSettings() const;
    /// What a recording starting now notes of the map and the settings (everything but the actions).
    ReplayData StartState(std::uint64_t seed) const;
    void BeginRecordingHere(std::uint64_t seed, bool automatic);
    bool IsGameScene() const;
    bool PeekFrame(float& realDelta) const;
    void SaveLast();
    ReplayViewer* Viewer() const;

    GameApp& m_app;
    std::uint64_t m_hash = 0;
    std::uint32_t m_steps = 0;
    std::uint32_t m_frame = 0;  ///< frames since the start of the recording or playback
    bool m_inFrame = false;
    bool m_beforeSteps = false;  ///< inside a frame, its fixed steps not begun (the interface's presses)
    bool m_recording = false;
    bool m_auto = false;
    bool m_playing = false;
    bool m_restarting = false;
    bool m_haveSpeed = false;
    bool m_haveSettings = false;
    float m_speed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ReplaySettings m_settings;
    std::uint64_t m_sceneSeed = 0;  ///< seed given to the scene being loaded
    bool m_seedGiven = false;
    double m_lastReal = 0.0;
    ReplayData m_data;  ///< being recorded or played
    ReplayData m_last;
    std::size_t m_nextEvent = 0;
    std::size_t m_run = 0;
    std::uint32_t m_inRun = 0;
    std::vector<std::uint64_t> m_hashes;
    // The viewer.
    bool m_presenting = false;
    bool m_presentPending = false;
    bool m_viewerBegun = false;
    ReplayData m_present;
    double m_paceClock = 0.0;  ///< recorded seconds the pace has made due
    double m_playedSeconds = 0.0;
    double m_totalSeconds = 0.0;
};

/// Adds the replay system (and its probe after physics) to the game's world.
ReplaySystem& AddReplaySystem(GameApp& app);
/// Console requests: hash, record.start, record.stop, replay, replay.last.
void AddReplayCommands(GameApp& app, eng::AutomationConsole& console);
/// `rubble --replay FILE` without a window: plays the file and prints the result; the exit code.
int RunReplayHeadless(GameApp& app, const std::string& path);
