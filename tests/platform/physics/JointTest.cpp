// Fixed joints: break thresholds by force and by torque (measured at the weld), the break message, the
// collision switch, and what removal of a joint or of its connected body does.

#include <cmath>
#include <string>

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

// Applies a constant force and torque (world axes) on its body every fixed step.
class Pusher : public eng::Component {
public:
    Vec3 force{0.0f};
    Vec3 torque{0.0f};
    void FixedUpdate() override {
        auto* rb = gameObject().GetComponent<eng::Rigidbody>();
        rb->AddForce(force);
        rb->AddTorque(torque);
    }
};

class JointTest : public PhysicsFixture {};

struct BreakCase {
    const char* name;
    bool toWorld;     // welded to the world, loaded by an applied force/torque; else hanging from a kinematic anchor
    bool byTorque;    // the torque limit is the one tested (the other limit is infinite)
    float loadRatio;  // load as a fraction of the limit
};

class JointBreakTest : public JointTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreakTest, HoldsBelowItsLimitAndBreaksAboveWithTheMeasuredLoad) {
    const BreakCase& c = GetParam();
    const float limit = 100.0f;
    const float g = 9.81f;
    eng::GameObject* block;
    float load;
    if (c.toWorld) {
        // Welded to the world in zero gravity, pushed by a constant force or torque.
        physics->SetGravity(Vec3(0.0f));
        block = Box("block", {0.0f, 4.0f, 0.0f});
        auto* push = block->AddComponent<Pusher>();
        load = c.loadRatio * limit;
        (c.byTorque ? push->torque : push->force) = Vec3(0.0f, 0.0f, load);
        Weld(block, nullptr, c.byTorque ? kInf : limit, c.byTorque ? limit : kInf);
    } else {
        // Hanging from a kinematic anchor: below it (pure force m g), or beside it (the weld halfway
        // between the two centres carries the moment m g × 0.5 m).
        eng::GameObject* anchor = Box("anchor", {0.0f, 5.0f, 0.0f});
        Body(anchor)->isKinematic = true;
        const float arm = 0.5f;
        const float mass = c.byTorque ? c.loadRatio * limit / (g * arm) : c.loadRatio * limit / g;
        block = Box("block", c.byTorque ? Vec3(1.0f, 5.0f, 0.0f) : Vec3(0.0f, 4.0f, 0.0f), Vec3(1.0f), mass);
        load = c.byTorque ? mass * g * arm : mass * g;
        Weld(block, anchor, c.byTorque ? kInf : limit, c.byTorque ? limit : kInf);
    }
    PhysicsProbe* probe = Probe(block);
    eng::Ref<eng::FixedJoint> joint = block->GetComponent<eng::FixedJoint>();
    const Vec3 start = block->transform().position();
    RunFor(1.0);
    if (c.loadRatio < 1.0f) {
        EXPECT_TRUE(probe->breaks.empty());
        ASSERT_TRUE(joint);
        const Vec3 measured = c.byTorque ? joint->currentTorque() : joint->currentForce();
        EXPECT_NEAR(glm::length(measured), load, 0.03f * load);
        EXPECT_LT(glm::length(block->transform().position() - start), 0.02f);
    } else {
        ASSERT_EQ(probe->breaks.size(), 1u);
        EXPECT_NEAR(probe->breaks[0], load, 0.03f * load) << "the message carries the load that broke it";
        EXPECT_FALSE(joint) << "a broken joint is removed";
        const bool moved = glm::length(block->transform().position() - start) > 0.1f ||
                           glm::length(Body(block)->angularVelocity()) > 1.0f;
        EXPECT_TRUE(moved) << "and the block moves off";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, JointBreakTest,
    ::testing::Values(BreakCase{"HangingForceBelow", false, false, 0.95f}, BreakCase{"HangingForceAbove", false, false, 1.05f},
                      BreakCase{"CantileverTorqueBelow", false, true, 0.95f},
                      BreakCase{"CantileverTorqueAbove", false, true, 1.05f},
                      BreakCase{"WorldForceBelow", true, false, 0.95f}, BreakCase{"WorldForceAbove", true, false, 1.05f},
                      BreakCase{"WorldTorqueBelow", true, true, 0.95f}, BreakCase{"WorldTorqueAbove", true, true, 1.05f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointTest, GroundCarriesTheWeightOfAColumnWeldedToIt) {
    // A column of nine welded blocks standing on the ground, its foot also welded to the world: the
    // ground holds the 88 N, so a weld far weaker than that keeps standing.
    for (float speed : {0.3f, 1.0f}) {
        SCOPED_TRACE(speed);
        SetGameSpeed(speed);
        Ground();
        std::vector<eng::GameObject*> column;
        for (int i = 0; i < 9; ++i) column.push_back(Box("block", {0.0f, 0.5f + i, 0.0f}));
        for (int i = 0; i + 1 < 9; ++i) Weld(column[i], column[i + 1]);
        eng::Ref<eng::FixedJoint> foot = Weld(column[0], nullptr, 30.0f, 30.0f);
        PhysicsProbe* probe = Probe(column[0]);
        RunFor(20.0);
        EXPECT_TRUE(foot) << "the foot weld holds";
        EXPECT_TRUE(probe->breaks.empty());
        EXPECT_NEAR(column[0]->transform().position().y, 0.5f, 0.002f) << "and nothing sinks into the ground";
        for (eng::GameObject* b : column) scene().DestroyImmediate(b);
        scene().DestroyImmediate(scene().Find("Ground"));
        Steps(1);
    }
}

TEST_F(JointTest, WeldedNeighboursCollideOnlyWhenTheJointAllows) {
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable);
        // Two boxes side by side, touching, welded; the probe watches the left one.
        eng::GameObject* a = Box("a", {-0.5f, 0.5f, 0.0f});
        eng::GameObject* b = Box("b", {0.5f, 0.5f, 0.0f});
        Body(a)->useGravity = Body(b)->useGravity = false;
        Weld(a, b)->enableCollision = enable;
        PhysicsProbe* probe = Probe(a);
        Steps(10);
        int withB = 0;
        for (const auto& c : probe->contacts) withB += c.other.Get() == b ? 1 : 0;
        EXPECT_EQ(withB, enable ? 1 : 0);
        scene().DestroyImmediate(a);
        scene().DestroyImmediate(b);
        Steps(1);
    }
}

TEST_F(JointTest, RemovingAJointWakesItsSleepingIsland) {
    eng::GameObject* block = Box("block", {0.0f, 3.0f, 0.0f});
    eng::FixedJoint* joint = Weld(block, nullptr);
    RunFor(3.0);
    ASSERT_TRUE(Body(block)->IsSleeping());
    scene().Destroy(joint);
    RunFor(0.3);
    EXPECT_LT(block->transform().position().y, 2.8f) << "the block falls instead of floating";
}

TEST_F(JointTest, RemovingTheConnectedBodyRemovesTheJointSilently) {
    eng::GameObject* anchor = Box("anchor", {0.0f, 5.0f, 0.0f});
    Weld(anchor, nullptr);
    eng::GameObject* block = Box("block", {0.0f, 4.0f, 0.0f});
    Weld(block, anchor, 1000.0f, 1000.0f);
    PhysicsProbe* probe = Probe(block);
    RunFor(3.0);  // long enough for the pair to fall asleep
    ASSERT_EQ(physics->jointCount(), 2);
    scene().Destroy(anchor);
    RunFor(0.5);
    EXPECT_EQ(block->GetComponent<eng::FixedJoint>(), nullptr);
    EXPECT_TRUE(probe->breaks.empty());
    EXPECT_EQ(physics->jointCount(), 0);
    EXPECT_LT(block->transform().position().y, 3.5f) << "the block is free and falls";
}

TEST_F(JointTest, JointWaitsForABodyOnItsObject) {
    eng::GameObject* block = Box("block", {0.0f, 3.0f, 0.0f}, Vec3(1.0f), 0.0f);
    Weld(block, nullptr);
    Steps(3);
    EXPECT_EQ(physics->jointCount(), 0);
    block->AddComponent<eng::Rigidbody>();
    RunFor(1.0);
    EXPECT_EQ(physics->jointCount(), 1);
    EXPECT_NEAR(block->transform().position().y, 3.0f, 0.01f) << "held where it was welded";
}

TEST_F(JointTest, JointAddedInsideAContactMessageHoldsFromTheNextStep) {
    Ground();
    eng::GameObject* ball = Ball("ball", {0.0f, 1.0f, 0.0f});
    PhysicsProbe* probe = Probe(ball);
    probe->onEnter = [this](PhysicsProbe& self, const eng::Collision&) {
        if (!self.gameObject().GetComponent<eng::FixedJoint>()) Weld(&self.gameObject(), nullptr);
    };
    RunFor(1.0);
    ASSERT_EQ(physics->jointCount(), 1);
    const Vec3 at = ball->transform().position();
    Body(ball)->AddForce({5.0f, 0.0f, 0.0f}, eng::ForceMode::VelocityChange);
    RunFor(0.5);
    EXPECT_LT(glm::length(ball->transform().position() - at), 0.02f);
}

}  // namespace
}  // namespace physics_test
