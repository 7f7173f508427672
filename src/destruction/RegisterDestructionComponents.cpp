/*
 * Adds the destruction components to the shared type registry, each under a string equal to its
 * class name.
 */
#include "destruction/RegisterDestructionComponents.h"

#include "destruction/DebrieSet.h"
#include "destruction/Destructer.h"
#include "destruction/Part.h"
#include "destruction/Volume.h"
#include "platform/core/Reflect.h"

void RegisterDestructionComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<Destructer>("Destructer");
    r.Add<DebrieSet>("DebrieSet");
    r.Add<Part>("Part");
    r.Add<Volume>("Volume");
}
