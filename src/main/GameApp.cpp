#include "GameApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <spdlog/spdlog.h>

#include "DemolitionBench.h"
#include "GameRegistration.h"
#include "platform/automation/AutomationConsole.h"
#include "platform/prefs/DataDir.h"

namespace {

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

}  // namespace

GameApp::GameApp(GameOptions options) : m_options(std::move(options)) {}

GameApp::~GameApp() = default;

bool GameApp::Init() {
    RegisterGameComponents();
    if (m_options.seed) m_world.random.Seed(*m_options.seed);

    std::string dataDir = m_options.dataDir;
    if (dataDir.empty()) dataDir = eng::DefaultDataDir("quarry-works", "rubble");
    if (!dataDir.empty()) std::filesystem::create_directories(dataDir);
    const std::string prefsPath = dataDir.empty() ? std::string() : dataDir + "/" + eng::PrefStore::kDefaultFileName;
    m_prefs = std::make_unique<eng::PrefStore>(prefsPath);
    spdlog::info("settings are stored in {}", prefsPath.empty() ? "memory (no data directory)" : prefsPath);

    m_world.SetService<eng::PrefStore>(m_prefs.get());
    m_world.SetService<eng::AppServices>(&m_app);
    m_world.SetService<eng::RemoteSettings>(&m_remote);
    m_world.SetService<eng::ContentStore>(&m_content);
    m_world.SetService<eng::LocalClock>(&m_clock);
    m_app.SetQuitHandler([this] { m_world.quitRequested = true; });
    m_app.SetSceneLoader([this](int index) { return m_world.LoadScene(index); });

    m_content.AddRoot(EnvOr("RUBBLE_ASSETS_DIR", RUBBLE_ASSETS_DIR));
    m_content.AddRoot(EnvOr("RUBBLE_GENERATED_DIR", RUBBLE_GENERATED_DIR));
    std::string error;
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
    AddGameSystems(*this);
    if (!m_world.LoadSceneNow(m_options.startScene, &error)) {
        spdlog::error("cannot start scene {}: {}", m_options.startScene, error);
        return false;
    }
    return true;
}

int GameApp::Run() {
    if (m_options.bench) return RunDemolitionBench(*this);
    if (m_options.automation) return RunAutomation();
    return RunLoop();
}

int GameApp::RunAutomation() {
    eng::AutomationConsole console(m_world);
    AddAutomationCommands(*this, console);
    console.Run(std::cin, std::cout);
    return 0;
}

int GameApp::RunLoop() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frames = 0;
    while (!m_world.quitRequested) {
        const int fps = m_app.TargetFrameRate() > 0 ? m_app.TargetFrameRate() : 60;
        const auto budget = std::chrono::duration<double>(1.0 / fps);
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        m_world.Frame(dt);
        ++frames;
        if (!m_options.screenshot.empty() && frames >= m_options.frames) {
            SaveScreenshot(*this, m_options.screenshot);
            break;
        }
        const auto spent = Clock::now() - now;
        if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    return 0;
}
