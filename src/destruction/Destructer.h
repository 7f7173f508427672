#pragma once

#include <vector>

#include "destruction/Debrie.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"

namespace eng {
class Rigidbody;
class MeshRenderer;
}  // namespace eng

/// A destructible block. With collapses on it spends its first 0.15 s welding itself to fitting
/// neighbours (and to the ground when earthed); after that contacts and broken joints cost it hit
/// points, and when they run out it breaks up into a debris set of the variant the debris level picks.
/// With collapses off it is static and never joins or takes damage.
class Destructer : public eng::Component {
public:
    /// Join type: 0 stone, 1 wood, 9 joins every type, -1 never joins; other values join their own type.
    int joinType = 0;
    /// Hit points; randomised when the block starts.
    float hp = 10.0f;
    /// Toughness: strength of the ground joint and the factor of a charge's impact; randomised at start.
    float tensity = 1.0f;
    /// Welds itself to the ground ("Finish") in its joining phase.
    bool earthed = false;
    /// Debris variants in order of growing amount of debris.
    std::vector<Debrie> debs = std::vector<Debrie>(3);
    /// The block has broken up.
    bool dest = false;
    /// Extra velocity of the pieces: a quarter of the relative velocity of the contact that broke it.
    eng::Vec3 addforcer{0.0f};
    /// Joining phase; cleared by DisColid.
    bool cancolid = true;

    /// Ends the joining phase.
    void DisColid();
    /// Subtracts `dmg` hit points and breaks up at 0 or less.
    void Damage(float dmg);
    /// Makes the block's own rigid body dynamic.
    void PhysGo();
    /// Breaks up now: the block goes and a debris set takes its place.
    void Dead();

    /// Index of the variant a debris level picks among `variants` entries.
    static int VariantIndex(int level, int variants);
    /// True when the renderer's own material copy is the per-object copy of "Glass".
    static bool IsGlass(eng::MeshRenderer& renderer);

    void Start() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    void OnJointBreak(float breakForce) override;

    static void Reflect(eng::TypeBuilder<Destructer>& t) {
        t.Field("joinType", &Destructer::joinType)
            .Field("hp", &Destructer::hp)
            .Field("tensity", &Destructer::tensity)
            .Field("earthed", &Destructer::earthed)
            .Field("debs", &Destructer::debs)
            .Field("dest", &Destructer::dest)
            .Field("addforcer", &Destructer::addforcer)
            .Field("cancolid", &Destructer::cancolid)
            .Op("DisColid", &Destructer::DisColid)
            .Op("Damage", &Destructer::Damage)
            .Op("PhysGo", &Destructer::PhysGo)
            .Op("Dead", &Destructer::Dead);
    }

private:
    /// The body this block moves with: its own, else the nearest ancestor's.
    eng::Rigidbody* OwningBody() const;
};
