#pragma once

/// Registers the builder's component classes (Builder, Cube) with the type registry.
void RegisterBuilderComponents();
