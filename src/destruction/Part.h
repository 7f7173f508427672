#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"

/// Makes its object stick to every rigid body it touches during the first 0.7 s of real time of its
/// life, each contact adding a breakable weld; then the component removes itself (the welds stay).
class Part : public eng::Component {
public:
    /// Real seconds during which contacts weld.
    static constexpr float kStickySeconds = 0.7f;

    /// Waits the sticky period in real time, then removes this component.
    eng::Routine Dead();

    void Awake() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

    static void Reflect(eng::TypeBuilder<Part>&) {}
};
