#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/core/WorldSystem.h"
#include "platform/input/Key.h"

namespace eng {

/// Phase of a touch in the current frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One touch as seen this frame. Positions are in screen pixels with the origin at the bottom-left
/// corner of the window (y grows upwards), the same frame as InputSystem::mousePosition().
struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    /// Movement since the previous frame, in pixels.
    Vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

/// What happened to the window during this frame's event polling (read by the renderer).
struct WindowEvents {
    /// The window's drawable size changed; width/height hold the new size in pixels.
    bool resized = false;
    int width = 0;
    int height = 0;
    /// The user asked to close the window (also sets World::quitRequested).
    bool closeRequested = false;
    bool focusGained = false;
    bool focusLost = false;
};

/// Pointer, touch, keyboard and text input. Once per frame (phase 1) it polls the platform's events
/// when a video subsystem runs, then applies injected events, so tests and the automation console
/// drive exactly the same paths headless. The mouse acts as one touch with fingerId 0; platform
/// touches get fingerIds from 1. Buttons: "Cancel" (Escape, the phone's back button), "Submit"
/// (Return), "Jump" (Space), "Fire1" (left mouse button or left Ctrl).
class InputSystem final : public WorldSystem {
public:
    /// With `pollPlatform` false the system never reads platform events (headless); with true it polls
    /// them whenever the platform's video subsystem is initialised.
    explicit InputSystem(bool pollPlatform = true);
    ~InputSystem() override;

    int SystemOrder() const override { return -1000; }
    void BeginFrame(World& world) override;

    // ---- touches ----
    /// Number of touches this frame (touches that ended this frame included).
    int touchCount() const { return static_cast<int>(m_touches.size()); }
    /// Touch `index` (0..touchCount()-1); asserts on a bad index.
    const Touch& GetTouch(int index) const;
    /// Whether the mouse produces touch 0 (on by default).
    bool simulateMouseWithTouches = true;

    // ---- keyboard ----
    /// True while `key` is held.
    bool GetKey(Key key) const;
    /// True in the frame `key` went down.
    bool GetKeyDown(Key key) const;
    /// True in the frame `key` went up.
    bool GetKeyUp(Key key) const;
    /// Key state by name ("space", "f12"); false for an unknown name.
    bool GetKey(const std::string& name) const { return GetKey(KeyFromName(name)); }
    bool GetKeyDown(const std::string& name) const { return GetKeyDown(KeyFromName(name)); }
    bool GetKeyUp(const std::string& name) const { return GetKeyUp(KeyFromName(name)); }
    /// True in the frame any key or mouse button went down.
    bool anyKeyDown() const { return m_anyKeyDown; }

    // ---- virtual axes and buttons ----
    /// "Horizontal" (D/Right +1, A/Left -1) or "Vertical" (W/Up +1, S/Down -1), smoothed towards the
    /// keys' value at 3 units per second and snapping to 0 when the direction reverses; 0 for other names.
    float GetAxis(const std::string& axis) const;
    /// The same axis without smoothing: -1, 0 or 1.
    float GetAxisRaw(const std::string& axis) const;
    /// Named buttons (see the class comment); false for unknown names.
    bool GetButton(const std::string& button) const;
    bool GetButtonDown(const std::string& button) const;
    bool GetButtonUp(const std::string& button) const;

    // ---- mouse ----
    /// Button 0 left, 1 right, 2 middle.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    /// Pointer position in screen pixels, origin bottom-left.
    Vec2 mousePosition() const { return m_mousePosition; }
    /// Pointer movement this frame in pixels (y up); also reported while the pointer is locked.
    Vec2 mouseDelta() const { return m_mouseDelta; }
    /// Wheel movement this frame (y positive away from the user).
    Vec2 mouseScrollDelta() const { return m_scroll; }

    // ---- pointer lock and visibility ----
    /// Locks the pointer to the window and hides it (relative mouse mode), or frees it.
    void SetCursorLocked(bool locked);
    bool cursorLocked() const { return m_cursorLocked; }
    void SetCursorVisible(bool visible);
    bool cursorVisible() const { return m_cursorVisible; }

    // ---- screen ----
    /// Size of the drawable area in pixels. The renderer keeps it current; headless it is whatever
    /// SetScreenSize last set (1280×720 at first).
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    void SetScreenSize(int width, int height);

    // ---- text ----
    /// Starts or stops delivery of text input (the platform may show an on-screen keyboard).
    void StartTextInput();
    void StopTextInput();
    bool textInputActive() const { return m_textInput; }
    /// UTF-8 text typed this frame.
    const std::string& inputString() const { return m_text; }

    // ---- window ----
    /// Window events gathered by this frame's polling.
    const WindowEvents& windowEvents() const { return m_window; }
    /// True when this system read platform events this frame (the renderer then does not poll).
    bool polledPlatformThisFrame() const { return m_polledThisFrame; }

    // ---- injection (tests, automation console); applied at the next BeginFrame in call order ----
    /// Presses or releases mouse button `button` (0..2) at `position` (pixels, origin bottom-left).
    void InjectMouseButton(int button, bool down, Vec2 position);
    /// Moves the pointer to `position` (pixels, origin bottom-left).
    void InjectMouseMove(Vec2 position);
    /// Moves the pointer by `delta` without an absolute position (as a locked pointer does).
    void InjectMouseMotion(Vec2 delta);
    void InjectMouseWheel(Vec2 delta);
    void InjectKey(Key key, bool down);
    /// A touch: `phase` Began presses finger `fingerId` at `position`, Moved moves it, Ended or
    /// Canceled lifts it.
    void InjectTouch(int fingerId, TouchPhase phase, Vec2 position);
    void InjectText(const std::string& utf8);
    /// A request to close the window.
    void InjectQuit();
    /// A window resize to `width`×`height` pixels.
    void InjectResize(int width, int height);

private:
    enum class EvKind { MouseButton, MouseMove, MouseMotion, Wheel, Key, Touch, Text, Quit, Resize, FocusGained, FocusLost };
    struct Event {
        EvKind kind;
        int a = 0;        // button, key, finger id, width
        int b = 0;        // down flag, phase, height
        Vec2 v{0.0f};     // position or delta
        std::string text;
    };
    struct Finger {
        int fingerId;
        Vec2 position;
        Vec2 previous;
        bool began;   // pressed during this frame
        bool ended;   // lifted during this frame (still reported this frame)
        bool canceled;
        bool pendingEnd;  // lifted in the frame it began: ends next frame
    };

    void PollPlatform();
    void Apply(World& world, const Event& e);
    void FingerDown(int id, Vec2 pos);
    void FingerMove(int id, Vec2 pos);
    void FingerUp(int id, Vec2 pos, bool canceled);
    void BuildTouches();
    bool ButtonState(const std::string& button, int which) const;  // which: 0 held, 1 down, 2 up
    void UpdateAxes(float dt);
    float RawAxis(int axis) const;

    bool m_pollPlatform;
    bool m_polledThisFrame = false;
    std::vector<Event> m_injected;
    std::vector<Event> m_platform;

    std::array<std::uint8_t, kKeyCount> m_keys{};  // bit 0 held, bit 1 went down, bit 2 went up
    std::array<std::uint8_t, 3> m_mouseButtons{};
    bool m_anyKeyDown = false;
    Vec2 m_mousePosition{0.0f};
    Vec2 m_mouseDelta{0.0f};
    Vec2 m_scroll{0.0f};
    std::vector<Finger> m_fingers;  // mouse finger (id 0) and platform fingers
    std::vector<Touch> m_touches;
    std::vector<std::pair<std::int64_t, int>> m_platformFingerIds;  // platform finger -> our id
    int m_nextFingerId = 1;
    std::array<float, 2> m_axes{};  // smoothed Horizontal, Vertical

    bool m_cursorLocked = false;
    bool m_cursorVisible = true;
    bool m_textInput = false;
    std::string m_text;
    int m_screenWidth = 1280;
    int m_screenHeight = 720;
    WindowEvents m_window;
};

}  // namespace eng
