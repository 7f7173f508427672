#pragma once

// Cheap change detection on transform hierarchies. Physics-internal.

#include <cstdint>

#include "platform/core/Transform.h"

namespace eng {

/// Sum of the versions of `t` and all its ancestors: it changes whenever game code moves, turns or
/// scales the object or anything above it (systems writing back poses leave versions alone).
inline std::uint32_t ChainVersion(const Transform& t) {
    std::uint32_t sum = 0;
    for (const Transform* p = &t; p; p = p->parent()) sum += p->version();
    return sum;
}

/// The same, from `t` up to but not including `stop`: changes of the placement relative to `stop`.
inline std::uint32_t ChainVersionBelow(const Transform& t, const Transform* stop) {
    std::uint32_t sum = 0;
    for (const Transform* p = &t; p && p != stop; p = p->parent()) sum += p->version();
    return sum;
}

inline int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace eng
