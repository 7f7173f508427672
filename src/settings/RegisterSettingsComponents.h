#pragma once

/// Registers the scene-settings component with the type registry.
void RegisterSettingsComponents();
