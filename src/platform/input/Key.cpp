/*
 * Translates between key names and Key values through SDL's scancode table; both enumerations
 * share their numbering, so a plain cast converts either way.
 */
#include "platform/input/Key.h"

#include <SDL.h>

namespace eng {

Key KeyFromName(const std::string& name) {
    if (name.empty()) return Key::Unknown;
    // SDL's scancode table is case-insensitive and needs no initialised subsystem.
    SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
    if (sc == SDL_SCANCODE_UNKNOWN) {
        // A few names people write differently from the table.
        static const std::pair<const char*, Key> kAliases[] = {
            {"esc", Key::Escape},        {"enter", Key::Return},   {"back", Key::AcBack},
            {"shift", Key::LeftShift},   {"ctrl", Key::LeftCtrl},  {"alt", Key::LeftAlt},
            {"uparrow", Key::Up},        {"downarrow", Key::Down}, {"leftarrow", Key::Left},
            {"rightarrow", Key::Right},
        };
        std::string lower;
        // The aliases are stored in lower case and compared exactly, so "Enter" has to be folded
        // to "enter" first.
        for (char c : name) lower += static_cast<char>(SDL_tolower(static_cast<unsigned char>(c)));
        for (const auto& [n, k] : kAliases)
            if (lower == n) return k;
        return Key::Unknown;
    }
    // InputSystem keeps kKeyCount key slots, so a code beyond them could not be tracked.
    if (static_cast<int>(sc) >= kKeyCount) return Key::Unknown;
    return static_cast<Key>(static_cast<int>(sc));
}

std::string KeyName(Key key) {
    const int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCount) return {};
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
}

}  // namespace eng
