/*
 * Forwards a speed change to the scene's settings component, if set.
 */
#include "menus/GameSpeed.h"

#include "settings/scenesettings.h"

void ApplyGameSpeed() {
    if (scenesettings::SS) scenesettings::SS->SetSpeed();
}
