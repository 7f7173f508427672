/*
 * Adds Builder and Cube to the shared type registry under their class names.
 */
#include "maps/RegisterBuilderComponents.h"

#include "maps/Builder.h"
#include "maps/Cube.h"
#include "platform/core/Reflect.h"

void RegisterBuilderComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<Builder>("Builder");
    r.Add<Cube>("Cube");
}
