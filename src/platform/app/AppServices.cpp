/*
 * Connects the game to the desktop: addresses, quitting, scene loading, language, clipboard,
 * connection state and frame rate. Several of these go through replaceable callbacks, and where
 * none is set the call falls back to a default, returns false or just logs. An address must pass
 * UrlPolicy before the opener sees it, and the default opener starts xdg-open as a child process.
 */
#include "platform/app/AppServices.h"

#include <SDL.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>

#include "platform/app/UrlPolicy.h"

extern char** environ;

namespace eng {

AppServices::AppServices() : m_opener(&AppServices::SpawnXdgOpen) {}

bool AppServices::OpenURL(const std::string& url) {
    std::string reason;
    // Checked here and not in the opener, so an opener set through SetUrlOpener also receives only
    // addresses that passed.
    if (!UrlPolicy::Check(url, &reason)) {
        spdlog::warn("app: address refused ({}): {}", reason, UrlPolicy::ForLog(url));
        return false;
    }
    if (!m_opener(url)) {
        spdlog::warn("app: could not open {}", UrlPolicy::ForLog(url));
        return false;
    }
    return true;
}

void AppServices::SetUrlOpener(UrlOpener opener) {
    // An empty function restores the default, which lets OpenURL call m_opener without testing it.
    m_opener = opener ? std::move(opener) : UrlOpener(&AppServices::SpawnXdgOpen);
}

bool AppServices::SpawnXdgOpen(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The opener must not read the game's input nor inherit its signal setup.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // SIGKILL and SIGSTOP are left out because their action cannot be changed.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Blocked and ignored signals survive an exec, so without these two settings the child would
    // start with the game's mask and ignored signals.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Its own session, so that a terminal's Ctrl-C for the game does not reach the browser.
    flags |= POSIX_SPAWN_SETSID;
#endif
    // The attributes set above take effect only through these flags.
    posix_spawnattr_setflags(&attr, flags);

    std::string program = "xdg-open";
    // argv needs writable characters and url is const, hence the copy. The address travels as one
    // argument with no shell to start the program, so an "&" in it does not split the command
    // here.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns the error number itself, so errno is not consulted. Success means the
    // child was started, not that a browser opened the page.
    if (rc != 0) {
        spdlog::warn("app: cannot start xdg-open: {}", std::strerror(rc));
        return false;
    }
    // Reap the child whenever it ends, without holding up the frame.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, and only that case is
        // retried; any other error ends the thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void AppServices::Quit() {
    // Set before the handler runs, so the request is already on record while the handler does its
    // work.
    m_quitRequested = true;
    if (m_quitHandler)
        m_quitHandler();
    else
        spdlog::info("app: quit requested (no quit handler set)");
}

void AppServices::SetQuitHandler(QuitHandler handler) { m_quitHandler = std::move(handler); }

bool AppServices::LoadScene(int buildIndex) {
    if (buildIndex < 0) {
        spdlog::warn("app: scene load refused: build index {} is negative", buildIndex);
        return false;
    }
    if (!m_sceneLoader) {
        spdlog::warn("app: scene load of build index {} refused: no scene loader set", buildIndex);
        return false;
    }
    return m_sceneLoader(buildIndex);
}

void AppServices::SetSceneLoader(SceneLoader loader) { m_sceneLoader = std::move(loader); }

int AppServices::SystemLanguageIndex() const { return SystemLanguage::FromEnvironment().index; }

std::string AppServices::SystemLanguageCode() const { return SystemLanguage::FromEnvironment().code; }

std::string AppServices::GetClipboard() const {
    // SDL allocates the text it returns, so it is copied and then freed. Without SDL video, the
    // last text given to SetClipboard is returned.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }
    return m_clipboard;
}

void AppServices::SetClipboard(const std::string& text) {
    // Kept here as well, so copying and pasting within the game works without SDL video.
    m_clipboard = text;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) != 0)
        spdlog::warn("app: system clipboard refused the text: {}", SDL_GetError());
}

// With no provider set the answer is false, and the outreach components then skip their remote
// prompts.
bool AppServices::InternetReachable() const { return m_reachability && m_reachability(); }

void AppServices::SetReachabilityProvider(ReachabilityProvider provider) { m_reachability = std::move(provider); }

bool AppServices::SetTargetFrameRate(int fps) {
    // -1 is the one value accepted outside 1 to the maximum, so 0 is refused; a refusal leaves the
    // previous rate in place.
    if (fps != -1 && (fps < 1 || fps > kMaxTargetFrameRate)) {
        spdlog::warn("app: target frame rate {} refused (use -1 or 1..{})", fps, kMaxTargetFrameRate);
        return false;
    }
    m_targetFrameRate = fps;
    return true;
}

}  // namespace eng
