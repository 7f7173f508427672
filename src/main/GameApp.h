#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ExitCode.h"
#include "platform/app/AppServices.h"
#include "platform/online/OnlineRemoteSettings.h"
#include "platform/online/QueuedAnalytics.h"
#include "platform/content/ContentStore.h"
#include "platform/core/LocalClock.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

/// Options of one run of the game, from the command line.
struct GameOptions {
    bool headless = false;
    bool fullscreen = false;
    bool automation = false;
    bool bench = false;
    double soakMinutes = 0;  ///< above 0: play by itself for this long (headless) and report
    int width = 1280;
    int height = 720;
    std::string screenshot;  ///< write a PNG after `frames` frames, then quit
    int frames = 60;
    std::string dataDir;  ///< empty: the user's data directory
    std::optional<unsigned long long> seed;
    int startScene = 0;
    std::string remoteSettingsUrl;  ///< overrides the data directory's online.json when set
    std::string analyticsUrl;       ///< overrides the data directory's online.json when set
    std::string replay;             ///< a demolition recording to play
};

/// The running game: the world with its systems, the content, the preference store and the services.
class GameApp {
public:
    explicit GameApp(GameOptions options);
    ~GameApp();

    /// Loads content and the first scene; false (with the reason logged) when the game cannot start,
    /// and then failure() says how.
    bool Init();
    /// Why Init failed: the process's exit code.
    ExitCode failure() const { return m_failure; }
    /// Runs until quit: the real-time loop, the automation console, the screenshot or the benchmark.
    int Run();

    eng::World& world() { return m_world; }
    eng::ContentStore& content() { return m_content; }
    eng::PrefStore& prefs() { return *m_prefs; }
    const GameOptions& options() const { return m_options; }
    /// The data directory in use (empty when settings are kept in memory only).
    const std::string& dataDir() const { return m_dataDir; }

private:
    int RunLoop();
    int RunAutomation();

    GameOptions m_options;
    std::string m_dataDir;
    eng::World m_world;
    eng::ContentStore m_content{m_world};
    std::unique_ptr<eng::PrefStore> m_prefs;
    eng::AppServices m_app;
    std::unique_ptr<eng::OnlineRemoteSettings> m_remote;
    std::unique_ptr<eng::QueuedAnalytics> m_analytics;
    eng::LocalClock m_clock;
    ExitCode m_failure = ExitCode::Ok;
};
