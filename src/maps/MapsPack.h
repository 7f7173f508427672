#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// One pack of the map catalogue: its maps in browsing order, and whether they unlock with days played.
struct MapsPack {
    /// The pack's name (shown on its tab by the layout, not read by the browser).
    std::string packName;
    /// Map templates; each is a whole map, copied into the scene at the origin with no rotation.
    std::vector<eng::Ref<eng::GameObject>> scene;
    /// The maps unlock with days played: maps 0 and 1 after 1 day, 2 and 3 after 3, the rest after 7.
    bool daily = false;

    /// Days a map of a daily pack needs, by its index in the pack.
    static int DaysRequired(int mapIndex) { return mapIndex <= 1 ? 1 : mapIndex <= 3 ? 3 : 7; }

    static void Reflect(eng::StructBuilder<MapsPack>& t) {
        t.Field("packName", &MapsPack::packName).Field("scene", &MapsPack::scene).Field("daily", &MapsPack::daily);
    }
};
