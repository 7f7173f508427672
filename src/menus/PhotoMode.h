#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transient.h"

/// Photo mode: while the game is frozen (paused from the menu or the HUD), the toggle key hides every
/// interface canvas and the play controls and lets a free camera fly and turn (W/A/S/D, E/Q, arrows,
/// the mouse with the pointer locked, the gamepad's sticks); the field of view (mouse wheel, -/=) and
/// the exposure ([ and ]) can be changed, and the capture key writes a full-resolution PNG into the
/// pictures folder and shows where it went. Leaving puts back the camera pose, field of view, exposure,
/// canvases, controls and pointer exactly as they were; the game speed is never touched.
class PhotoMode : public eng::Component {
public:
    std::string toggleKey = "p";
    std::string captureKey = "c";
    /// Flying speed in world units per second of real time (Shift is three times faster).
    float moveSpeed = 8.0f;
    /// Degrees per pixel of mouse movement, and per second for the arrow keys and a full stick.
    float mouseLook = 0.12f;
    float turnSpeed = 90.0f;
    float minFov = 10.0f;
    float maxFov = 120.0f;
    float minExposure = 0.1f;
    float maxExposure = 8.0f;
    /// The photo-mode panel (its own canvas): hints and the last capture's message. Hidden in captures.
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::Text> message;

    /// True while photo mode runs.
    bool active = false;
    /// Path of the last PNG written, empty before the first capture or after a failed one.
    std::string lastCapture;
    /// Field of view and exposure in use while photo mode runs.
    float fov = 60.0f;
    float exposure = 1.0f;
    /// Interface canvases hidden by photo mode (0 outside it).
    int hiddenCanvases = 0;

    void Start() override;
    void Update() override;
    void OnDisable() override;

    /// Enters photo mode; refused (false, logged) while the game runs.
    bool Enter();
    /// Leaves photo mode and restores what entering changed.
    void Leave();
    /// Enter when outside, leave when inside.
    void Toggle();
    /// Writes the current view without the interface into the pictures folder at the window's size
    /// (at the next frame, which is drawn without the panel); the path lands in lastCapture and on
    /// the panel, failures there too.
    void Capture();

    /// Free-camera input of one frame, in the units above (sticks in -1..1); used by the keyboard, the
    /// mouse and the gamepad alike.
    void Fly(eng::Vec3 move, float rise, eng::Vec2 turnDegrees, bool fast, float dt);
    void ChangeFov(float delta);
    void ChangeExposure(float factor);

    static void Reflect(eng::TypeBuilder<PhotoMode>& t) {
        t.Field("toggleKey", &PhotoMode::toggleKey)
            .Field("captureKey", &PhotoMode::captureKey)
            .Field("moveSpeed", &PhotoMode::moveSpeed)
            .Field("mouseLook", &PhotoMode::mouseLook)
            .Field("turnSpeed", &PhotoMode::turnSpeed)
            .Field("minFov", &PhotoMode::minFov)
            .Field("maxFov", &PhotoMode::maxFov)
            .Field("minExposure", &PhotoMode::minExposure)
            .Field("maxExposure", &PhotoMode::maxExposure)
            .Field("panel", &PhotoMode::panel)
            .Field("message", &PhotoMode::message)
            .Field("active", &PhotoMode::active)
            .Field("lastCapture", &PhotoMode::lastCapture)
            .Field("fov", &PhotoMode::fov)
            .Field("exposure", &PhotoMode::exposure)
            .Field("hiddenCanvases", &PhotoMode::hiddenCanvases)
            .Op("Enter", &PhotoMode::EnterOp)
            .Op("Leave", &PhotoMode::Leave)
            .Op("Toggle", &PhotoMode::Toggle)
            .Op("Capture", &PhotoMode::Capture);
    }

private:
    void EnterOp() { Enter(); }
    void FinishCapture();
    bool Frozen() const;
    void SetMessage(const std::string& text);

    struct Saved {
        eng::Vec3 position{0.0f};
        eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float fov = 60.0f;
        float exposure = 1.0f;
        bool cursorLocked = false;
        bool cursorVisible = true;
        std::vector<eng::Ref<eng::Component>> disabled;  // canvases and controls switched off on entry
    };
    eng::Transient<Saved> m_saved;
    eng::Transient<float> m_yaw;
    eng::Transient<float> m_pitch;
    eng::Transient<bool> m_captureDue;
};
