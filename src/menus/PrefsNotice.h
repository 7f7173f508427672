#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

/// A small line on the settings page that shows only while preferences are not kept (the store lives in
/// memory: no usable data folder, or a store that cannot be written), saying so and why. It sits on an
/// object with a Text and hides that object while the store is persistent.
class PrefsNotice : public eng::Component {
public:
    void Awake() override;

    static void Reflect(eng::TypeBuilder<PrefsNotice>&) {}
};
