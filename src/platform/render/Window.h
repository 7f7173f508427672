#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace eng {

/// How the game window is made.
struct WindowSettings {
    std::string title = "Rubble";
    /// Size in screen points (pixels on displays without scaling).
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
    /// Ask for a full-resolution drawable on high-density displays.
    bool highDpi = true;
    /// When no display can be opened, fall back to SDL's offscreen driver (EGL, no screen); for
    /// screenshot runs and tests.
    bool allowOffscreen = false;
};

/// What the window's own event polling saw (used when no input system reads the events).
struct WindowPump {
    bool closeRequested = false;
    bool resized = false;
    bool screenshotKey = false;   ///< F12 went down
    bool fullscreenKey = false;   ///< F11 went down
};

/// An SDL window with an OpenGL ES 3 context made current on the calling thread.
class Window {
public:
    /// Opens the window and its context; null with `error` set when either cannot be made.
    static std::unique_ptr<Window> Create(const WindowSettings& settings, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drawable size in pixels (larger than the window's point size on high-density displays).
    int drawableWidth() const;
    int drawableHeight() const;
    void Swap();
    /// Drains the platform's event queue, keeping only what the window itself needs.
    WindowPump PumpEvents();
    /// Switches between a desktop-sized fullscreen window and a normal one; false when refused.
    bool SetFullscreen(bool on);
    bool fullscreen() const { return m_fullscreen; }
    /// Waits for the display's refresh on swap (adaptive where available); false when refused.
    bool SetVsync(bool on);
    bool vsync() const { return m_vsync; }
    void SetTitle(const std::string& title);
    /// The GL_VERSION string of the context.
    const std::string& glVersion() const { return m_glVersion; }
    /// The SDL video driver in use ("x11", "wayland", "offscreen", ...).
    const std::string& videoDriver() const { return m_driver; }

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_fullscreen = false;
    bool m_vsync = false;
    bool m_ownsVideo = false;
    std::string m_glVersion;
    std::string m_driver;
};

}  // namespace eng
