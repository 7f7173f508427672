#pragma once

// Bullet's sequential impulse solver with contacts solved before joints in every iteration.
// Physics-internal.

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace eng {

/// Bullet solves joints first in each iteration. A block welded to the ground while resting on it is
/// held twice; with joints first the weld ends up fighting the warm-started ground contact and reports
/// several times the weight it carries, and ground welds break under structures standing still.
/// Solving the contacts first lets the ground carry the weight and leaves the weld the rest; the
/// contacts with the ground are solved once more after the joints so that nothing sinks into it.
class ContactsFirstSolver : public btSequentialImpulseConstraintSolver {
protected:
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debug) override;

private:
    btScalar SolveContacts(int iteration, const btContactSolverInfo& info);
    btAlignedObjectArray<int> m_groundContacts;  ///< contacts with a static or kinematic side, this group
    btAlignedObjectArray<int> m_groundFriction;  ///< and their friction rows
};

}  // namespace eng
