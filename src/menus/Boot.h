#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// The splash screen: fades in from black, stays, fades out and loads the next scene (the menu).
/// Runs on real time, so it works at any time scale.
class Boot : public eng::Component {
public:
    /// Build index loaded when the splash ends.
    int next = 1;
    /// Seconds of real time from start to loading the next scene.
    float duration = 1.8f;
    /// Seconds of each fade.
    float fade = 0.4f;
    /// Object with a full-screen Image whose alpha is driven by the fades (black cover); optional.
    eng::Ref<eng::GameObject> fader;

    void Start() override;
    void Update() override;
    /// Loads the next scene now (also what a tap on the splash does).
    void Skip();

    static void Reflect(eng::TypeBuilder<Boot>& t) {
        t.Field("next", &Boot::next)
            .Field("duration", &Boot::duration)
            .Field("fade", &Boot::fade)
            .Field("fader", &Boot::fader)
            .Op("Skip", &Boot::Skip);
    }

private:
    double m_startedAt = 0.0;
    bool m_done = false;
};
