#pragma once

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// One debris variant of a block: debris-set templates, one of which is chosen at random.
struct Debrie {
    /// Debris-set templates: objects whose children are the pieces.
    std::vector<eng::Ref<eng::GameObject>> debries;

    static void Reflect(eng::StructBuilder<Debrie>& t) { t.Field("debries", &Debrie::debries); }
};
