/*
 * Counts frames in Update through FrameRateMeter::Count and rewrites the label only when an
 * interval closes. A stored "FPShd" key makes Start call ResetMe(false), which also stops the
 * counting.
 */
#include "menus/FPSshower.h"

#include "menus/FrameRateMeter.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

void FPSshower::Start() {
    frames = 0;
    lastInterval = world().time.realtimeSinceStartup;
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (prefs && prefs->HasKey("FPShd")) ResetMe(false);
}

// Restarts the interval, so time spent disabled is not averaged into the first rate after
// switching back on.
void FPSshower::OnEnable() {
    lastInterval = world().time.realtimeSinceStartup;
    frames = 0;
}

void FPSshower::Update() {
    if (FrameRateMeter::Count(frames, lastInterval, fps, updateInterval, world().time.realtimeSinceStartup) && fpsT)
        fpsT->text = std::string(kPrefix) + FrameRateMeter::Format(fps);
}

void FPSshower::ResetMe(bool stat) {
    if (fpsT) fpsT->gameObject().SetActive(stat);
    SetEnabled(stat);
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    if (stat) {
        if (prefs->HasKey("FPShd")) prefs->DeleteKey("FPShd");
    } else {
        prefs->SetString("FPShd", "");
    }
}
