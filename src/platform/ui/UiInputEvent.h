#pragma once

#include <string>

#include "platform/core/MathTypes.h"

namespace eng {

/// Editing keys the interface reacts to.
enum class UiKey : int {
    Other = 0,
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    Return,
    Escape,
    Tab,
    A,
    C,
    V,
    X,
};

/// A key press for the selected element.
struct UiKeyEvent {
    UiKey key = UiKey::Other;
    bool ctrl = false;
    bool shift = false;
};

/// One change of a pointer (a touch, or the mouse acting as one); positions in screen pixels, origin
/// bottom-left, y up.
struct UiPointerEvent {
    /// Scroll: the mouse wheel turned by `scroll` over `position` (y positive away from the user).
    enum class Phase { Down, Move, Up, Cancel, Scroll };
    int pointerId = 0;
    Phase phase = Phase::Move;
    Vec2 position{0.0f};
    Vec2 scroll{0.0f};
};

}  // namespace eng
