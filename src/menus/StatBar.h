#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Transient.h"

/// The statistics bar: a frame-rate counter averaged over half-second intervals and a count of the
/// scene's rigid bodies refreshed every second, each run by a routine in real time (so they keep
/// going while the game is paused) and switched on or off with a persisted flag.
class StatBar : public eng::Component {
public:
    /// The rigid-body counter runs.
    bool cntRBs = false;
    /// The frame-rate counter runs.
    bool cntFPS = false;
    /// Shows the rigid-body count; its parent object is the counter's box.
    eng::Ref<eng::Text> objsT;
    /// Shows the frame rate; its parent object is the counter's box.
    eng::Ref<eng::Text> fpsT;
    eng::Ref<eng::Toggle> objsTgl;
    eng::Ref<eng::Toggle> fpsTgl;
    /// Seconds of real time over which frames are counted.
    float updateInterval = 0.5f;
    /// Real time at which the current interval began.
    double lastInterval = 0.0;
    int frames = 0;
    float fps = 0.0f;

    void Start() override;
    /// Shown again (after the HUD was hidden): the counters that are on count again.
    void OnEnable() override;
    /// Frame-rate counter on or off (flag "FPShd" while off).
    void ResetFPS(bool stat);
    /// Rigid-body counter on or off (flag "RBhd" while off).
    void ResetRB(bool stat);

    static void Reflect(eng::TypeBuilder<StatBar>& t) {
        t.Field("cntRBs", &StatBar::cntRBs)
            .Field("cntFPS", &StatBar::cntFPS)
            .Field("objsT", &StatBar::objsT)
            .Field("fpsT", &StatBar::fpsT)
            .Field("objsTgl", &StatBar::objsTgl)
            .Field("fpsTgl", &StatBar::fpsTgl)
            .Field("updateInterval", &StatBar::updateInterval)
            .Field("lastInterval", &StatBar::lastInterval)
            .Field("frames", &StatBar::frames)
            .Field("fps", &StatBar::fps)
            .Op("ResetFPS", &StatBar::ResetFPS)
            .Op("ResetRB", &StatBar::ResetRB);
    }

private:
    eng::Routine CountFrames();
    eng::Routine CountBodies();
    void SetFlag(const char* key, bool set);
    static void ShowBox(const eng::Ref<eng::Text>& text, bool show);

    // Ids of the counting routines: whether one still runs is asked of the engine, which sees every
    // way a routine ends (its flag found off, the bar's object hidden or removed).
    eng::Transient<int> m_fpsRoutine;
    eng::Transient<int> m_rbRoutine;
};
