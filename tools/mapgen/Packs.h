#pragma once

#include <string>
#include <vector>

#include "mapgen/Pack1.h"

namespace mapgen {

/// One map pack: the folder its files go to, its name, whether it unlocks with days played, its maps.
struct PackDef {
    std::string folder;  ///< "pack1", ...: maps are templates "maps/<folder>/<id>"
    std::string name;    ///< the pack's name
    bool daily = false;  ///< maps unlock with days played
    const std::vector<MapDef>* maps = nullptr;
};

/// The maps of pack 2 (landmarks), in browsing order.
const std::vector<MapDef>& Pack2();
/// The maps of pack 3 (the daily pack), in browsing order.
const std::vector<MapDef>& Pack3();
/// Every pack, in catalogue order.
const std::vector<PackDef>& Packs();

}  // namespace mapgen
