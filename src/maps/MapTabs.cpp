/*
 * Repaints every tab each frame from the published browser's pack; without a browser all are idle.
 */
#include "maps/MapTabs.h"

#include "maps/Mapper.h"

void MapTabs::Update() {
    const int selected = Mapper::M ? Mapper::M->cpack : -1;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->color = static_cast<int>(i) == selected ? selectedColor : idleColor;
}
