// Trigger colliders report every collider they overlap, static ones included, once per collider.

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

class TriggerTest : public PhysicsFixture {
protected:
    // A trigger sphere without a body (as an explosion field is) at `at`.
    eng::GameObject* Field(Vec3 at, float radius) {
        eng::GameObject* f = scene().CreateObject("field");
        f->transform().SetPosition(at);
        auto* s = f->AddComponent<eng::SphereCollider>();
        s->isTrigger = true;
        s->radius = radius;
        return f;
    }
};

TEST_F(TriggerTest, GrowingSphereEntersAndLeavesStaticAndSleepingColliders) {
    Ground();
    eng::GameObject* wall = Box("static block", {3.0f, 0.5f, 0.0f}, Vec3(1.0f), 0.0f);
    eng::GameObject* crate = Box("crate", {-3.0f, 0.5f, 0.0f});
    RunFor(3.0);
    ASSERT_TRUE(Body(crate)->IsSleeping());
    eng::GameObject* field = Field({0.0f, 0.5f, 0.0f}, 1.0f);
    PhysicsProbe* probe = Probe(field);
    PhysicsProbe* wallProbe = Probe(wall);
    Steps(3);
    // Only the ground is inside at radius 1.
    ASSERT_EQ(probe->Enters(), 1);
    EXPECT_EQ(probe->triggers[0].other, scene().Find("Ground")->GetComponent<eng::Collider>());
    field->GetComponent<eng::SphereCollider>()->radius = 3.0f;
    Steps(3);
    EXPECT_EQ(probe->Enters(), 3) << "the static block and the sleeping crate enter too";
    EXPECT_TRUE(Body(crate)->IsSleeping()) << "a trigger does not wake what it sees";
    EXPECT_EQ(wallProbe->Enters(), 1) << "the other side hears of the trigger as well";
    field->GetComponent<eng::SphereCollider>()->radius = 1.0f;
    Steps(3);
    EXPECT_EQ(probe->Exits(), 2);
    EXPECT_EQ(wallProbe->Exits(), 1);
    EXPECT_EQ(physics->triggerOverlapCount(), 1);
}

TEST_F(TriggerTest, MovingBodyPassesThroughAndReportsEnterThenExit) {
    physics->SetGravity(Vec3(0.0f));
    eng::GameObject* field = Field({0.0f, 2.0f, 0.0f}, 1.0f);
    PhysicsProbe* probe = Probe(field);
    eng::GameObject* ball = Ball("ball", {-3.0f, 2.0f, 0.0f}, 0.25f);
    Body(ball)->SetVelocity({4.0f, 0.0f, 0.0f});
    PhysicsProbe* ballProbe = Probe(ball);
    RunFor(1.5);
    ASSERT_EQ(probe->Enters(), 1);
    ASSERT_EQ(probe->Exits(), 1);
    // Enters when its surface reaches the sphere (1.75 m to go), leaves after 2 × 1.25 m more.
    EXPECT_NEAR(probe->triggers[0].time, 1.75 / 4.0, 0.03);
    EXPECT_NEAR(probe->triggers[1].time, 4.25 / 4.0, 0.03);
    EXPECT_GT(Body(ball)->velocity().x, 3.9f) << "a trigger does not push";
    EXPECT_TRUE(ballProbe->contacts.empty()) << "and gives no collision messages";
}

TEST_F(TriggerTest, ObjectWithTwoCollidersIsReportedTwice) {
    eng::GameObject* field = Field({0.0f, 0.0f, 0.0f}, 2.0f);
    PhysicsProbe* probe = Probe(field);
    // A body with a box on its own object and a sphere on a child: one compound, two colliders.
    eng::GameObject* body = Box("body", {0.0f, 0.0f, 0.5f});
    Body(body)->useGravity = false;
    eng::GameObject* child = scene().CreateObject("child", &body->transform());
    child->transform().SetLocalPosition({0.0f, 0.0f, -1.0f});
    child->AddComponent<eng::SphereCollider>()->radius = 0.3f;
    Steps(2);
    ASSERT_EQ(probe->Enters(), 2);
    EXPECT_NE(probe->triggers[0].other, probe->triggers[1].other);
    // Both colliders leave when the body is moved away.
    body->transform().SetPosition({0.0f, 0.0f, 10.0f});
    Steps(2);
    EXPECT_EQ(probe->Exits(), 2);
}

TEST_F(TriggerTest, TriggerOnABodyStaysPutWhenTheBodysCentreMoves) {
    physics->SetGravity(Vec3(0.0f));
    eng::GameObject* body = Box("body", Vec3(0.0f));
    eng::GameObject* sensor = scene().CreateObject("sensor", &body->transform());
    sensor->transform().SetLocalPosition({0.0f, 0.0f, 5.0f});
    auto* sphere = sensor->AddComponent<eng::SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
    Box("target", {0.0f, 0.0f, 5.0f}, Vec3(0.2f), 0.0f);
    PhysicsProbe* probe = Probe(sensor);
    Steps(2);
    ASSERT_EQ(probe->Enters(), 1);
    // A second box far out on the body moves its centre of mass; the sensor must not move with it.
    eng::GameObject* arm = scene().CreateObject("arm", &body->transform());
    arm->transform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    arm->AddComponent<eng::BoxCollider>();
    Steps(3);
    EXPECT_EQ(probe->Exits(), 0);
    EXPECT_NEAR(Body(body)->worldCenterOfMass().x, 5.0f, 1e-3f);
}

TEST_F(TriggerTest, TriggerOnABodyFollowsItAndIgnoresItsOwnColliders) {
    Ground();
    eng::GameObject* crate = Box("crate", {0.0f, 3.0f, 0.0f});
    auto* sensor = crate->AddComponent<eng::SphereCollider>();
    sensor->isTrigger = true;
    sensor->radius = 1.0f;
    PhysicsProbe* probe = Probe(crate);
    RunFor(0.2);
    EXPECT_EQ(probe->Enters(), 0) << "its own box is not reported";
    RunFor(1.5);
    ASSERT_EQ(probe->Enters(), 1) << "the ground, once the falling crate brings the sensor down";
    EXPECT_EQ(probe->triggers[0].other, scene().Find("Ground")->GetComponent<eng::Collider>());
}

}  // namespace
}  // namespace physics_test
