#pragma once

/// Registers the map browser's components with the engine's type registry.
void RegisterMapsComponents();
