/*
 * Builds the ordered table that pairs each sound's name and loop flag with a function making it;
 * nothing is synthesised until a caller invokes make.
 */
#include "sfx/SoundSet.h"

#include "sfx/Recipes.h"

namespace sfx {

std::vector<SoundRecipe> SoundSet() {
    std::vector<SoundRecipe> set;
    const char* sizes[3] = {"small", "medium", "large"};
    // The index is captured by value because the recipe runs after this loop has ended.
    for (int i = 0; i < 3; ++i)
        set.push_back({std::string("explosion_") + sizes[i], false, [i] { return Explosion(i); }});
    // Names count from 1 but recipes from 0: stone_impact_1 calls StoneImpact(0).
    for (int i = 0; i < 4; ++i)
        set.push_back({"stone_impact_" + std::to_string(i + 1), false, [i] { return StoneImpact(i); }});
    for (int i = 0; i < 3; ++i)
        set.push_back({"wood_impact_" + std::to_string(i + 1), false, [i] { return WoodImpact(i); }});
    for (int i = 0; i < 3; ++i)
        set.push_back({"glass_impact_" + std::to_string(i + 1), false, [i] { return GlassImpact(i); }});
    set.push_back({"shot", false, [] { return Shot(); }});
    set.push_back({"rocket_hiss", true, [] { return RocketHiss(); }});
    set.push_back({"quake_rumble", true, [] { return QuakeRumble(); }});
    set.push_back({"ui_click", false, [] { return UiClick(); }});
    set.push_back({"music_loop", true, [] { return MusicLoop(); }});
    return set;
}

}  // namespace sfx
