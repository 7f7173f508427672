/*
 * Turns the slider's value into text on enable and again on every late update. Refresh formats
 * each time but assigns the text only when the string differs from the one on show.
 */
#include "menus/SliderReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/GameObject.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

void SliderReadout::Reflect(eng::TypeBuilder<SliderReadout>& t) {
    t.Field("slider", &SliderReadout::slider)
        .Field("decimals", &SliderReadout::decimals)
        .Field("scale", &SliderReadout::scale)
        .Field("squared", &SliderReadout::squared)
        .Field("suffix", &SliderReadout::suffix);
}

std::string SliderReadout::Format(float v) const {
    // The square is taken in double and before the scale: v = 3, squared, with scale 0.5 and one
    // decimal gives 9, then 4.5, shown as "4.5" plus the suffix.
    double shown = squared ? static_cast<double>(v) * v : v;
    shown *= scale;
    if (!std::isfinite(shown)) return "-";
    const int places = std::clamp(decimals, 0, 4);
    // Never "-0" for a value that rounds to zero.
    if (std::abs(shown) < 0.5 * std::pow(10.0, -places)) shown = 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, shown);
    return buf + suffix;
}

void SliderReadout::Refresh() {
    const eng::Slider* s = slider.Get();
    auto* text = gameObject().GetComponent<eng::Text>();
    if (!s || !text) return;
    std::string shown = Format(s->value());
    if (text->text != shown) text->text = std::move(shown);
}
