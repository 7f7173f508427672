#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sfx/Signal.h"

namespace sfx {

/// One sound of the game's set.
struct SoundRecipe {
    /// File stem and clip name ("explosion_large").
    std::string name;
    /// True when the sound is made to repeat without a seam.
    bool loop = false;
    std::function<Signal()> make;
};

/// Every sound the game uses, in a fixed order.
std::vector<SoundRecipe> SoundSet();

}  // namespace sfx
