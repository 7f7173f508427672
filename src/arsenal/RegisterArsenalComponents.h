#pragma once

/// Registers the arsenal's components.
void RegisterArsenalComponents();
