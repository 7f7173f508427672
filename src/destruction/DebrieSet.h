#pragma once

#include <limits>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"

namespace eng {
class Rigidbody;
}

/// One debris piece: a child of a debris-set template that a breaking block leaves behind. When it
/// wakes it asks the debris registry for room (dissolving at once when refused), takes a rigid body
/// whose mass and joint strength follow the debris level, welds itself to fitting neighbours during a
/// short joining phase, then settles: it drops a joint when it touches the ground and plays an impact
/// sound on hard hits. Dismissed pieces shrink away or are removed at once.
class DebrieSet : public eng::Component {
public:
    /// Join type: 0 stone, 1 wood, 9 joins every type, -1 never joins; set by the block after the wake.
    int joinType = -1;
    /// Joining phase; cleared by DisColid.
    bool cancolid = true;
    /// Mass factor of the piece (also a factor of its joint strength).
    float mlt = 1.0f;
    /// Joint strength factor of the piece.
    float cf = 1.0f;
    /// Registry state: 0 or more registered, -1 not registered or evicted, -3 dismissed.
    int listID = -1;

    /// Leaves the registry, then is removed at once (`intantDeath`, or not active) or dissolves.
    void Dimolished(bool intantDeath);
    /// Ends the joining phase.
    void DisColid();
    /// With collapses on, sets up the rigid body (InitRB); otherwise nothing.
    void Initialize();
    /// Sets up the piece's rigid body, mass factor and joint strength factor.
    void InitRB();
    /// Shrinks the piece a little each frame (moved to layer 2 first), then removes it.
    eng::Routine Dissolve();

    /// Mass factor of a debris level: sqrt(1 / ((level + 1) x 2)); level -1 (unbreakable blocks, where
    /// the formula divides by zero) uses level 0's factor.
    static float LevelFactor(int level);
    /// Whether a piece (or block) of join type `mine` may weld to one of type `other`; wood joins wood
    /// only under the same parent.
    static bool JoinRule(int mine, int other, bool sameParent);

    void Awake() override;
    void Start() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    void OnCollisionExit(const eng::Collision& collision) override;

    static void Reflect(eng::TypeBuilder<DebrieSet>& t) {
        t.Field("joinType", &DebrieSet::joinType)
            .Field("cancolid", &DebrieSet::cancolid)
            .Field("mlt", &DebrieSet::mlt)
            .Field("cf", &DebrieSet::cf)
            .Field("listID", &DebrieSet::listID)
            .Op("Dimolished", &DebrieSet::Dimolished)
            .Op("DisColid", &DebrieSet::DisColid)
            .Op("Initialize", &DebrieSet::Initialize)
            .Op("InitRB", &DebrieSet::InitRB);
    }

private:
    void PlayImpact(const eng::Collision& collision, float speed);
    /// Schedules DisColid unless one already pending fires no later (the first to fire ends the
    /// joining phase), so contacts ending while time stands still do not pile up delayed calls.
    void ScheduleDisColid(float delay);

    // When the earliest pending DisColid fires; a copy of the piece starts with none pending.
    struct PendingDue {
        double at = std::numeric_limits<double>::infinity();
        PendingDue() = default;
        PendingDue(const PendingDue&) {}
        PendingDue& operator=(const PendingDue&) { return *this; }
    };
    PendingDue m_disColidDue;
};
