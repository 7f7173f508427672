// Body settings and operations: force modes, the explosion force, gravity and kinematic switches,
// drag, teleports, scale, sleep, and the guards against non-finite input.

#include <cmath>
#include <string>

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::ForceMode;
using eng::Vec3;

// Checks what a rigid body does with forces, settings and transform edits by building small
// scenes, stepping the simulation and comparing positions and velocities with hand-worked
// formulas. Most tests share the fixture's scene, its physics system and its fixed step; the
// world-edge test builds its own world because it needs its own settings. The usual order is to
// create an object, set its body's fields, step, act on it and then read the results. Several
// expected values scale with the step length, so changing the step shifts them. Tolerances are
// mostly sized to the integrator's error or to one step of travel.
class RigidbodyTest : public PhysicsFixture {
protected:
    // A floating body (gravity off) created and settled into the simulation.
    eng::GameObject* Floating(const char* name, Vec3 at, float mass = 1.0f) {
        // Calls no step itself, so callers run the first one. Gravity goes off before that step,
        // which leaves the body no fall speed to upset later exact comparisons.
        eng::GameObject* go = Box(name, at, Vec3(1.0f), mass);
        Body(go)->useGravity = false;
        return go;
    }
};

// One row of the force mode table. The name becomes the suffix of the generated test, so it must
// be unique and made of characters GoogleTest accepts.
struct ModeCase {
    const char* name;
    ForceMode mode;
    float mass;
    float expectedDv;  // velocity change from an amount of 10 after one step of 0.0103 s
};

class ForceModeTest : public RigidbodyTest, public ::testing::WithParamInterface<ModeCase> {};

// Pushes a weightless body once along x, then reads its speed after one step and again after a
// second step with no new push.
TEST_P(ForceModeTest, AmountBecomesTheExpectedVelocityChange) {
    const ModeCase& c = GetParam();
    eng::GameObject* go = Floating("body", Vec3(0.0f), c.mass);
    Steps(1);
    Body(go)->AddForce({10.0f, 0.0f, 0.0f}, c.mode);
    Steps(1);
    // The tolerance is absolute up to 1 m/s and relative above it: 0.001 for the small Force
    // results, 0.0025 for 2.5 and 0.01 for 10.
    EXPECT_NEAR(Body(go)->velocity().x, c.expectedDv, 1e-3f * std::max(1.0f, c.expectedDv));
    // A force that lingered would be added again here, taking the light body from about 0.103 to
    // 0.207 m/s.
    Steps(1);
    EXPECT_NEAR(Body(go)->velocity().x, c.expectedDv, 1e-3f * std::max(1.0f, c.expectedDv))
        << "forces last one step only";
}

// The product is 0.010332 s. It must match the fixture's step, since the Force and Acceleration
// rows are computed from it.
const float kDt = 0.3f * 0.03444f;
// An amount of 10 gives 10 * dt / mass for Force (0.103 at mass 1, 0.026 at mass 4), 10 * dt for
// Acceleration, 10 / 4 = 2.5 for Impulse and 10 for VelocityChange. Using mass 4 in the other
// modes shows which of them divide by mass and which by nothing.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ModeCase{"ForceOnLight", ForceMode::Force, 1.0f, 10.0f * kDt},
                                           ModeCase{"ForceOnHeavy", ForceMode::Force, 4.0f, 10.0f * kDt / 4.0f},
                                           ModeCase{"Acceleration", ForceMode::Acceleration, 4.0f, 10.0f * kDt},
                                           ModeCase{"Impulse", ForceMode::Impulse, 4.0f, 2.5f},
                                           ModeCase{"VelocityChange", ForceMode::VelocityChange, 4.0f, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidbodyTest, ExplosionInVelocityChangeModeIgnoresMassAndFallsOffLinearly) {
    const float strength = 8.0f, radius = 4.0f;
    struct Target {
        float distance, mass;
    };
    // The expected speeds are 6, 6, 4, 2 and 0. The first two differ in mass alone, and the last
    // body lies outside the radius of 4.
    const Target targets[] = {{1.0f, 1.0f}, {1.0f, 50.0f}, {2.0f, 1.0f}, {3.0f, 7.0f}, {4.5f, 1.0f}};
    std::vector<eng::GameObject*> bodies;
    for (int i = 0; i < 5; ++i)
        bodies.push_back(Floating("t", {targets[i].distance, 0.0f, 10.0f * i}, targets[i].mass));
    // The bodies stand 10 m apart along z, so a blast of radius 4 centred in one row does not
    // reach the next.
    Steps(1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        eng::Rigidbody* rb = Body(bodies[i]);
        // The velocity is read right after this call with no step between, so the change has to
        // show at once.
        rb->AddExplosionForce(strength, {0.0f, 0.0f, 10.0f * i}, radius, 0.0f, ForceMode::VelocityChange);
        const float expected = targets[i].distance > radius ? 0.0f : strength * (1.0f - targets[i].distance / radius);
        EXPECT_NEAR(rb->velocity().x, expected, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
    }
    // The upward modifier lowers the centre: the push tilts upward by atan(1 / 2) here.
    eng::Rigidbody* rb = Body(bodies[2]);
    // Clears the 4 m/s left by the first blast, which would otherwise add to the second.
    rb->SetVelocity(Vec3(0.0f));
    // A modifier of 1 puts the centre at y = -1, so the direction to the body is (2, 1) and v.y /
    // v.x is 0.5. The strength still uses the real distance of 2, giving 8 * (1 - 2 / 4) = 4; the
    // distance to the lowered centre, 2.24, would give about 3.5.
    rb->AddExplosionForce(strength, {0.0f, 0.0f, 20.0f}, radius, 1.0f, ForceMode::VelocityChange);
    const Vec3 v = rb->velocity();
    EXPECT_NEAR(v.y / v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(glm::length(v), strength * 0.5f, 1e-4f) << "fall-off uses the true distance";
}

TEST_F(RigidbodyTest, GravitySwitchAndFreeFall) {
    eng::GameObject* falling = Box("falling", {0.0f, 100.0f, 0.0f});
    eng::GameObject* floating = Box("floating", {5.0f, 100.0f, 0.0f});
    Body(floating)->useGravity = false;
    const int n = 97;
    Steps(n);
    // Half g t², give or take the integrator's g t dt.
    const float t = n * step();
    // Stepwise integration misses the exact curve by about half of g t dt, so this tolerance
    // leaves a factor of two.
    EXPECT_NEAR(100.0f - falling->transform().position().y, 0.5f * 9.81f * t * t, 9.81f * t * step());
    EXPECT_FLOAT_EQ(floating->transform().position().y, 100.0f);
    Body(floating)->useGravity = true;
    // Half a second of free fall covers about 1.23 m, enough to pass below 99.
    RunFor(0.5);
    EXPECT_LT(floating->transform().position().y, 99.0f);
    physics->SetGravity({0.0f, 9.81f, 0.0f});
    // The body is already falling fast, so the test compares the change in velocity, about +4.9
    // m/s, and not the velocity itself.
    const float v = Body(falling)->velocity().y;
    RunFor(0.5);
    EXPECT_NEAR(Body(falling)->velocity().y - v, 0.5f * 9.81f, 0.05f) << "world gravity applies to all bodies";
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndPushes) {
    Ground();
    eng::GameObject* pusher = Box("pusher", {-2.0f, 0.5f, 0.0f});
    Body(pusher)->isKinematic = true;
    eng::GameObject* crate = Box("crate", {0.0f, 0.5f, 0.0f});
    RunFor(0.5);
    EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-5f) << "kinematic bodies do not fall";
    // Sixty moves of 3 cm carry the pusher from x = -2 to -0.2. Its front face ends near 0.3,
    // which puts the centre of a 1 m crate near 0.8, well past the 0.5 asked for below.
    for (int i = 0; i < 60; ++i) {
        pusher->transform().Translate({0.03f, 0.0f, 0.0f}, eng::Space::World);
        Steps(1);
    }
    EXPECT_GT(crate->transform().position().x, 0.5f) << "pushed along";
    Body(pusher)->isKinematic = false;
    // Set down away from the crate, the box has 2.5 m to fall, which takes about 0.71 s of the
    // second allowed.
    pusher->transform().SetPosition({-5.0f, 3.0f, 0.0f});
    RunFor(1.0);
    EXPECT_NEAR(pusher->transform().position().y, 0.5f, 0.05f) << "dynamic again, it falls to the ground";
}

TEST_F(RigidbodyTest, DragSlowsAsVelocityTimesOneMinusDragDt) {
    eng::GameObject* go = Floating("go", Vec3(0.0f));
    Body(go)->drag = 2.0f;
    Body(go)->angularDrag = 0.0f;
    Body(go)->SetVelocity({10.0f, 0.0f, 0.0f});
    const int n = 50;
    Steps(n);
    // Each step multiplies the velocity by 1 - drag * dt. At a step of about 0.0103 s this leaves
    // 3.52 m/s after 50 steps, while a true exponential would leave 3.56, which the tolerance of
    // 0.02 tells apart.
    EXPECT_NEAR(Body(go)->velocity().x, 10.0f * std::pow(1.0f - 2.0f * step(), n), 0.02f);
}

TEST_F(RigidbodyTest, MovedTransformTeleportsTheBodyKeepingItsVelocity) {
    eng::GameObject* go = Floating("go", Vec3(0.0f));
    Body(go)->SetVelocity({1.0f, 0.0f, 0.0f});
    Steps(2);
    go->transform().SetPosition({50.0f, 7.0f, 0.0f});
    Steps(1);
    // The step first takes over the new position and then moves the body on by 1 m/s times one
    // step. The 50 m jump must not be turned into speed.
    EXPECT_NEAR(go->transform().position().x, 50.0f + step(), 1e-3f);
    EXPECT_FLOAT_EQ(go->transform().position().y, 7.0f);
    EXPECT_NEAR(Body(go)->velocity().x, 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, ShapesFollowWorldScaleDownToAPositiveMinimum) {
    Ground();
    eng::GameObject* parent = scene().CreateObject("parent");
    parent->transform().SetLocalScale(Vec3(2.0f));
    eng::GameObject* go = Box("box", {0.0f, 3.0f, 0.0f});
    go->transform().SetParent(&parent->transform(), true);
    // World scale is the product of both levels, 2 * 0.5 = 1, so the box rests with its centre at
    // 0.5. With the parent at 1 the edge becomes 0.5 and the centre rests at 0.25.
    go->transform().SetLocalScale(Vec3(0.5f));  // world scale 1
    RunFor(1.5);
    EXPECT_NEAR(go->transform().position().y, 0.5f, 0.02f);
    parent->transform().SetLocalScale(Vec3(1.0f));  // world scale 0.5: settles lower
    RunFor(1.5);
    EXPECT_NEAR(go->transform().position().y, 0.25f, 0.02f);
    go->transform().SetLocalScale(Vec3(0.0f, -1.0f, 0.0f));  // degenerate: clamped, stays finite
    RunFor(1.0);
    const Vec3 p = go->transform().position();
    EXPECT_TRUE(eng::IsFinite(p));
    // The box is now almost flat, so its centre lies close to ground level and may sink a little
    // below zero.
    EXPECT_GT(p.y, -0.05f) << "still resting on the ground";
    // Neither the ground nor the parent, which has no body, is counted.
    EXPECT_EQ(physics->bodyCount(), 1);
}

TEST_F(RigidbodyTest, SleepWakeUpAndTouchWake) {
    Ground();
    eng::GameObject* go = Box("go", {0.0f, 0.5f, 0.0f});
    RunFor(3.0);
    EXPECT_TRUE(Body(go)->IsSleeping());
    // Waking and sleeping take effect at once, so no steps are needed between these calls and
    // their checks.
    Body(go)->WakeUp();
    EXPECT_FALSE(Body(go)->IsSleeping());
    Body(go)->Sleep();
    EXPECT_TRUE(Body(go)->IsSleeping());
    Body(go)->SetVelocity({0.0f, 3.0f, 0.0f});
    EXPECT_FALSE(Body(go)->IsSleeping()) << "a velocity set on a sleeping body wakes it";
    // Five steps at 3 m/s lift the box by about 0.14 m even against gravity.
    Steps(5);
    EXPECT_GT(go->transform().position().y, 0.55f);
}

TEST_F(RigidbodyTest, NonFiniteInputIsRefusedAndSpeedsAreClamped) {
    const Vec3 at(3.0f, 4.0f, 5.0f);
    eng::GameObject* go = Floating("go", at);
    Steps(1);
    const float nan = std::nanf(""), inf = kInf;
    eng::Rigidbody* rb = Body(go);
    // One bad component is enough to refuse a whole call. With gravity off nothing else moves the
    // body, so position and velocity can be compared exactly afterwards.
    rb->AddForce({nan, 0.0f, 0.0f});
    rb->AddForce({inf, 0.0f, 0.0f}, ForceMode::Impulse);
    rb->SetVelocity({0.0f, inf, 0.0f});
    rb->SetAngularVelocity({nan, nan, nan});
    rb->AddTorque({0.0f, 0.0f, inf});
    rb->AddExplosionForce(inf, Vec3(1.0f), 5.0f, 0.0f, ForceMode::VelocityChange);
    go->transform().SetPosition({nan, 0.0f, 0.0f});
    Steps(3);
    EXPECT_EQ(go->transform().position(), at) << "the move is refused, the object stays with its body";
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));
    EXPECT_EQ(physics->bodyCount(), 1);
    // Huge but finite speeds are accepted and cut to the configured limits, unlike the refused
    // values above.
    rb->SetVelocity({1e6f, 0.0f, 0.0f});
    rb->SetAngularVelocity({0.0f, 1e6f, 0.0f});
    Steps(1);
    EXPECT_LE(glm::length(rb->velocity()), physics->settings().maxLinearSpeed + 1e-3f);
    EXPECT_LE(glm::length(rb->angularVelocity()), physics->settings().maxAngularSpeed + 1e-3f);
}

TEST_F(RigidbodyTest, BodyBelowTheKillPlaneLeavesTheSimulation) {
    // Two metres of free fall take about 0.64 s, so the body crosses the plane well before the
    // first check.
    eng::GameObject* go = Box("go", {0.0f, physics->settings().killPlaneY + 2.0f, 0.0f});
    // This one also falls, about 11 m to y = -1 by the first check, so the count of 1 relies on
    // the kill plane lying lower than that.
    Box("other", {5.0f, 10.0f, 0.0f});
    RunFor(1.5);
    EXPECT_EQ(physics->bodyCount(), 1);
    const float y = go->transform().position().y;
    RunFor(0.5);
    EXPECT_FLOAT_EQ(go->transform().position().y, y) << "no longer moved";
}

TEST(WorldEdgeTest, ABodyFlyingPastTheWorldsEdgeLeavesTheSimulation) {
    // The component types are registered before the world and its objects are made, since this
    // test does without the fixture.
    eng::RegisterPhysicsComponents();
    eng::World world;
    eng::PhysicsSettings settings;
    settings.worldHalfExtent = 50.0f;
    eng::PhysicsSystem& physics = world.AddSystem<eng::PhysicsSystem>(settings);
    physics.SetGravity(Vec3(0.0f));
    struct Case {
        const char* name;
        Vec3 start, velocity;
    };
    // Keeps copies of the cases, because the list looped over below is gone by the time the
    // results are checked.
    std::vector<std::pair<eng::GameObject*, Case>> flying;
    for (const Case c : {Case{"+x", {0.0f, 0.0f, -20.0f}, {100.0f, 0.0f, 0.0f}},
                         Case{"-z", {20.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -100.0f}}}) {
        eng::GameObject* go = world.scene().CreateObject(c.name);
        go->transform().SetPosition(c.start);
        go->AddComponent<eng::BoxCollider>();
        go->AddComponent<eng::Rigidbody>()->SetVelocity(c.velocity);
        flying.emplace_back(go, c);
    }
    eng::GameObject* slow = world.scene().CreateObject("slow");
    slow->transform().SetPosition({0.0f, 0.0f, 10.0f});
    slow->AddComponent<eng::BoxCollider>();
    slow->AddComponent<eng::Rigidbody>()->SetVelocity({1.0f, 0.0f, 0.0f});
    world.RunGameSeconds(1.0, 1.0f / 60.0f);  // 100 m at 100 m/s
    EXPECT_EQ(physics.bodyCount(), 1) << "only the slow body is left";
    for (auto& [go, c] : flying) {
        SCOPED_TRACE(c.name);
        const Vec3 p = go->transform().position();
        // The larger of the two coordinates is the one along the flight, as the sideways start
        // offset of 20 stays below the edge at 50.
        const float out = std::max(std::abs(p.x), std::abs(p.z));
        // At 100 m/s one step of 1/60 s covers 1.67 m, so a body may be that far past the edge
        // when it is noticed.
        EXPECT_NEAR(out, 50.0f, 2.0f) << "taken out as it crossed the edge, not simulated on";
    }
    EXPECT_NEAR(slow->transform().position().x, 1.0f, 0.05f) << "one metre in the second";
}

TEST_F(RigidbodyTest, HullMassPropertiesComeFromTheHullItself) {
    // A regular octahedron of "radius" a has inertia m a² / 5 about every axis (a bounding-box
    // estimate would give 2 m a² / 3), and an offset hull has its centre of mass at its centroid.
    physics->SetGravity(Vec3(0.0f));
    const float a = 1.0f, mass = 3.0f;
    eng::GameObject* go = scene().CreateObject("octahedron");
    go->transform().SetPosition({10.0f, 0.0f, 0.0f});
    const Vec3 shift(0.0f, 2.0f, 0.0f);
    // Six points at distance a along the axes, all raised by 2, put the centroid 2 m above the
    // object's origin.
    go->AddComponent<eng::ConvexCollider>()->points = {Vec3(a, 0, 0) + shift, Vec3(-a, 0, 0) + shift,
                                                        Vec3(0, a, 0) + shift, Vec3(0, -a, 0) + shift,
                                                        Vec3(0, 0, a) + shift, Vec3(0, 0, -a) + shift};
    go->AddComponent<eng::Rigidbody>()->mass = mass;
    Steps(1);
    eng::Rigidbody* rb = Body(go);
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - Vec3(10.0f, 2.0f, 0.0f)), 0.0f, 1e-4f);
    rb->AddTorque({0.0f, 0.0f, 1.0f}, ForceMode::Impulse);
    // The inertia is 3 / 5 = 0.6, so an angular impulse of 1 gives 1.67 rad/s; the bounding-box
    // estimate of 2 would give 0.5.
    EXPECT_NEAR(rb->angularVelocity().z, 1.0f / (mass * a * a / 5.0f), 0.01f);
    // Ten steps turn the hull by about 0.17 rad. Spinning about the object's origin instead would
    // carry the centre of mass some 0.34 m away.
    Steps(10);
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - Vec3(10.0f, 2.0f, 0.0f)), 0.0f, 1e-3f)
        << "it spins about its centre of mass";
}

// The broadphase box of a turned hull holds the hull and hugs it: never wider than the box around its
// points plus the contact distance on each side, at any turn. (A box turned with the hull would be up
// to 1.7 times as wide on an axis, and a heap of debris would pair each piece with two dozen pieces
// it cannot touch.)
TEST_F(RigidbodyTest, BoundsOfATurnedHullHugIt) {
    physics->SetGravity(Vec3(0.0f));
    // A brick with one long edge cut off: turned one way or the other it reaches differently far.
    eng::GameObject* go = scene().CreateObject("piece");
    go->transform().SetPosition({2.0f, 3.0f, -1.0f});
    auto* hull = go->AddComponent<eng::ConvexCollider>();
    // Five outline points at each of two depths, with the corner (1, 0.3) replaced by (0.6, 0.3)
    // and (1, -0.1). At 45 degrees about z the piece reaches 0.64 one way and 0.92 the other along
    // one axis, so a box assumed symmetric would show up.
    hull->points = {{-1.0f, -0.3f, -0.2f}, {1.0f, -0.3f, -0.2f}, {-1.0f, 0.3f, -0.2f}, {0.6f, 0.3f, -0.2f},
                    {1.0f, -0.1f, -0.2f},  {-1.0f, -0.3f, 0.2f}, {1.0f, -0.3f, 0.2f},  {-1.0f, 0.3f, 0.2f},
                    {0.6f, 0.3f, 0.2f},    {1.0f, -0.1f, 0.2f}};
    go->AddComponent<eng::Rigidbody>();
    const float reach = 0.02f;     // contact distance
    const float rounding = 0.05f;  // the shape's corners are rounded by its margin (at most 0.04)
    for (const Vec3 euler :
         {Vec3(0.0f), Vec3(0.0f, 0.0f, 45.0f), Vec3(30.0f, 45.0f, 0.0f), Vec3(70.0f, 20.0f, 110.0f)}) {
        SCOPED_TRACE(testing::Message() << "turned " << euler.x << ", " << euler.y << ", " << euler.z);
        go->transform().SetEulerAngles(euler);
        // The body takes over the new rotation during a step, so the bounds are asked for after
        // it.
        Steps(1);
        Vec3 lo, hi;
        ASSERT_TRUE(physics->Bounds(*hull, lo, hi));
        // Starts inside out, so the first point sets both corners.
        Vec3 near(1e9f), far(-1e9f);
        for (const Vec3& p : hull->points) {
            near = glm::min(near, go->transform().TransformPoint(p));
            far = glm::max(far, go->transform().TransformPoint(p));
        }
        for (int k = 0; k < 3; ++k) {
            // Together the four checks keep each face in a narrow band: the low face from 0.021
            // outside the lowest point to 0.03 inside it, and the high face likewise. The inner
            // slack allows for the rounded corners.
            EXPECT_LE(lo[k], near[k] - reach + rounding) << "axis " << k;
            EXPECT_GE(hi[k], far[k] + reach - rounding) << "axis " << k;
            EXPECT_GE(lo[k], near[k] - reach - 1e-3f) << "axis " << k;
            EXPECT_LE(hi[k], far[k] + reach + 1e-3f) << "axis " << k;
        }
    }
    hull->isTrigger = true;
    // The switch to a trigger is picked up by a step, after which the query reports failure and
    // its outputs are not read.
    Steps(1);
    Vec3 lo, hi;
    EXPECT_FALSE(physics->Bounds(*hull, lo, hi)) << "triggers are not in the broadphase";
}

}  // namespace
}  // namespace physics_test
