/*
 * Runs two independent counters as routines that write into their texts, each steered by a flag
 * its loop tests on every pass. Start turns the stored keys into the two flags and hands them to
 * the reset methods, which show or hide the box, start a routine if none is running and write the
 * key back. Switching off only clears the flag; the loop ends itself when it next wakes.
 */
#include "menus/StatBar.h"

#include <string>

#include "menus/FrameRateMeter.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"

void StatBar::SetFlag(const char* key, bool set) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    // Start tests only whether the key exists: present means hidden, absent means shown, so both
    // counters are on until the player hides them.
    if (set) prefs->SetString(key, "");
    else if (prefs->HasKey(key)) prefs->DeleteKey(key);
}

void StatBar::ShowBox(const eng::Ref<eng::Text>& text, bool show) {
    if (!text) return;
    if (eng::Transform* box = text->transform().parent()) box->gameObject().SetActive(show);
}

void StatBar::Start() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    cntFPS = !(prefs && prefs->HasKey("FPShd"));
    cntRBs = !(prefs && prefs->HasKey("RBhd"));
    if (objsTgl) objsTgl->SetIsOnWithoutNotify(cntRBs);
    if (fpsTgl) fpsTgl->SetIsOnWithoutNotify(cntFPS);
    ResetFPS(cntFPS);
    ResetRB(cntRBs);
}

void StatBar::OnEnable() {
    // Hiding the bar's object ended its routines; the counters' on/off state outlives that.
    if (cntFPS && !IsRoutineRunning(*m_fpsRoutine)) *m_fpsRoutine = StartRoutine(CountFrames());
    if (cntRBs && !IsRoutineRunning(*m_rbRoutine)) *m_rbRoutine = StartRoutine(CountBodies());
}

void StatBar::ResetFPS(bool stat) {
    ShowBox(fpsT, stat);
    cntFPS = stat;
    if (!stat) {
        SetFlag("FPShd", true);
        return;
    }
    if (!IsRoutineRunning(*m_fpsRoutine)) *m_fpsRoutine = StartRoutine(CountFrames());
    SetFlag("FPShd", false);
}

void StatBar::ResetRB(bool stat) {
    ShowBox(objsT, stat);
    cntRBs = stat;
    if (!stat) {
        SetFlag("RBhd", true);
        return;
    }
    // Off and on again within the loop's one-second wait finds the old routine still alive, and it
    // carries on; starting another would count twice.
    if (!IsRoutineRunning(*m_rbRoutine)) *m_rbRoutine = StartRoutine(CountBodies());
    SetFlag("RBhd", false);
}

eng::Routine StatBar::CountFrames() {
    // Count and interval start are reset together, so time spent switched off is not averaged into
    // the first reading.
    frames = 0;
    lastInterval = world().time.realtimeSinceStartup;
    while (cntFPS) {
        const double now = world().time.realtimeSinceStartup;
        if (FrameRateMeter::Count(frames, lastInterval, fps, updateInterval, now) && fpsT)
            fpsT->text = FrameRateMeter::Format(fps);
        co_await eng::WaitNextFrame{};
    }
}

eng::Routine StatBar::CountBodies() {
    while (cntRBs) {
        if (objsT) {
            const eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>();
            objsT->text = std::to_string(physics ? physics->bodyCount() : 0);
        }
        co_await eng::WaitRealSeconds{1.0f};
    }
}
