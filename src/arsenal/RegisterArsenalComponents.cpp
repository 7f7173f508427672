/*
 * Makes Weaponer known to the shared type registry by name.
 */
#include "arsenal/RegisterArsenalComponents.h"

#include "arsenal/Weaponer.h"
#include "platform/core/Reflect.h"

void RegisterArsenalComponents() { eng::TypeRegistry::Instance().Add<Weaponer>("Weaponer"); }
