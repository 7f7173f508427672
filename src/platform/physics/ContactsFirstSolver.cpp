/*
 * Solves one constraint group in three stages: setup, repeated iterations and finish. Setup seeds
 * each warm-started joint row with a share of the impulse kept in that joint's JointWarmth. An
 * iteration then solves contacts, joints, and once more the contacts with immovable bodies, and
 * finish writes the joint impulses back for the next step. The row pools and solver bodies belong
 * to the Bullet base class, which fills them in its setup and empties the pools in its finish, so
 * the work here has to sit between those two calls.
 */
#include "platform/physics/ContactsFirstSolver.h"

namespace eng {

btScalar ContactsFirstSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                           btPersistentManifold** manifolds, int numManifolds,
                                                           btTypedConstraint** constraints, int numConstraints,
                                                           const btContactSolverInfo& info, btIDebugDraw* debug) {
    // The base setup must run first: it builds the joint rows, still without impulse, and the
    // solver bodies that the warm start below writes to.
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
    if (!(info.m_solverMode & SOLVER_USE_WARMSTARTING) || m_jointWarmStart <= 0.0f) return result;
    // A joint's rows are consecutive and point back at the joint.
    const void* current = nullptr;
    int row = 0;
    for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i) {
        btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[i];
        // Numbers a row within its joint by watching the owner pointer change: owners J, J, J, K
        // give rows 0, 1, 2, 0. The finish stage counts the same way, so an impulse goes back to
        // the row it came from.
        row = c.m_originalContactPoint == current ? row + 1 : 0;
        current = c.m_originalContactPoint;
        auto* joint = static_cast<btTypedConstraint*>(c.m_originalContactPoint);
        auto* warmth = joint ? static_cast<JointWarmth*>(joint->getUserConstraintPtr()) : nullptr;
        // Joints without a JointWarmth, and rows past the sixth, start from zero.
        if (!warmth || row >= JointWarmth::kRows) continue;
        // This step's limits may be tighter than the last one's, so the seed is clamped: a stored
        // 10 with a share of 0.5 gives 5, and an upper limit of 4 cuts that to 4.
        c.m_appliedImpulse = btMax(c.m_lowerLimit, btMin(c.m_upperLimit, warmth->impulse[row] * m_jointWarmStart));
        btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
        btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
        // Setting the row's impulse is not enough. Later corrections are worked out from the
        // bodies' velocity changes, so both bodies must receive the seed too, or the row would
        // count an impulse they never felt.
        a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, c.m_appliedImpulse);
        b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, c.m_appliedImpulse);
    }
    return result;
}

btScalar ContactsFirstSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                            const btContactSolverInfo& info) {
    const void* current = nullptr;
    int row = 0;
    for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i) {
        const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[i];
        row = c.m_originalContactPoint == current ? row + 1 : 0;
        current = c.m_originalContactPoint;
        auto* joint = static_cast<btTypedConstraint*>(c.m_originalContactPoint);
        auto* warmth = joint ? static_cast<JointWarmth*>(joint->getUserConstraintPtr()) : nullptr;
        // Kept unscaled; the share is applied when the next setup reads it.
        if (warmth && row < JointWarmth::kRows) warmth->impulse[row] = c.m_appliedImpulse;
    }
    // Must come last, because the base finish empties the row pools read above.
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

// Replaces the base iteration entirely. The result is the sum of the squared row residuals of all
// passes, a measure of how much this iteration still changed.
btScalar ContactsFirstSolver::solveSingleIteration(int iteration, btCollisionObject**, int, btPersistentManifold**, int,
                                                   btTypedConstraint**, int, const btContactSolverInfo& info,
                                                   btIDebugDraw*) {
    btScalar residual = SolveContacts(iteration, info);
    // Joints take what the contacts left.
    for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i) {
        const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[i]];
        // A joint can ask for more iterations than the group: with 10 for the group and 20 for one
        // joint, iterations 10 to 19 solve that joint's rows alone, since the contact passes stop
        // at the group's count.
        if (iteration >= c.m_overrideNumSolverIterations) continue;
        const btScalar r = resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                             m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
        residual += r * r;
    }
    // With joints in the group, contacts with static or kinematic things get the last word again, so
    // loads passed down through the welds do not press bodies into the ground.
    if (m_tmpSolverNonContactConstraintPool.size() > 0 && iteration < info.m_numIterations) {
        // Static and kinematic bodies have zero inverse mass in the solver, so testing either side
        // finds contacts with something immovable.
        auto grounded = [this](const btSolverConstraint& c) {
            return m_tmpSolverBodyPool[c.m_solverBodyIdA].internalGetInvMass().isZero() ||
                   m_tmpSolverBodyPool[c.m_solverBodyIdB].internalGetInvMass().isZero();
        };
        // The lists hold pool indices that are valid for this group only, so they are rebuilt in
        // its first iteration and reused by the later ones.
        if (iteration == 0) {
            m_groundContacts.clear();
            m_groundFriction.clear();
            for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i)
                if (grounded(m_tmpSolverContactConstraintPool[i])) m_groundContacts.push_back(i);
            for (int i = 0; i < m_tmpSolverContactFrictionConstraintPool.size(); ++i)
                if (grounded(m_tmpSolverContactFrictionConstraintPool[i])) m_groundFriction.push_back(i);
        }
        for (int k = 0; k < m_groundContacts.size(); ++k) {
            const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_groundContacts[k]];
            // The row's accumulated impulse carries on from the first contact pass, so this
            // corrects the earlier result instead of adding a second full push.
            const btScalar r = resolveSingleConstraintRowLowerLimit(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                                    m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
            residual += r * r;
        }
        for (int k = 0; k < m_groundFriction.size(); ++k) {
            btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_groundFriction[k]];
            const btScalar normal = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
            if (normal <= 0.0f) continue;
            // The normal impulse may just have changed, so the friction range is computed afresh:
            // a coefficient of 0.5 and a normal impulse of 8 allow -4 to 4.
            c.m_lowerLimit = -c.m_friction * normal;
            c.m_upperLimit = c.m_friction * normal;
            const btScalar r = resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                                 m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
            residual += r * r;
        }
    }
    return residual;
}

// Runs the normal rows before both kinds of friction, because friction limits are taken from the
// normal impulses of this same iteration.
btScalar ContactsFirstSolver::SolveContacts(int iteration, const btContactSolverInfo& info) {
    btScalar residual = 0.0f;
    auto bodyA = [this](const btSolverConstraint& c) -> btSolverBody& { return m_tmpSolverBodyPool[c.m_solverBodyIdA]; };
    auto bodyB = [this](const btSolverConstraint& c) -> btSolverBody& { return m_tmpSolverBodyPool[c.m_solverBodyIdB]; };
    if (iteration < info.m_numIterations) {
        // Contacts push only.
        for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i) {
            const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[i]];
            const btScalar r = resolveSingleConstraintRowLowerLimit(bodyA(c), bodyB(c), c);
            residual += r * r;
        }
        // Friction within the cone of the normal impulse found so far.
        for (int i = 0; i < m_tmpSolverContactFrictionConstraintPool.size(); ++i) {
            btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[i]];
            const btScalar normal = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
            if (normal <= 0.0f) continue;
            c.m_lowerLimit = -c.m_friction * normal;
            c.m_upperLimit = c.m_friction * normal;
            const btScalar r = resolveSingleConstraintRowGeneric(bodyA(c), bodyB(c), c);
            residual += r * r;
        }
        for (int i = 0; i < m_tmpSolverContactRollingFrictionConstraintPool.size(); ++i) {
            btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[i];
            const btScalar normal = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
            if (normal <= 0.0f) continue;
            // Rolling friction grows with the normal impulse but is capped at the coefficient
            // itself: with 0.1, a normal impulse of 0.5 allows 0.05, while 20 allows 0.1 and not
            // 2.
            const btScalar limit = btMin(c.m_friction * normal, c.m_friction);
            c.m_lowerLimit = -limit;
            c.m_upperLimit = limit;
            const btScalar r = resolveSingleConstraintRowGeneric(bodyA(c), bodyB(c), c);
            residual += r * r;
        }
    }
    return residual;
}

}  // namespace eng
