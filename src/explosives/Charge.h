#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

class Explosion;

/// An explosive placed, thrown or fired by the launcher. It detonates on its fuse, when contacts use up
/// its impact budget, or when the launcher detonates every live charge; it then removes itself and
/// releases its sound, its visual explosion and an explosion force field at its spawn point.
class Charge : public eng::Component {
public:
    /// The charge's own duration, radius, force and peakTime replace the force field's values.
    bool overrideForce = true;
    /// Growth time unit given to the force field (its maxRadTime), seconds of game time.
    float peakTime = 0.1f;
    /// Full radius given to the force field (its distance).
    float radius = 0.0f;
    /// Lifetime given to the force field, seconds of game time.
    float duration = 0.0f;
    /// Strength given to the force field (its Hit).
    float force = 0.0f;
    /// Scale factor of the visual explosion.
    float sizer = 1.0f;
    /// Template of the explosion-sound object (an audio source with a clip); may be empty.
    eng::Ref<eng::GameObject> exsound;
    /// Visual-explosion templates, indexed by the scene's explosion pack.
    std::vector<eng::Ref<eng::GameObject>> Explosion;
    /// Force-field template carrying an Explosion; when empty a bare field is made.
    eng::Ref<eng::GameObject> ForceExplosion;
    /// Fuse in seconds of game time; 0 or less means no fuse.
    float LifeTime = 0.0f;
    /// Where sound, visual and force field appear; the charge's own object when empty.
    eng::Ref<eng::GameObject> spawn;
    /// The charge's smoke trail, a child of the charge; may be empty.
    eng::Ref<eng::GameObject> smoke;
    /// Armed; cleared by the first detonation.
    bool ce = true;
    /// Impact budget: 0 or less detonates on the first contact, a positive value is used up by contacts.
    float detonationForce = 0.0f;

    void Start() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

    /// Detonates now (later calls only strip the collider and body again).
    void Dead();
    /// The fuse: removes the box collider, then detonates.
    void DeadT();

    static void Reflect(eng::TypeBuilder<Charge>& t) {
        t.Field("overrideForce", &Charge::overrideForce)
            .Field("peakTime", &Charge::peakTime)
            .Field("radius", &Charge::radius)
            .Field("duration", &Charge::duration)
            .Field("force", &Charge::force)
            .Field("sizer", &Charge::sizer)
            .TemplateField("exsound", &Charge::exsound)
            .TemplateField("Explosion", &Charge::Explosion)
            .TemplateField("ForceExplosion", &Charge::ForceExplosion)
            .Field("LifeTime", &Charge::LifeTime)
            .Field("spawn", &Charge::spawn)
            .Field("smoke", &Charge::smoke)
            .Field("ce", &Charge::ce)
            .Field("detonationForce", &Charge::detonationForce)
            .Op("Dead", &Charge::Dead)
            .Op("DeadT", &Charge::DeadT);
    }

private:
    void RemoveBody();
    /// Creates the force field (from the template or bare) and returns it, or null when there is none.
    ::Explosion* MakeForceField(eng::Vec3 spawnPos, eng::Quat rot);
    void ApplyOverride(::Explosion& field) const;
};
