#pragma once

/// Registers the menu and HUD components with the type registry (safe to call more than once).
void RegisterMenusComponents();
