#pragma once

/// Applies the game speed `scenesettings::rate` through the scene's settings component; nothing
/// happens in a scene without one.
void ApplyGameSpeed();
