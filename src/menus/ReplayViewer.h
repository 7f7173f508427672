#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transient.h"

/// The viewer of a demolition playback: while the game plays a recording back it hides the play
/// interface and controls (the recording drives every action) and shows its own panel, flies a free
/// camera (W/A/S/D, E/Q, Shift, the mouse with the right button held, arrows, the gamepad's sticks) and
/// sets the pace: 0.1, 0.25, 0.5 or 1 (keys 1 to 4, the panel's buttons, the shoulders) and pause
/// (P, the gamepad's A). Watch again (R) starts from the map's start; leaving (Escape, B) goes back to
/// play. The playback itself runs elsewhere: it reads `pace`, `paused` and the requests, and reports
/// `progress` and `finished`.
class ReplayViewer : public eng::Component {
public:
    static eng::Ref<ReplayViewer> V;
    /// Set by the game's playback: asked to play the last demolition (from the pause menu).
    static std::function<void()> playLastHandler;

    float moveSpeed = 8.0f;
    float mouseLook = 0.12f;
    float turnSpeed = 90.0f;
    /// The viewer's panel (its own canvas), and its texts for the pace and the time played.
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::Text> paceText;
    eng::Ref<eng::Text> timeText;
    /// Highlights of the pace buttons, in the order of `paces`.
    std::vector<eng::Ref<eng::GameObject>> paceMarks;
    std::vector<float> paces = {0.1f, 0.25f, 0.5f, 1.0f};

    /// True while a playback is shown.
    bool active = false;
    float pace = 1.0f;
    bool paused = false;
    /// Share of the recording played (0..1), seconds played and in all; set by the playback.
    float progress = 0.0f;
    float secondsPlayed = 0.0f;
    float secondsTotal = 0.0f;
    bool finished = false;
    /// Requests to the playback, taken (cleared) by it.
    bool leaveRequested = false;
    bool againRequested = false;
    /// Interface canvases and controls switched off by the viewer (0 outside it).
    int hidden = 0;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    /// Asks the game to play the last demolition (the pause menu's entry).
    void PlayLast();
    /// Takes over the screen for a playback: hides the play interface, quiets the controls, shows the panel.
    void Begin();
    /// Puts the interface and controls back (the scene is usually replaced right after).
    void End();
    /// One frame of the viewer's input, in held frames as in played ones.
    void Tick(float realDt);
    void SetPace(float p);
    void Slower();
    void Faster();
    void TogglePause();
    void Leave();
    void Again();
    /// Free-camera movement of one frame (sticks in -1..1).
    void Fly(eng::Vec3 move, float rise, eng::Vec2 turnDegrees, bool fast, float dt);
    /// Refreshes the panel's texts and pace marks.
    void ShowState();

    static void Reflect(eng::TypeBuilder<ReplayViewer>& t) {
        t.Field("moveSpeed", &ReplayViewer::moveSpeed)
            .Field("mouseLook", &ReplayViewer::mouseLook)
            .Field("turnSpeed", &ReplayViewer::turnSpeed)
            .Field("panel", &ReplayViewer::panel)
            .Field("paceText", &ReplayViewer::paceText)
            .Field("timeText", &ReplayViewer::timeText)
            .Field("paceMarks", &ReplayViewer::paceMarks)
            .Field("paces", &ReplayViewer::paces)
            .Field("active", &ReplayViewer::active)
            .Field("pace", &ReplayViewer::pace)
            .Field("paused", &ReplayViewer::paused)
            .Field("progress", &ReplayViewer::progress)
            .Field("secondsPlayed", &ReplayViewer::secondsPlayed)
            .Field("secondsTotal", &ReplayViewer::secondsTotal)
            .Field("finished", &ReplayViewer::finished)
            .Field("leaveRequested", &ReplayViewer::leaveRequested)
            .Field("againRequested", &ReplayViewer::againRequested)
            .Field("hidden", &ReplayViewer::hidden)
            .Op("PlayLast", &ReplayViewer::PlayLast)
            .Op("SetPace", &ReplayViewer::SetPace)
            .Op("Slower", &ReplayViewer::Slower)
            .Op("Faster", &ReplayViewer::Faster)
            .Op("TogglePause", &ReplayViewer::TogglePause)
            .Op("Leave", &ReplayViewer::Leave)
            .Op("Again", &ReplayViewer::Again);
    }

private:
    eng::Transient<std::vector<eng::Ref<eng::Component>>> m_disabled;
    eng::Transient<float> m_yaw;
    eng::Transient<float> m_pitch;
};
