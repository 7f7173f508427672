#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/WorldSystem.h"

namespace eng {

/// Buttons of a game controller in the common layout (A bottom, B right, X left, Y top).
enum class PadButton : int {
    A = 0, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
/// Sticks in -1..1 (x right, y up) and triggers in 0..1.
enum class PadAxis : int { LeftX = 0, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

/// The button named `name` ("a", "start", "leftshoulder", "dpadup", ...), or PadButton::Count.
PadButton PadButtonFromName(const std::string& name);
PadAxis PadAxisFromName(const std::string& name);

/// Game controllers through SDL's game-controller layer and its mapping database (SDL's built-in
/// mappings, plus `gamecontrollerdb.txt` in a folder given to AddMappingsFolder). Controllers are
/// opened and closed as they are plugged in and out; all connected controllers act as one pad. Runs
/// after the InputSystem, whose event polling keeps SDL's controller state current. Tests and the
/// automation console inject buttons, axes and plugging with the same effect, headless included.
class Gamepads final : public WorldSystem {
public:
    /// With `usePlatform` false no device is ever opened (headless); injection still works.
    explicit Gamepads(bool usePlatform = true);
    ~Gamepads() override;

    int SystemOrder() const override { return -990; }
    void BeginFrame(World& world) override;

    /// Reads `folder`/gamecontrollerdb.txt when it exists; returns the number of mappings added.
    int AddMappingsFolder(const std::string& folder);

    /// Controllers connected now (real and injected).
    int connected() const { return static_cast<int>(m_devices.size()) + m_injectedPads; }
    /// Names of the connected real controllers.
    std::vector<std::string> names() const;

    bool GetButton(PadButton b) const;
    bool GetButtonDown(PadButton b) const;
    bool GetButtonUp(PadButton b) const;
    /// The axis after the dead zone, rescaled so that the edge of the dead zone reads 0.
    float GetAxis(PadAxis a) const;
    /// True in the frame a controller was plugged in or out.
    bool connectionChanged() const { return m_connectionChanged; }

    /// Stick dead zone (fraction of the full range).
    float deadZone = 0.15f;

    // ---- injection; applied at the next BeginFrame in call order ----
    void InjectButton(PadButton b, bool down);
    void InjectAxis(PadAxis a, float value);
    /// A controller plugged in (true) or out (false).
    void InjectConnection(bool connected);

private:
    struct Device {
        void* controller;  // SDL_GameController*
        int instanceId;
    };
    struct Event {
        int kind;  // 0 button, 1 axis, 2 connection
        int index;
        float value;
    };
    void Scan();

    bool m_usePlatform;
    bool m_initialised = false;
    std::vector<Device> m_devices;
    int m_injectedPads = 0;
    std::vector<Event> m_injected;
    std::array<std::uint8_t, static_cast<int>(PadButton::Count)> m_buttons{};
    std::array<bool, static_cast<int>(PadButton::Count)> m_injectedButtons{};
    std::array<float, static_cast<int>(PadAxis::Count)> m_axes{};
    std::array<float, static_cast<int>(PadAxis::Count)> m_injectedAxes{};
    bool m_connectionChanged = false;
};

}  // namespace eng
