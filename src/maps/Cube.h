#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"

class Builder;

/// In every new box, on a child with a trigger: for its first 0.25 s of real time a debris piece
/// entering the trigger removes the whole box and takes one off the builder's counter. Then the
/// component removes itself.
class Cube : public eng::Component {
public:
    /// Real seconds a new box watches for debris.
    static constexpr float kWatch = 0.25f;

    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;

    /// The builder that counts the boxes: on the weapon browser's object, else on the player's viewpoint,
    /// else the first in the scene.
    static Builder* FindBuilder(eng::Scene& scene);

    static void Reflect(eng::TypeBuilder<Cube>&) {}

private:
    eng::Routine Expire();
};
