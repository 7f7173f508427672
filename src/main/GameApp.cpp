/*
 * Builds the game and runs it in one of several modes. Init goes from settings and services
 * through content and systems to the first scene, each stage using what the earlier ones set up,
 * and stores an exit code when it fails. Run then picks the benchmark, the soak, the console, a
 * headless replay or the real-time loop. The systems reach the shared objects through services
 * registered on the world.
 */
#include "GameApp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <spdlog/spdlog.h>

#include "DemolitionBench.h"
#include "GameRegistration.h"
#include "BuildInfo.h"
#include "Replay.h"
#include "Soak.h"
#include "platform/app/CrashReport.h"
#include "platform/app/InstallLayout.h"
#include "platform/automation/AutomationConsole.h"
#include "platform/online/OnlineConfig.h"
#include "platform/online/OnlineSystem.h"
#include "platform/prefs/DataDir.h"

GameApp::GameApp(GameOptions options) : m_options(std::move(options)) {}

GameApp::~GameApp() = default;

bool GameApp::Init() {
    // Component types have to be known before templates and scenes that name them are loaded.
    RegisterGameComponents();
    // Seeding comes before loading, so random draws made while the scene starts repeat as well.
    if (m_options.seed) m_world.random.Seed(*m_options.seed);

    std::string dataDir = m_options.dataDir;
    if (dataDir.empty()) {
        // A soak changes settings as it plays; without a folder of its own it keeps them in memory.
        if (m_options.soakMinutes <= 0) dataDir = eng::DefaultDataDir("quarry-works", "rubble");
    } else {
        // A folder the player named must be usable; the default one may fail (settings stay in memory).
        std::error_code ec;
        // A folder that already exists is no error. The second test catches a path that is
        // something else, and ec may be clear then, hence the fallback message.
        std::filesystem::create_directories(dataDir, ec);
        if (ec || !std::filesystem::is_directory(dataDir, ec)) {
            spdlog::error("cannot use the data directory {}: {}", dataDir, ec ? ec.message() : "not a directory");
            m_failure = ExitCode::DataDir;
            return false;
        }
    }
    if (!dataDir.empty()) {
        // The report of an earlier run is handled before this run installs its own handler.
        // Without a data directory neither happens.
        eng::ReportEarlierCrash(dataDir);
        eng::InstallCrashReport(dataDir, build_info::kVersion);
    }
    m_dataDir = dataDir;
    // An empty directory must give an empty path; joining it with the file name would point at the
    // file system's root.
    const std::string prefsPath = dataDir.empty() ? std::string() : dataDir + "/" + eng::PrefStore::kDefaultFileName;
    m_prefs = std::make_unique<eng::PrefStore>(prefsPath);
    if (m_prefs->IsPersistent())
        spdlog::info("settings are stored in {}", prefsPath);
    else
        spdlog::warn("settings are kept in memory until the game quits: {}", m_prefs->NotKeptReason());

    m_world.SetService<eng::PrefStore>(m_prefs.get());
    m_world.SetService<eng::AppServices>(&m_app);
    // Online services: addresses from the data directory's online.json or the command line; none by default.
    eng::OnlineConfig online = eng::OnlineConfig::Load(dataDir);
    // Each address from the command line replaces the one in the file on its own, so one can be
    // overridden and the other kept.
    if (!m_options.remoteSettingsUrl.empty()) online.remoteSettingsUrl = m_options.remoteSettingsUrl;
    if (!m_options.analyticsUrl.empty()) online.analyticsUrl = m_options.analyticsUrl;
    m_remote = std::make_unique<eng::OnlineRemoteSettings>(m_prefs.get(), online.remoteSettingsUrl);
    // The queue gets a file path only if the preferences can be stored; otherwise it gets an empty
    // one.
    m_analytics = std::make_unique<eng::QueuedAnalytics>(m_prefs->IsPersistent() ? prefsPath : std::string(),
                                                         online.analyticsUrl);
    m_world.SetService<eng::RemoteSettings>(m_remote.get());
    m_world.SetService<eng::Analytics>(m_analytics.get());
    // This callback and the two below capture this, so the object must stay at the same address
    // after Init.
    m_app.SetReachabilityProvider([this] { return m_remote->Reachable(); });
    m_world.AddSystem<eng::OnlineSystem>(m_remote.get(), m_analytics.get(), m_prefs.get());
    m_world.SetService<eng::ContentStore>(&m_content);
    m_world.SetService<eng::LocalClock>(&m_clock);
    m_app.SetQuitHandler([this] { m_world.quitRequested = true; });
    m_app.SetSceneLoader([this](int index) { return m_world.LoadScene(index); });

    std::vector<std::string> searched;
    const auto dirs = eng::InstallLayout::Find("rubble", eng::InstallLayout::ExecutableDir(), &searched);
    if (!dirs) {
        std::string places;
        for (const auto& s : searched) places += (places.empty() ? "" : "; ") + s;
        spdlog::error("cannot start: the game's content was not found (looked in: {})", places);
        m_failure = ExitCode::Content;
        return false;
    }
    spdlog::info("content from {}: {} and {}", dirs->foundBy, dirs->assets, dirs->generated);
    m_content.AddRoot(dirs->assets);
    m_content.AddRoot(dirs->generated);
    std::string error;
    // Set ahead for the content steps below, which return without choosing a code. A scene failure
    // replaces it, and success resets it to Ok.
    m_failure = ExitCode::Content;
    if (!m_content.materials().LoadFile(m_content.Resolve("materials.json"), error)) {
        spdlog::error("cannot start: {}", error);
        return false;
    }
    if (!m_content.LoadBuildList("buildlist.json", error)) {
        spdlog::error("cannot start: {}", error);
        return false;
    }
    m_content.InstallSceneLoader();
    if (!LoadGameContent(*this, error)) {
        spdlog::error("cannot start: {}", error);
        return false;
    }
    // Systems are added before the first scene loads, so its components can find them when they
    // start.
    AddGameSystems(*this);
    // The loop and the console's steps run frames the same way (a playback on screen holds frames).
    if (ReplaySystem* rs = m_world.GetSystem<ReplaySystem>())
        m_world.frameRunner = [rs](float dt) { rs->DriveFrame(dt); };
    if (!m_world.LoadSceneNow(m_options.startScene, &error)) {
        spdlog::error("cannot start scene {}: {}", m_options.startScene, error);
        m_failure = ExitCode::Scene;
        return false;
    }
    m_failure = ExitCode::Ok;
    return true;
}

int GameApp::Run() {
    // The modes are tested in order of precedence: benchmark, soak, console, replay, loop. Any
    // nonzero result of the benchmark or the soak becomes that mode's own exit code.
    if (m_options.bench) return RunDemolitionBench(*this) == 0 ? ToInt(ExitCode::Ok) : ToInt(ExitCode::Bench);
    if (m_options.soakMinutes > 0)
        return RunSoak(*this, m_options.soakMinutes) == 0 ? ToInt(ExitCode::Ok) : ToInt(ExitCode::Soak);
    if (m_options.automation) return RunAutomation();
    if (!m_options.replay.empty()) {
        if (m_options.headless) return RunReplayHeadless(*this, m_options.replay);
        ReplayData d;
        std::string error;
        ReplaySystem* rs = m_world.GetSystem<ReplaySystem>();
        if (!rs || !LoadReplay(m_options.replay, d, error)) {
            spdlog::error("replay refused: {}", error);
            return ToInt(ExitCode::Failure);
        }
        // Playback is only requested here; the frames of the loop below carry it out through the
        // world's frame runner.
        rs->RequestPresentation(d);
    }
    return RunLoop();
}

int GameApp::RunAutomation() {
    eng::AutomationConsole console(m_world);
    AddAutomationCommands(*this, console);
    // Commands must be added first, because Run keeps control until the console ends.
    console.Run(std::cin, std::cout);
    return 0;
}

int GameApp::RunLoop() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frames = 0;
    while (!m_world.quitRequested) {
        // Read anew each frame, so a changed target takes effect on the next one. Zero or less
        // falls back to 60, a budget of about 16.7 ms.
        const int fps = m_app.TargetFrameRate() > 0 ? m_app.TargetFrameRate() : 60;
        const auto now = Clock::now();
        // Measured from the start of one frame to the start of the next, so it includes the sleep.
        // The first value is close to zero.
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        const auto budget = std::chrono::duration<double>(1.0 / fps);
        m_world.RunFrames(1, dt);
        ++frames;
        // With >=, a frame count of zero or less still gives a picture after the first frame.
        if (!m_options.screenshot.empty() && frames >= m_options.frames) {
            if (!SaveScreenshot(*this, m_options.screenshot)) {
                spdlog::error("the screenshot {} was not written", m_options.screenshot);
                return ToInt(ExitCode::Screenshot);
            }
            spdlog::info("screenshot written to {}", m_options.screenshot);
            break;
        }
        const auto spent = Clock::now() - now;
        // At 30 frames a second the budget is 33.3 ms, so a frame that took 12 ms sleeps about
        // 21.3 ms. A late frame does not sleep, and its delay is not made up later.
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    return 0;
}
