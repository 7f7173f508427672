#pragma once

/// Registers the player-control components with the type registry (safe to call more than once).
void RegisterControlsComponents();
