/*
 * Schedules its object's removal once at start, after replacing a negative or non-finite lifetime;
 * zero is accepted.
 */
#include "explosives/Expire.h"

#include <cmath>

#include "platform/app/DebugLog.h"
#include "platform/core/Scene.h"

void Expire::Start() {
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        eng::DebugLogWarning("Expire on '{}': refused lifetime {}; using 4 s", gameObject().name, seconds);
        seconds = 4.0f;
    }
    scene().Destroy(&gameObject(), seconds);
}
