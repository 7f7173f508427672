#pragma once

/// Registers the explosives components with the type registry (safe to call more than once).
void RegisterExplosivesComponents();
