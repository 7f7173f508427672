#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

/// Removes its object `seconds` of game time after it starts: the lifetime of effect objects (visual
/// explosions, dust of a quake) that nothing else removes.
class Expire : public eng::Component {
public:
    /// Lifetime in seconds of game time.
    float seconds = 4.0f;

    void Start() override;

    static void Reflect(eng::TypeBuilder<Expire>& t) { t.Field("seconds", &Expire::seconds); }
};
