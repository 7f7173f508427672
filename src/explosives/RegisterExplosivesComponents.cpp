/*
 * Enters the explosives components in the shared type registry, pairing each class with the name
 * it is registered under.
 */
#include "explosives/RegisterExplosivesComponents.h"

#include "explosives/Charge.h"
#include "explosives/EarthQuake.h"
#include "explosives/EffectScale.h"
#include "explosives/Expire.h"
#include "explosives/Explosion.h"
#include "explosives/ExplosionVisual.h"
#include "explosives/Lrocket.h"
#include "explosives/SLite.h"
#include "explosives/Unveil.h"
#include "platform/core/Reflect.h"

void RegisterExplosivesComponents() {
    auto& r = eng::TypeRegistry::Instance();
    // The string is the key for lookups by name, so renaming a class must leave it unchanged.
    r.Add<Explosion>("Explosion");
    r.Add<ExplosionVisual>("ExplosionVisual");
    r.Add<Charge>("Charge");
    r.Add<Lrocket>("Lrocket");
    r.Add<SLite>("SLite");
    r.Add<EarthQuake>("EarthQuake");
    r.Add<Expire>("Expire");
    r.Add<EffectScale>("EffectScale");
    r.Add<Unveil>("Unveil");
}
