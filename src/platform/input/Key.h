#pragma once

#include <string>

namespace eng {

/// A physical key. The values are USB HID usage ids (the same numbering SDL's scancodes use), so any
/// key the platform reports can be named even when it has no enumerator here.
enum class Key : int {
    Unknown = 0,
    A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha1 = 30, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9, Alpha0,
    Return = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44,
    Minus = 45, Equals = 46, LeftBracket = 47, RightBracket = 48, Backslash = 49,
    Semicolon = 51, Apostrophe = 52, Grave = 53, Comma = 54, Period = 55, Slash = 56,
    F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Pause = 72, Insert = 73, Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78,
    Right = 79, Left = 80, Down = 81, Up = 82,
    KeypadEnter = 88,
    LeftCtrl = 224, LeftShift = 225, LeftAlt = 226, LeftGui = 227,
    RightCtrl = 228, RightShift = 229, RightAlt = 230, RightGui = 231,
    /// The phone's back button.
    AcBack = 270,
};

/// Number of key slots tracked (every HID usage id below it).
inline constexpr int kKeyCount = 512;

/// The key named `name` ("a", "escape", "f12", "left shift", "space", ...; case-insensitive), or
/// Key::Unknown.
Key KeyFromName(const std::string& name);
/// A readable name of `key` ("A", "Escape", "F12"), empty for an unnamed key.
std::string KeyName(Key key);

}  // namespace eng
