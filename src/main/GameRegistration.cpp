#include "GameRegistration.h"

#include <spdlog/spdlog.h>

#include "GameApp.h"
#include "platform/automation/AutomationConsole.h"

void RegisterGameComponents() {}

void AddGameSystems(GameApp&) {}

void AddAutomationCommands(GameApp&, eng::AutomationConsole&) {}

bool SaveScreenshot(GameApp&, const std::string& path) {
    spdlog::warn("no renderer: screenshot {} not written", path);
    return false;
}
