/*
 * Opens an SDL window with an OpenGL ES 3 context and wraps its events, buffer swaps and mode
 * switches. Create works in stages: video subsystem, attributes, window, context, version check,
 * vsync. The object exists from the first stage on, so an early return lets the destructor release
 * whatever was made so far. The other methods rely on a window that Create completed.
 */
#include "platform/render/Window.h"

#include <cstdlib>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <spdlog/spdlog.h>

namespace eng {

namespace {
bool InitVideo(bool allowOffscreen, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = std::string("no display: ") + SDL_GetError();
    // SDL_VIDEODRIVER already names a driver, and SDL ranks that variable above an ordinary hint,
    // so a retry would not switch drivers.
    if (!allowOffscreen || std::getenv("SDL_VIDEODRIVER")) return false;
    // No X or Wayland server: render through EGL without a screen.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        spdlog::info("render: no display server; using the offscreen video driver");
        return true;
    }
    error += std::string("; offscreen driver: ") + SDL_GetError();
    // Clears the hint so that a later attempt chooses a driver normally again.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
    return false;
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowSettings& s, std::string& error) {
    if (s.width <= 0 || s.height <= 0) {
        error = "window size must be positive (got " + std::to_string(s.width) + "x" + std::to_string(s.height) + ")";
        return nullptr;
    }
    if (!InitVideo(s.allowOffscreen, error)) return nullptr;
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<Window> w(new Window());
    w->m_ownsVideo = true;
    w->m_driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

    // SDL reads these attributes when it makes the window and context, so they must be set before
    // both; the reset drops values left by earlier GL users.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (s.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->m_window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
    if (!w->m_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->m_fullscreen = s.fullscreen;
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context) {
        error = std::string("cannot make an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->m_window, w->m_context);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    w->m_glVersion = version ? version : "";
    // A prefix test: "OpenGL ES 3.2" passes, while "OpenGL ES 2.0", a desktop "4.6" or a missing
    // string fails.
    if (w->m_glVersion.rfind("OpenGL ES 3", 0) != 0) {
        error = "the context is not OpenGL ES 3 (GL_VERSION \"" + w->m_glVersion + "\")";
        return nullptr;
    }
    // Needs the context to be current. A refusal is only logged, so the window still opens.
    w->SetVsync(s.vsync);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    spdlog::info("render: {} on {} ({} driver), drawable {}x{}", w->m_glVersion, renderer ? renderer : "?", w->m_driver,
                 w->drawableWidth(), w->drawableHeight());
    return w;
}

// Releases in reverse order of creation. SDL counts subsystem users, so video stays up while
// others hold it. GL objects owned elsewhere must be deleted before this runs.
Window::~Window() {
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return h;
}

WindowPump Window::PumpEvents() {
    WindowPump p;
    SDL_Event e;
    // Events that match no branch are discarded, so another reader of SDL's queue would miss them.
    // Key repeats are ignored: holding F12 reports one press.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
            p.closeRequested = true;
        else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            p.resized = true;
        else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F12)
            p.screenshotKey = true;
        else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11)
            p.fullscreenKey = true;
    }
    return p;
}

void Window::Swap() { SDL_GL_SwapWindow(m_window); }

bool Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        spdlog::warn("render: fullscreen switch refused: {}", SDL_GetError());
        return false;
    }
    // Updated only after SDL agrees, so a refused switch keeps the previous state.
    m_fullscreen = on;
    return true;
}

// Turning it on tries interval -1 (adaptive) first and falls back to 1 where the driver lacks it.
// The interval applies to the current context.
bool Window::SetVsync(bool on) {
    bool ok;
    if (on)
        ok = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    else
        ok = SDL_GL_SetSwapInterval(0) == 0;
    if (!ok) spdlog::info("render: swap interval not changed ({})", SDL_GetError());
    m_vsync = on && ok;
    return ok;
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(m_window, title.c_str()); }

}  // namespace eng
