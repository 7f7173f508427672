/*
 * Gathers the three map lists into one table, built on the first call; entries point at lists
 * owned elsewhere.
 */
#include "mapgen/Packs.h"

namespace mapgen {

const std::vector<PackDef>& Packs() {
    static const std::vector<PackDef> packs = {
        {"pack1", "Classic", false, &Pack1()},
        {"pack2", "Landmarks", false, &Pack2()},
        {"pack3", "Daily", true, &Pack3()},
    };
    return packs;
}

}  // namespace mapgen
