#pragma once

#include <functional>
#include <string>

#include "platform/app/SystemLanguage.h"

namespace eng {

/// Services of the application around the game: the browser, quitting, scene loading, names, language,
/// clipboard, reachability and the target frame rate. Scene loading and quitting are carried out by
/// hooks that the engine installs. Main thread only.
class AppServices {
public:
    /// Hands an already checked address to the browser; true when it was handed over.
    using UrlOpener = std::function<bool(const std::string& url)>;
    /// Starts loading the scene with this build index; true when the load was accepted.
    using SceneLoader = std::function<bool(int buildIndex)>;
    /// Ends the application (at the end of the frame, as the engine sees fit).
    using QuitHandler = std::function<void()>;
    /// Reports whether the internet is reachable now.
    using ReachabilityProvider = std::function<bool()>;

    /// Company name used by default (also the data directory's parent folder).
    static constexpr const char* kDefaultCompanyName = "QuarryWorks";
    /// Product name used by default.
    static constexpr const char* kDefaultProductName = "Rubble Sandbox";
    /// Frame rate targeted before anyone sets one.
    static constexpr int kDefaultTargetFrameRate = 60;
    /// Highest frame rate SetTargetFrameRate accepts.
    static constexpr int kMaxTargetFrameRate = 1000;

    AppServices();

    /// Opens `url` in the browser when UrlPolicy accepts it; refused addresses are logged and give false.
    bool OpenURL(const std::string& url);
    /// Replaces the opener that receives accepted addresses; an empty function restores xdg-open.
    void SetUrlOpener(UrlOpener opener);
    /// Starts `xdg-open url` as a detached child (argument vector, no shell); false when it could not start.
    static bool SpawnXdgOpen(const std::string& url);

    /// Asks the application to quit: marks the request and calls the quit handler when one is set.
    void Quit();
    /// True once Quit has been called.
    bool QuitRequested() const { return m_quitRequested; }
    /// Sets the hook that carries out Quit.
    void SetQuitHandler(QuitHandler handler);

    /// Loads the scene with this build index through the scene loader; false (and logged) when refused.
    bool LoadScene(int buildIndex);
    /// Sets the hook that loads scenes.
    void SetSceneLoader(SceneLoader loader);

    /// Company name of the application.
    const std::string& CompanyName() const { return m_companyName; }
    /// Sets the company name.
    void SetCompanyName(std::string name) { m_companyName = std::move(name); }
    /// Product name of the application.
    const std::string& ProductName() const { return m_productName; }
    /// Sets the product name.
    void SetProductName(std::string name) { m_productName = std::move(name); }

    /// Language index of the system language (see SystemLanguage), read from the environment.
    int SystemLanguageIndex() const;
    /// Two-letter code of the system language ("en" when the environment names none).
    std::string SystemLanguageCode() const;

    /// Text on the clipboard: the system clipboard while SDL video runs, else the application's own.
    std::string GetClipboard() const;
    /// Puts text on the clipboard (see GetClipboard).
    void SetClipboard(const std::string& text);

    /// True when the reachability provider says so; false while none is set.
    bool InternetReachable() const;
    /// Sets the hook that reports reachability (the online layer).
    void SetReachabilityProvider(ReachabilityProvider provider);

    /// Frame rate the frame driver aims for, per second; -1 means the platform's default pacing.
    int TargetFrameRate() const { return m_targetFrameRate; }
    /// Sets the target frame rate: -1 or 1..kMaxTargetFrameRate; other values are refused and logged.
    bool SetTargetFrameRate(int fps);

private:
    UrlOpener m_opener;
    SceneLoader m_sceneLoader;
    QuitHandler m_quitHandler;
    ReachabilityProvider m_reachability;
    std::string m_companyName = kDefaultCompanyName;
    std::string m_productName = kDefaultProductName;
    std::string m_clipboard;
    int m_targetFrameRate = kDefaultTargetFrameRate;
    bool m_quitRequested = false;
};

}  // namespace eng
