#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

/// A stand-alone frame-rate label ("FPS:" and the rate), averaged over half-second intervals of real
/// time; it shares the statistics bar's "FPShd" flag.
class FPSshower : public eng::Component {
public:
    float updateInterval = 0.5f;
    double lastInterval = 0.0;
    int frames = 0;
    float fps = 0.0f;
    eng::Ref<eng::Text> fpsT;

    /// Prefix of the label.
    static constexpr const char* kPrefix = "FPS:";

    void Start() override;
    void OnEnable() override;
    void Update() override;
    /// Shows or hides the label and switches the counting (flag "FPShd" while off).
    void ResetMe(bool stat);

    static void Reflect(eng::TypeBuilder<FPSshower>& t) {
        t.Field("updateInterval", &FPSshower::updateInterval)
            .Field("lastInterval", &FPSshower::lastInterval)
            .Field("frames", &FPSshower::frames)
            .Field("fps", &FPSshower::fps)
            .Field("fpsT", &FPSshower::fpsT)
            .Op("ResetMe", &FPSshower::ResetMe);
    }
};
