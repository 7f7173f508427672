/*
 * Turns SDL events and injected events into one per-frame snapshot of keys, mouse, touches, text
 * and window state, which the getters then read. BeginFrame drives it: it drops the previous
 * frame's edges and finished fingers, gathers SDL events through PollPlatform, hands those and
 * then the injected ones to Apply, and finally rebuilds the touch list and smooths the axes. The
 * Inject calls only queue events, so their effect shows after the next BeginFrame. Touches, and
 * the left mouse button when it simulates one, pass through a finger list that outlives the frame
 * and from which BuildTouches derives the public touches.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "platform/core/World.h"

namespace eng {

namespace {
// Held lasts across frames; down and up are edges that BeginFrame clears. A press and release
// within one frame goes 0, 3, 7, 6: both edges show although the key is no longer held.
constexpr std::uint8_t kHeldBit = 1, kDownBit = 2, kUpBit = 4;
constexpr int kMouseFinger = 0;
constexpr float kAxisSensitivity = 3.0f;  // units per second towards the pressed value
constexpr float kAxisGravity = 3.0f;      // units per second back to 0

// Slot 0 is Key::Unknown, which an unrecognised name resolves to, so it is rejected together with
// out-of-range values.
bool Held(const std::array<std::uint8_t, kKeyCount>& keys, Key k) {
    const int i = static_cast<int>(k);
    return i > 0 && i < kKeyCount && (keys[i] & kHeldBit);
}
}  // namespace

InputSystem::InputSystem(bool pollPlatform) : m_pollPlatform(pollPlatform) {}

InputSystem::~InputSystem() {
    // SDL's video subsystem may already be shut down when this object dies, hence the check before
    // calling into it.
    if (m_textInput && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

// The reference points into m_touches, which is cleared and refilled by each BeginFrame; copy the
// Touch to keep it longer.
const Touch& InputSystem::GetTouch(int index) const {
    assert(index >= 0 && index < touchCount() && "GetTouch: index out of range; check touchCount() first");
    return m_touches[static_cast<std::size_t>(std::clamp(index, 0, std::max(touchCount() - 1, 0)))];
}

bool InputSystem::GetKey(Key key) const { return Held(m_keys, key); }
bool InputSystem::GetKeyDown(Key key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount && (m_keys[i] & kDownBit);
}
bool InputSystem::GetKeyUp(Key key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount && (m_keys[i] & kUpBit);
}

bool InputSystem::GetMouseButton(int b) const { return b >= 0 && b < 3 && (m_mouseButtons[b] & kHeldBit); }
bool InputSystem::GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && (m_mouseButtons[b] & kDownBit); }
bool InputSystem::GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && (m_mouseButtons[b] & kUpBit); }

// Two keys for the same direction count once, and opposite directions cancel: D with Right gives
// 1, D with A gives 0. Any index other than 0 is read as the vertical axis.
float InputSystem::RawAxis(int axis) const {
    float v = 0.0f;
    if (axis == 0) {
        if (Held(m_keys, Key::D) || Held(m_keys, Key::Right)) v += 1.0f;
        if (Held(m_keys, Key::A) || Held(m_keys, Key::Left)) v -= 1.0f;
    } else {
        if (Held(m_keys, Key::W) || Held(m_keys, Key::Up)) v += 1.0f;
        if (Held(m_keys, Key::S) || Held(m_keys, Key::Down)) v -= 1.0f;
    }
    return v;
}

// The match is exact and case-sensitive; -1 makes both axis getters return 0.
static int AxisIndex(const std::string& name) {
    if (name == "Horizontal") return 0;
    if (name == "Vertical") return 1;
    return -1;
}

float InputSystem::GetAxisRaw(const std::string& axis) const {
    const int i = AxisIndex(axis);
    return i < 0 ? 0.0f : RawAxis(i);
}

float InputSystem::GetAxis(const std::string& axis) const {
    const int i = AxisIndex(axis);
    // This value was computed by UpdateAxes in the last BeginFrame, so it stays the same however
    // often it is read within a frame.
    return i < 0 ? 0.0f : m_axes[static_cast<std::size_t>(i)];
}

void InputSystem::UpdateAxes(float dt) {
    for (int i = 0; i < 2; ++i) {
        float& v = m_axes[static_cast<std::size_t>(i)];
        const float target = RawAxis(i);
        if (target != 0.0f) {
            // With v = 0.6, target = -1 and dt = 0.1, v first drops to 0 and then moves to -0.3,
            // instead of passing through 0.3.
            if (v * target < 0.0f) v = 0.0f;  // snap on reversal
            v += target * kAxisSensitivity * dt;
            v = std::clamp(v, -1.0f, 1.0f);
        } else {
            const float step = kAxisGravity * dt;
            // The step never crosses 0, which would make the axis oscillate around rest. With a
            // step of 0.3, -0.8 becomes -0.5, while 0.2 lies within the step and becomes exactly
            // 0.
            v = std::abs(v) <= step ? 0.0f : v - std::copysign(step, v);
        }
    }
}

// Each bound key is tested separately and the results are or-ed, so pressing KeypadEnter while
// Return is held still reports a new "Submit" press.
bool InputSystem::ButtonState(const std::string& button, int which) const {
    auto key = [&](Key k) { return which == 0 ? GetKey(k) : which == 1 ? GetKeyDown(k) : GetKeyUp(k); };
    auto mouse = [&](int b) {
        return which == 0 ? GetMouseButton(b) : which == 1 ? GetMouseButtonDown(b) : GetMouseButtonUp(b);
    };
    if (button == "Cancel") return key(Key::Escape) || key(Key::AcBack);
    if (button == "Submit") return key(Key::Return) || key(Key::KeypadEnter);
    if (button == "Jump") return key(Key::Space);
    if (button == "Fire1") return mouse(0) || key(Key::LeftCtrl);
    return false;
}

bool InputSystem::GetButton(const std::string& b) const { return ButtonState(b, 0); }
bool InputSystem::GetButtonDown(const std::string& b) const { return ButtonState(b, 1); }
bool InputSystem::GetButtonUp(const std::string& b) const { return ButtonState(b, 2); }

void InputSystem::SetCursorLocked(bool locked) {
    // This records the request even if SDL refuses it. PollPlatform therefore asks SDL for the
    // actual mode when it interprets motion.
    m_cursorLocked = locked;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0)
        spdlog::warn("input: pointer lock not available: {}", SDL_GetError());
}

void InputSystem::SetCursorVisible(bool visible) {
    // Without a video subsystem only the flag changes; nothing here passes it on to SDL later.
    m_cursorVisible = visible;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void InputSystem::SetScreenSize(int width, int height) {
    // Together with the same check for resizes in Apply, this keeps the stored size positive.
    // PollPlatform divides by it when a window's own size is unavailable.
    if (width <= 0 || height <= 0) {
        spdlog::warn("input: refused screen size {}x{}", width, height);
        return;
    }
    m_screenWidth = width;
    m_screenHeight = height;
}

void InputSystem::StartTextInput() {
    // The flag also gates text in Apply, so injected text needs this call too, even when running
    // headless.
    m_textInput = true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void InputSystem::StopTextInput() {
    m_textInput = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

// ---- injection ----

void InputSystem::InjectMouseButton(int button, bool down, Vec2 position) {
    // Apply uses the number as an array index without checking it, so bad values must be stopped
    // here.
    if (button < 0 || button > 2) {
        spdlog::warn("input: refused injected mouse button {}", button);
        return;
    }
    m_injected.push_back({EvKind::MouseButton, button, down ? 1 : 0, position, {}});
}
void InputSystem::InjectMouseMove(Vec2 position) { m_injected.push_back({EvKind::MouseMove, 0, 0, position, {}}); }
void InputSystem::InjectMouseMotion(Vec2 delta) { m_injected.push_back({EvKind::MouseMotion, 0, 0, delta, {}}); }
void InputSystem::InjectMouseWheel(Vec2 delta) { m_injected.push_back({EvKind::Wheel, 0, 0, delta, {}}); }
void InputSystem::InjectKey(Key key, bool down) {
    // Key::Unknown is refused as well, so a failed name lookup injects nothing but a warning.
    const int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCount) {
        spdlog::warn("input: refused injected key {}", code);
        return;
    }
    m_injected.push_back({EvKind::Key, code, down ? 1 : 0, {}, {}});
}
void InputSystem::InjectTouch(int fingerId, TouchPhase phase, Vec2 position) {
    if (fingerId <= kMouseFinger && simulateMouseWithTouches) {
        // Finger 0 belongs to the mouse; injected touches use ids from 1.
        spdlog::warn("input: refused injected touch with finger id {} (ids start at 1)", fingerId);
        return;
    }
    // The phase travels as an int in the event's b field and is cast back in Apply.
    m_injected.push_back({EvKind::Touch, fingerId, static_cast<int>(phase), position, {}});
}
void InputSystem::InjectText(const std::string& utf8) { m_injected.push_back({EvKind::Text, 0, 0, {}, utf8}); }
void InputSystem::InjectQuit() { m_injected.push_back({EvKind::Quit, 0, 0, {}, {}}); }
void InputSystem::InjectResize(int width, int height) {
    // The size is not checked here; Apply ignores a non-positive one with a warning.
    m_injected.push_back({EvKind::Resize, width, height, {}, {}});
}

// ---- fingers ----

void InputSystem::FingerDown(int id, Vec2 pos) {
    auto it = std::find_if(m_fingers.begin(), m_fingers.end(), [&](const Finger& f) { return f.fingerId == id; });
    if (it != m_fingers.end()) m_fingers.erase(it);  // a press without a release: start over
    // Previous equals position, so the new finger starts without movement. It goes to the end of
    // the list, so a restarted finger may get a different touch index; follow it by fingerId.
    m_fingers.push_back({id, pos, pos, true, false, false, false});
}

// Only position changes, while previous keeps the value from the start of the frame. Moves from x
// = 100 to 110 and then 125 therefore add up to a delta of 25. Unknown ids have no effect.
void InputSystem::FingerMove(int id, Vec2 pos) {
    for (Finger& f : m_fingers)
        if (f.fingerId == id && !f.ended) f.position = pos;
}

void InputSystem::FingerUp(int id, Vec2 pos, bool canceled) {
    for (Finger& f : m_fingers) {
        // A finger that has already ended keeps its final position and its canceled flag.
        if (f.fingerId != id || f.ended) continue;
        f.position = pos;
        f.canceled = canceled;
        // A tap that began and ended within one frame still shows Began this frame, Ended the next.
        if (f.began)
            f.pendingEnd = true;
        else
            f.ended = true;
    }
}

void InputSystem::BuildTouches() {
    m_touches.clear();
    for (const Finger& f : m_fingers) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        // A finger that went down and moved in the same frame reports its latest position but no
        // delta.
        t.deltaPosition = f.began ? Vec2(0.0f) : f.position - f.previous;
        // The order of these tests matters. Began comes first so that a quick tap is seen at all,
        // and ended comes before movement, so a finger lifted while moving reports Ended and still
        // carries its delta.
        if (f.began)
            t.phase = TouchPhase::Began;
        else if (f.ended)
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        else if (t.deltaPosition != Vec2(0.0f))
            t.phase = TouchPhase::Moved;
        else
            t.phase = TouchPhase::Stationary;
        m_touches.push_back(t);
    }
}

// ---- the frame ----

void InputSystem::PollPlatform() {
    m_platform.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        SDL_Window* win = nullptr;
        int winW = 0, winH = 0, drawW = 0, drawH = 0;
        // Fills the sizes that toPixels uses, so it has to run first for each event that needs a
        // conversion.
        auto windowOf = [&](Uint32 id) {
            win = SDL_GetWindowFromID(id);
            if (win) {
                SDL_GetWindowSize(win, &winW, &winH);
                SDL_GL_GetDrawableSize(win, &drawW, &drawH);
            }
            // An unknown window or a zero size would lead to a division by zero below. Using the
            // stored screen size for both pairs gives a scale of 1.
            if (winW <= 0 || winH <= 0 || drawW <= 0 || drawH <= 0) {
                winW = drawW = m_screenWidth;
                winH = drawH = m_screenHeight;
            }
        };
        // Window points (origin top-left) to drawable pixels (origin bottom-left).
        auto toPixels = [&](float x, float y) {
            // For an 800x600 window with a 1600x1200 drawable both scales are 2, so point (100,
            // 50) becomes (200, 1200 - 100) = (200, 1100).
            const float sx = static_cast<float>(drawW) / static_cast<float>(winW);
            const float sy = static_cast<float>(drawH) / static_cast<float>(winH);
            return Vec2(x * sx, static_cast<float>(drawH) - y * sy);
        };
        switch (e.type) {
            case SDL_QUIT:
                m_platform.push_back({EvKind::Quit});
                break;
            case SDL_WINDOWEVENT:
                windowOf(e.window.windowID);
                // SDL also sends SDL_QUIT when the last window closes. Both set the same flags in
                // Apply, so the duplicate changes nothing.
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    m_platform.push_back({EvKind::Quit});
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    m_platform.push_back({EvKind::Resize, drawW, drawH});
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    m_platform.push_back({EvKind::FocusGained});
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    m_platform.push_back({EvKind::FocusLost});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Apply sets m_anyKeyDown for each key press it gets, so auto-repeat would make a
                // held key look newly pressed.
                if (e.key.repeat) break;
                if (e.key.keysym.scancode > 0 && e.key.keysym.scancode < kKeyCount)
                    m_platform.push_back({EvKind::Key, static_cast<int>(e.key.keysym.scancode), e.type == SDL_KEYDOWN});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Without this a touch would be reported twice, once under its own id and once as
                // the mouse finger.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
                const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b < 0) break;
                windowOf(e.button.windowID);
                m_platform.push_back({EvKind::MouseButton, b, e.type == SDL_MOUSEBUTTONDOWN,
                                      toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                windowOf(e.motion.windowID);
                // In relative mode the absolute position carries no information, so only the
                // movement is passed on, with y negated because SDL counts it downwards.
                if (SDL_GetRelativeMouseMode()) {
                    const float sx = static_cast<float>(drawW) / static_cast<float>(winW);
                    m_platform.push_back({EvKind::MouseMotion, 0, 0,
                                          Vec2(static_cast<float>(e.motion.xrel) * sx, -static_cast<float>(e.motion.yrel) * sx)});
                } else {
                    m_platform.push_back({EvKind::MouseMove, 0, 0,
                                          toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
                }
                break;
            case SDL_MOUSEWHEEL:
                m_platform.push_back({EvKind::Wheel, 0, 0, Vec2(e.wheel.preciseX, e.wheel.preciseY)});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Different touch devices may use the same finger id, so the device id is mixed
                // in: finger 1 gives 1048577 on device 1 and 2097153 on device 2.
                const std::int64_t key = static_cast<std::int64_t>(e.tfinger.fingerId) ^ (static_cast<std::int64_t>(e.tfinger.touchId) << 20);
                auto it = std::find_if(m_platformFingerIds.begin(), m_platformFingerIds.end(),
                                       [&](const auto& p) { return p.first == key; });
                int id;
                if (it == m_platformFingerIds.end()) {
                    if (e.type != SDL_FINGERDOWN) break;  // motion of a finger we never saw go down
                    // The counter only rises, so a later contact is not mistaken for an earlier
                    // one.
                    id = m_nextFingerId++;
                    m_platformFingerIds.emplace_back(key, id);
                } else {
                    id = it->second;
                }
                // SDL reports finger positions as fractions of the window with y downwards. At
                // 1280x720, (0.25, 0.25) becomes (320, 540).
                const Vec2 pos(e.tfinger.x * static_cast<float>(m_screenWidth),
                               (1.0f - e.tfinger.y) * static_cast<float>(m_screenHeight));
                const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                         : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
                m_platform.push_back({EvKind::Touch, id, static_cast<int>(phase), pos});
                // Forgetting the pair on lift gives the next press a fresh id, even if the
                // platform reuses its own.
                if (e.type == SDL_FINGERUP)
                    m_platformFingerIds.erase(std::find_if(m_platformFingerIds.begin(), m_platformFingerIds.end(),
                                                           [&](const auto& p) { return p.first == key; }));
                break;
            }
            case SDL_TEXTINPUT:
                // The text is copied into the event's string, because the next SDL_PollEvent
                // overwrites e.
                m_platform.push_back({EvKind::Text, 0, 0, {}, e.text.text});
                break;
            default:
                break;
        }
    }
}

void InputSystem::Apply(World& world, const Event& e) {
    switch (e.kind) {
        case EvKind::MouseButton: {
            std::uint8_t& s = m_mouseButtons[static_cast<std::size_t>(e.a)];
            // A click carries its own position, so it can move the pointer without a move event.
            // The delta must be taken before the old position is overwritten.
            m_mouseDelta += e.v - m_mousePosition;
            m_mousePosition = e.v;
            if (e.b) {
                // Testing held before setting it means a repeated press gives no second down edge;
                // likewise, a release without a press gives no up edge.
                if (!(s & kHeldBit)) s |= kDownBit;
                s |= kHeldBit;
                m_anyKeyDown = true;
                if (e.a == 0 && simulateMouseWithTouches) FingerDown(kMouseFinger, e.v);
            } else {
                if (s & kHeldBit) s |= kUpBit;
                s &= static_cast<std::uint8_t>(~kHeldBit);
                if (e.a == 0 && simulateMouseWithTouches) FingerUp(kMouseFinger, e.v, false);
            }
            break;
        }
        case EvKind::MouseMove:
            m_mouseDelta += e.v - m_mousePosition;
            m_mousePosition = e.v;
            if (m_mouseButtons[0] & kHeldBit) FingerMove(kMouseFinger, e.v);
            break;
        case EvKind::MouseMotion:
            m_mouseDelta += e.v;
            // No absolute position exists here, so the finger advances from its own last position
            // while m_mousePosition stays put.
            if (m_mouseButtons[0] & kHeldBit)
                for (Finger& f : m_fingers)
                    if (f.fingerId == kMouseFinger && !f.ended) FingerMove(kMouseFinger, f.position + e.v);
            break;
        case EvKind::Wheel:
            m_scroll += e.v;
            break;
        case EvKind::Key: {
            std::uint8_t& s = m_keys[static_cast<std::size_t>(e.a)];
            if (e.b) {
                if (!(s & kHeldBit)) s |= kDownBit;
                s |= kHeldBit;
                m_anyKeyDown = true;
            } else {
                if (s & kHeldBit) s |= kUpBit;
                s &= static_cast<std::uint8_t>(~kHeldBit);
            }
            break;
        }
        case EvKind::Touch: {
            const auto phase = static_cast<TouchPhase>(e.b);
            if (phase == TouchPhase::Began)
                FingerDown(e.a, e.v);
            else if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary)
                FingerMove(e.a, e.v);
            else
                FingerUp(e.a, e.v, phase == TouchPhase::Canceled);
            break;
        }
        case EvKind::Text:
            if (m_textInput) m_text += e.text;
            break;
        case EvKind::Quit:
            m_window.closeRequested = true;
            world.quitRequested = true;
            break;
        case EvKind::Resize:
            // With several resizes in one frame the last valid one wins.
            if (e.a > 0 && e.b > 0) {
                m_window.resized = true;
                m_window.width = e.a;
                m_window.height = e.b;
                m_screenWidth = e.a;
                m_screenHeight = e.b;
            } else {
                spdlog::warn("input: ignored resize to {}x{}", e.a, e.b);
            }
            break;
        case EvKind::FocusGained:
            m_window.focusGained = true;
            break;
        case EvKind::FocusLost:
            m_window.focusLost = true;
            break;
    }
}

void InputSystem::BeginFrame(World& world) {
    // Clear what belonged to the previous frame.
    for (auto& k : m_keys) k &= kHeldBit;
    // Masking keeps held and drops the edges: 3 (held and down) becomes 1, and 4 (up) becomes 0.
    for (auto& b : m_mouseButtons) b &= kHeldBit;
    m_anyKeyDown = false;
    m_mouseDelta = Vec2(0.0f);
    m_scroll = Vec2(0.0f);
    m_text.clear();
    m_window = WindowEvents{};
    // These fingers were already reported as ended. Removing them must precede the loop below, or
    // a tap it marks as ended would vanish unreported.
    m_fingers.erase(std::remove_if(m_fingers.begin(), m_fingers.end(), [](const Finger& f) { return f.ended; }),
                    m_fingers.end());
    for (Finger& f : m_fingers) {
        f.previous = f.position;
        f.began = false;
        if (f.pendingEnd) {
            f.pendingEnd = false;
            f.ended = true;
        }
    }

    m_polledThisFrame = false;
    // This is checked every frame, so polling starts as soon as video is initialised, even if that
    // happens after construction.
    if (m_pollPlatform && SDL_WasInit(SDL_INIT_VIDEO)) {
        PollPlatform();
        m_polledThisFrame = true;
        for (const Event& e : m_platform) Apply(world, e);
    }
    // Injected events may come in while applying (none do today); take the list first.
    std::vector<Event> injected;
    injected.swap(m_injected);
    for (const Event& e : injected) Apply(world, e);

    // Focus loss releases every key and button, so nothing stays stuck down.
    if (m_window.focusLost) {
        for (auto& k : m_keys)
            if (k & kHeldBit) k = kUpBit;
        for (auto& b : m_mouseButtons)
            if (b & kHeldBit) b = kUpBit;
        // FingerUp only changes flags and never resizes the list, so calling it inside this loop
        // is valid. A finger that began this frame shows Began now and Canceled in the next.
        for (Finger& f : m_fingers)
            if (!f.ended) FingerUp(f.fingerId, f.position, true);
    }

    // Both calls come after the focus handling, so touches show the cancellation and the axes
    // start falling back in the same frame.
    BuildTouches();
    UpdateAxes(world.time.unscaledDeltaTime);
}

}  // namespace eng
