#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// One weapon pack of the weapon browser: its page and, slot by slot, the weapon template and how
/// the launcher uses it.
struct GunPack {
    /// The pack's label.
    std::string packName;
    /// The pack's page in the browser panel; its children, in order, are the weapon slots.
    eng::Ref<eng::GameObject> pack;
    /// The weapon template of each slot.
    std::vector<eng::Ref<eng::GameObject>> wepPref;
    /// The launch mode of each slot: 0 fire, 1 place and detonate, any other value earthquake.
    std::vector<int> useType;
    /// The pack's slots unlock with days played.
    bool daily = false;

    static void Reflect(eng::StructBuilder<GunPack>& t) {
        t.Field("packName", &GunPack::packName)
            .Field("pack", &GunPack::pack)
            .Field("wepPref", &GunPack::wepPref)
            .Field("useType", &GunPack::useType)
            .Field("daily", &GunPack::daily);
    }
};
