/*
 * Adds Mapper and MapTabs to the shared type registry under their class names.
 */
#include "maps/RegisterMapsComponents.h"

#include "maps/MapTabs.h"
#include "maps/Mapper.h"
#include "platform/core/Reflect.h"

void RegisterMapsComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<Mapper>("Mapper");
    r.Add<MapTabs>("MapTabs");
}
