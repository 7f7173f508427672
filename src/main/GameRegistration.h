#pragma once

#include <string>

class GameApp;
namespace eng {
class AutomationConsole;
}

/// Registers every component class of the engine and the game with the type registry (once).
void RegisterGameComponents();
/// Loads the content that is not read on demand (the generated debris sets); false with a reason.
bool LoadGameContent(GameApp& app, std::string& error);
/// Adds the engine systems (physics, rendering, audio, input, interface) the options ask for.
void AddGameSystems(GameApp& app);
/// Adds the game's published instances and extra commands to the automation console.
void AddAutomationCommands(GameApp& app, eng::AutomationConsole& console);
/// Writes a PNG of the current frame; false when nothing is rendered (headless).
bool SaveScreenshot(GameApp& app, const std::string& path);
