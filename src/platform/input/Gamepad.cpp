/*
 * Merges the connected SDL controllers and the injected input into a single pad state once per
 * frame. The inject methods only queue events; BeginFrame applies them to a lasting injected
 * state, refreshes SDL, opens or closes devices through Scan, and then computes the buttons and
 * axes that the getters read until the next frame. Injection takes the same path as hardware from
 * there on and works without SDL being initialised.
 */
#include "platform/input/Gamepad.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace eng {

namespace {
// Bits of one button's state: held stays set as long as the button is down, the other two last for
// a single frame.
constexpr std::uint8_t kHeld = 1, kDown = 2, kUp = 4;

// The order must match PadButton, since the index found here is cast to it. BeginFrame casts the
// same numbers to SDL's button enum, so all three have to agree. The axis names below follow the
// same rule.
const char* const kButtonNames[] = {"a",     "b",         "x",          "y",            "back",
                                    "guide", "start",     "leftstick",  "rightstick",   "leftshoulder",
                                    "rightshoulder", "dpadup", "dpaddown", "dpadleft", "dpadright"};
const char* const kAxisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

SDL_GameController* Pad(void* p) { return static_cast<SDL_GameController*>(p); }
}  // namespace

// Case, underscores, spaces and hyphens are ignored: "Left_Shoulder" becomes "leftshoulder", entry
// 9, which is PadButton::LeftShoulder. An unknown name gives Count, which the getters read as not
// pressed and InjectButton ignores.
PadButton PadButtonFromName(const std::string& name) {
    std::string n;
    for (char c : name)
        if (c != '_' && c != ' ' && c != '-') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < static_cast<int>(PadButton::Count); ++i)
        if (n == kButtonNames[i]) return static_cast<PadButton>(i);
    return PadButton::Count;
}

PadAxis PadAxisFromName(const std::string& name) {
    std::string n;
    for (char c : name)
        if (c != '_' && c != ' ' && c != '-') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < static_cast<int>(PadAxis::Count); ++i)
        if (n == kAxisNames[i]) return static_cast<PadAxis>(i);
    return PadAxis::Count;
}

Gamepads::Gamepads(bool usePlatform) : m_usePlatform(usePlatform) {
    if (!m_usePlatform) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        // Not fatal: m_initialised stays false, SDL devices are left alone, and injection goes on
        // working.
        spdlog::warn("gamepad: controllers are off ({})", SDL_GetError());
        return;
    }
    m_initialised = true;
}

Gamepads::~Gamepads() {
    // Controllers must be closed before their subsystem is shut down, and that is done only if the
    // constructor started it.
    for (Device& d : m_devices) SDL_GameControllerClose(Pad(d.controller));
    m_devices.clear();
    if (m_initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int Gamepads::AddMappingsFolder(const std::string& folder) {
    if (!m_initialised) return 0;
    const std::filesystem::path p = std::filesystem::path(folder) / "gamecontrollerdb.txt";
    // With an error code, a path that cannot be examined reads as no file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return 0;
    const int n = SDL_GameControllerAddMappingsFromFile(p.string().c_str());
    if (n < 0)
        spdlog::warn("gamepad: mappings in {} not read: {}", p.string(), SDL_GetError());
    else
        spdlog::info("gamepad: {} controller mappings from {}", n, p.string());
    // SDL reports failure as -1, which the caller sees as 0 mappings added.
    return std::max(n, 0);
}

std::vector<std::string> Gamepads::names() const {
    std::vector<std::string> out;
    for (const Device& d : m_devices) {
        const char* n = SDL_GameControllerName(Pad(d.controller));
        // SDL may return null for the name, and a string cannot be built from that.
        out.emplace_back(n ? n : "controller");
    }
    return out;
}

void Gamepads::Scan() {
    // Plugged out: the device is no longer attached.
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (!SDL_GameControllerGetAttached(Pad(it->controller))) {
            spdlog::info("gamepad: controller unplugged");
            SDL_GameControllerClose(Pad(it->controller));
            it = m_devices.erase(it);
            m_connectionChanged = true;
        } else {
            ++it;
        }
    }
    // Plugged in: a game controller whose instance is not open yet.
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // `i` is only a position in SDL's current list and can shift as devices come and go. The
        // instance id stays with a device while it is connected, so it tells which ones are
        // already open.
        const int id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.instanceId == id; }))
            continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        // A controller that fails to open is not recorded, so the next frame's scan tries it
        // again.
        if (!c) continue;
        m_devices.push_back({c, id});
        m_connectionChanged = true;
        const char* name = SDL_GameControllerName(c);
        spdlog::info("gamepad: {} connected", name ? name : "controller");
    }
}

void Gamepads::BeginFrame(World&) {
    m_connectionChanged = false;
    for (const Event& e : m_injected) {
        // Injected values last until changed, so a button stays held over many frames. Only the
        // last queued value counts, so a press and its release need a BeginFrame between them to
        // be noticed.
        if (e.kind == 0) m_injectedButtons[static_cast<std::size_t>(e.index)] = e.value != 0.0f;
        if (e.kind == 1) m_injectedAxes[static_cast<std::size_t>(e.index)] = e.value;
        if (e.kind == 2) {
            m_injectedPads = std::max(0, m_injectedPads + (e.value != 0.0f ? 1 : -1));
            m_connectionChanged = true;
            // When the last injected pad goes, its input is released too; buttons it held then
            // report up in this same frame unless a real pad holds them.
            if (m_injectedPads == 0) {
                m_injectedButtons.fill(false);
                m_injectedAxes.fill(0.0f);
            }
        }
    }
    m_injected.clear();
    if (m_initialised) {
        SDL_GameControllerUpdate();
        Scan();
    }
    for (int i = 0; i < static_cast<int>(PadButton::Count); ++i) {
        bool held = m_injectedButtons[static_cast<std::size_t>(i)];
        for (const Device& d : m_devices)
            held = held || SDL_GameControllerGetButton(Pad(d.controller), static_cast<SDL_GameControllerButton>(i));
        std::uint8_t& s = m_buttons[static_cast<std::size_t>(i)];
        const bool was = s & kHeld;
        // A press gives held plus down (3), the following frames held alone (1), the release up
        // (4), then 0. The edges come from the merged state, so a second pad pressing a button
        // that is already held causes no new down.
        s = static_cast<std::uint8_t>((held ? kHeld : 0) | (held && !was ? kDown : 0) | (!held && was ? kUp : 0));
    }
    for (int i = 0; i < static_cast<int>(PadAxis::Count); ++i) {
        float v = m_injectedAxes[static_cast<std::size_t>(i)];
        for (const Device& d : m_devices) {
            // SDL's lowest value is -32768, which lands just below -1 here and is clamped further
            // down.
            float r = SDL_GameControllerGetAxis(Pad(d.controller), static_cast<SDL_GameControllerAxis>(i)) / 32767.0f;
            if (i == static_cast<int>(PadAxis::LeftY) || i == static_cast<int>(PadAxis::RightY)) r = -r;  // y up
            // The strongest deflection wins, whichever pad it comes from. Injected values take
            // part as given, with y already pointing up.
            if (std::abs(r) > std::abs(v)) v = r;
        }
        // The two triggers are the last axes in the enum, so one comparison picks them out; they
        // have no negative half.
        const bool trigger = i >= static_cast<int>(PadAxis::LeftTrigger);
        v = std::clamp(std::isfinite(v) ? v : 0.0f, trigger ? 0.0f : -1.0f, 1.0f);
        const float a = std::abs(v);
        // The upper limit of 0.9 keeps the divisor below at 0.1 or more, whatever value the public
        // field is given.
        const float dz = std::clamp(deadZone, 0.0f, 0.9f);
        // Rescaling avoids a jump at the edge of the dead zone and still reaches full range: with
        // 0.15, an input of -0.575 becomes (0.575 - 0.15) / 0.85 = 0.5, so -0.5.
        m_axes[static_cast<std::size_t>(i)] = a <= dz ? 0.0f : std::copysign((a - dz) / (1.0f - dz), v);
    }
}

bool Gamepads::GetButton(PadButton b) const {
    // The range test comes first, so Count from a failed name lookup never indexes the array.
    return b < PadButton::Count && (m_buttons[static_cast<std::size_t>(b)] & kHeld);
}
bool Gamepads::GetButtonDown(PadButton b) const {
    return b < PadButton::Count && (m_buttons[static_cast<std::size_t>(b)] & kDown);
}
bool Gamepads::GetButtonUp(PadButton b) const {
    return b < PadButton::Count && (m_buttons[static_cast<std::size_t>(b)] & kUp);
}
float Gamepads::GetAxis(PadAxis a) const {
    return a < PadAxis::Count ? m_axes[static_cast<std::size_t>(a)] : 0.0f;
}

void Gamepads::InjectButton(PadButton b, bool down) {
    // Rejecting Count here is what lets BeginFrame index its arrays with the queued value
    // unchecked.
    if (b < PadButton::Count) m_injected.push_back({0, static_cast<int>(b), down ? 1.0f : 0.0f});
}
void Gamepads::InjectAxis(PadAxis a, float value) {
    if (a < PadAxis::Count) m_injected.push_back({1, static_cast<int>(a), value});
}
void Gamepads::InjectConnection(bool connected) { m_injected.push_back({2, 0, connected ? 1.0f : 0.0f}); }

}  // namespace eng
