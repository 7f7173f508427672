#pragma once

#include <string>
#include <vector>

#include "controls/LookRotator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Transient.h"

/// Keyboard and mouse controls beside the touch ones: W/A/S/D move along the view, E or Space rise, Q or
/// Ctrl sink (Shift is faster), the mouse turns the view while the pointer is locked (right button held,
/// or the lock key), and four keys work the launcher. The same position and pitch limits as the touch
/// controls apply. Nothing happens while a blocking panel (the pause menu, a browser) is shown.
class DesktopController : public eng::Component {
public:
    /// Movement in world units per second of real time.
    float moveSpeed = 12.0f;
    /// Speed factor while Shift is held.
    float fastMultiplier = 3.0f;
    /// Look input per pixel of mouse movement (the look area's drags use 1/10 too).
    float mouseLook = 0.1f;
    /// Key that locks or frees the pointer for mouse look.
    std::string lockKey = "tab";
    /// Launcher keys: fire (the weapon's launch), place a charge, detonate every charge.
    std::string fireKey = "f";
    std::string placeKey = "g";
    std::string detonateKey = "r";
    /// Switches automatic fire on or off.
    std::string autoFireKey = "v";
    /// The look component; the one on this object when not set.
    eng::Ref<LookRotator> look;
    /// The launcher's object; found on this object, its children or in the scene when not set.
    eng::Ref<eng::GameObject> launcher;
    /// Panels that take the keyboard and mouse while they are shown; the pause menu is always one of them.
    std::vector<eng::Ref<eng::GameObject>> blockers;

    /// Registered type name of the launcher component whose operations the keys call.
    static constexpr const char* kLauncherType = "SLite";
    /// Registered type name of the pause menu, the default blocker.
    static constexpr const char* kMenuType = "PauseMenu";

    void Start() override;
    void Update() override;
    void OnDisable() override;

    /// True while the pointer is locked by these controls.
    bool lookLocked() const { return *m_ownsLock; }

    static void Reflect(eng::TypeBuilder<DesktopController>& t) {
        t.Field("moveSpeed", &DesktopController::moveSpeed)
            .Field("fastMultiplier", &DesktopController::fastMultiplier)
            .Field("mouseLook", &DesktopController::mouseLook)
            .Field("lockKey", &DesktopController::lockKey)
            .Field("fireKey", &DesktopController::fireKey)
            .Field("placeKey", &DesktopController::placeKey)
            .Field("detonateKey", &DesktopController::detonateKey)
            .Field("autoFireKey", &DesktopController::autoFireKey)
            .Field("look", &DesktopController::look)
            .Field("launcher", &DesktopController::launcher)
            .Field("blockers", &DesktopController::blockers);
    }

private:
    bool Blocked() const;
    void SetLock(bool locked);
    eng::Component* FindLauncher() const;
    void CallLauncher(const char* op, bool placeOnly);

    eng::Transient<bool> m_ownsLock;
    eng::Transient<bool> m_lockToggled;
};
