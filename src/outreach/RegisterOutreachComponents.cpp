/*
 * Adds the three outreach components to the single type registry, each under its own class name.
 */
#include "outreach/RegisterOutreachComponents.h"

#include "outreach/GameRating.h"
#include "outreach/Promote.h"
#include "outreach/Remoter.h"
#include "platform/core/Reflect.h"

void RegisterOutreachComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<GameRating>("GameRating");
    r.Add<Promote>("Promote");
    r.Add<Remoter>("Remoter");
}
