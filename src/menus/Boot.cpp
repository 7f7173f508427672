/*
 * Derives the cover's alpha from elapsed real time and ends through Skip, whether time runs out or
 * Skip is called early.
 */
#include "menus/Boot.h"

#include <algorithm>
#include <cmath>

#include "platform/app/AppServices.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"

void Boot::Start() { m_startedAt = world().time.realtimeSinceStartup; }

void Boot::Update() {
    if (m_done) return;
    const float t = static_cast<float>(world().time.realtimeSinceStartup - m_startedAt);
    const float total = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    if (eng::Image* cover = fader ? fader->GetComponent<eng::Image>() : nullptr) {
        // At most half the total, so the two fades never overlap.
        const float f = std::isfinite(fade) ? std::clamp(fade, 0.0f, total / 2.0f) : 0.0f;
        // Black at both ends, clear in between.
        float a = 0.0f;
        // With a total of 1.8 and a fade of 0.4, t = 0.1 gives 0.75 and t = 1.6 gives 0.5.
        if (f > 0.0f) a = std::clamp(std::max(1.0f - t / f, 1.0f - (total - t) / f), 0.0f, 1.0f);
        cover->color.a = a;
    }
    if (t >= total) Skip();
}

void Boot::Skip() {
    if (m_done) return;
    // Set before loading, so later calls and updates do nothing.
    m_done = true;
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->LoadScene(next);
}
