#pragma once

// Bullet's sequential impulse solver with contacts solved before joints in every iteration.
// Physics-internal.

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace eng {

/// What a joint carried in its last solved step, row by row; a joint points at its own with
/// btTypedConstraint::setUserConstraintPtr to be warm-started.
struct JointWarmth {
    static constexpr int kRows = 6;
    btScalar impulse[kRows] = {};
};

/// Bullet solves joints first in each iteration. A block welded to the ground while resting on it is
/// held twice; with joints first the weld ends up fighting the warm-started ground contact and reports
/// several times the weight it carries, and ground welds break under structures standing still.
/// Solving the contacts first lets the ground carry the weight and leaves the weld the rest; the
/// contacts with the ground are solved once more after the joints so that nothing sinks into it.
/// Joints also start each step from a share of what they carried in the last one, as contacts do in
/// Bullet: a structure's welds converge over steps instead of within one, so spans and walls sag about
/// half as much at the same number of iterations. (The share carries the last step's position
/// correction too; measured with stop ERP 0.8, shares of 0.7 and more make structures oscillate.)
class ContactsFirstSolver : public btSequentialImpulseConstraintSolver {
public:
    explicit ContactsFirstSolver(btScalar jointWarmStart) : m_jointWarmStart(jointWarmStart) {}

protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debug) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debug) override;

private:
    btScalar SolveContacts(int iteration, const btContactSolverInfo& info);
    btAlignedObjectArray<int> m_groundContacts;  ///< contacts with a static or kinematic side, this group
    btAlignedObjectArray<int> m_groundFriction;  ///< and their friction rows
    btScalar m_jointWarmStart;
};

}  // namespace eng
