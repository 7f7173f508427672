#pragma once

/// Registers the destruction components (Destructer, DebrieSet, Part, Volume) with the type registry.
void RegisterDestructionComponents();
