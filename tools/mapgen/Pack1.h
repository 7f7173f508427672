#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "mapgen/MapBuilder.h"

namespace mapgen {

/// One map of a pack: its file name, the name shown to the player and the function that lays it out.
struct MapDef {
    std::string id;                  ///< file name without ".json"
    std::string name;                ///< shown name
    void (*build)(MapBuilder& map);  ///< lays out the blocks
    bool scenery = false;            ///< also written as static scenery (menu backdrops)
};

/// A viewpoint pose: position and Euler degrees as the scene files take them.
struct ViewPose {
    glm::dvec3 position{0.0};
    glm::dvec3 rotation{0.0};
};

/// The maps of pack 1, in browsing order.
const std::vector<MapDef>& Pack1();

/// A level pose that looks at the middle of `bounds` from the front (the -z side, a little to the
/// left), far enough that the whole box fits a 16:9 view with the given vertical field of view.
ViewPose FrontView(const Box& bounds, double fieldOfViewDegrees);

}  // namespace mapgen
