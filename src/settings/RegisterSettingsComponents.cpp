/*
 * Registers scenesettings under the type name that scene JSON gives it.
 */
#include "settings/RegisterSettingsComponents.h"

#include "platform/core/Reflect.h"
#include "settings/scenesettings.h"

void RegisterSettingsComponents() {
    eng::TypeRegistry::Instance().Add<scenesettings>("scenesettings");
}
