#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Transient.h"

/// The heads-up display: hiding it (its images fade to a tenth), freezing time without the pause menu,
/// the optional game-speed slider and crosshair, whose on/off choices persist.
class HUDController : public eng::Component {
public:
    /// Objects shown and hidden with the HUD.
    std::vector<eng::Ref<eng::GameObject>> hudhide;
    /// The HUD game-speed slider's object (the slider is on it or below it).
    eng::Ref<eng::GameObject> hudGS;
    eng::Ref<eng::GameObject> crosshair;
    /// Settings toggle that shows the game-speed slider.
    eng::Ref<eng::Toggle> gamspeedTgl;
    /// Settings toggle that shows the crosshair.
    eng::Ref<eng::Toggle> crosshairTgl;
    /// Images that fade while the HUD is hidden.
    std::vector<eng::Ref<eng::Image>> hudimg;
    /// Remembered opacity of each image of hudimg.
    std::vector<float> imgA;
    /// Time is frozen from the HUD.
    bool paused = false;

    /// Opacity factor of the HUD images while the HUD is hidden.
    static constexpr float kHiddenAlpha = 0.1f;

    void Awake() override;
    void Start() override;
    /// Freezes (true) or releases (false, at the slider's speed) the game from the HUD.
    void PauseTime(bool pause);
    /// Shows or hides the HUD.
    void HUDstat(bool stat);
    /// The HUD slider: sets the game speed unless frozen from the HUD.
    void SetGameSpeed(float spd);
    /// Shows or hides the game-speed slider (flag "HUDgs" when on).
    void HUDSpeed(bool stat);
    /// Shows or hides the crosshair (flag "NoCrosshair" when off).
    void Crosshair(bool stat);

    static void Reflect(eng::TypeBuilder<HUDController>& t) {
        t.Field("hudhide", &HUDController::hudhide)
            .Field("hudGS", &HUDController::hudGS)
            .Field("crosshair", &HUDController::crosshair)
            .Field("gamspeedTgl", &HUDController::gamspeedTgl)
            .Field("crosshairTgl", &HUDController::crosshairTgl)
            .Field("hudimg", &HUDController::hudimg)
            .Field("imgA", &HUDController::imgA)
            .Field("paused", &HUDController::paused)
            .Op("PauseTime", &HUDController::PauseTime)
            .Op("HUDstat", &HUDController::HUDstat)
            .Op("SetGameSpeed", &HUDController::SetGameSpeed)
            .Op("HUDSpeed", &HUDController::HUDSpeed)
            .Op("Crosshair", &HUDController::Crosshair);
    }

private:
    void SetFlag(const char* key, bool set);
    bool HasFlag(const char* key) const;

    // The images are faded: a second hide must not take the faded alpha as the one to restore.
    eng::Transient<bool> m_faded;
    bool m_forwarding = false;
};
