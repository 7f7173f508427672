#include "menus/RegisterMenusComponents.h"

#include "platform/core/Reflect.h"

void RegisterMenusComponents() {}
