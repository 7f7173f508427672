// Placement: local and world values, re-parenting, turning about local axes.
#include <gtest/gtest.h>

#include "platform/core/World.h"

namespace {

void ExpectNear(eng::Vec3 a, eng::Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct Fixture : ::testing::Test {
    eng::World world;
    eng::GameObject* parent = world.scene().CreateObject("parent");
    eng::GameObject* child = world.scene().CreateObject("child");
    void SetUp() override {
        parent->transform().SetLocalPosition({10, 0, 0});
        parent->transform().SetLocalEulerAngles({0, 90, 0});
        parent->transform().SetLocalScale({2, 2, 2});
        child->transform().SetLocalPosition({1, 1, 1});
    }
};

TEST_F(Fixture, ReparentingKeepsOrResetsWorldPlacement) {
    child->transform().SetParent(&parent->transform(), true);
    ExpectNear(child->transform().position(), {1, 1, 1});
    ExpectNear(child->transform().lossyScale(), {1, 1, 1});
    // Turned 90 degrees about y, scaled 2: world (1,1,1) is local ((1-10)/2 ... ) in the parent.
    ExpectNear(child->transform().localPosition(), {-0.5f, 0.5f, -4.5f});

    auto* other = world.scene().CreateObject("other");
    other->transform().SetLocalPosition({1, 1, 1});
    other->transform().SetParent(&parent->transform(), false);
    ExpectNear(other->transform().localPosition(), {1, 1, 1});
    // Local (1,1,1) scaled by 2 and turned: x' = z*2, z' = -x*2, then moved by 10 in x.
    ExpectNear(other->transform().position(), {12, 2, -2});
    other->transform().SetParent(nullptr, true);
    ExpectNear(other->transform().position(), {12, 2, -2});
    EXPECT_EQ(parent->transform().childCount(), 1);
}

TEST_F(Fixture, TurningAboutLocalAndWorldAxes) {
    eng::Transform& t = child->transform();
    t.Rotate({0, 90, 0});  // yaw right: forward goes to +x
    ExpectNear(t.forward(), {1, 0, 0});
    t.Rotate({90, 0, 0});  // pitch about the local right axis (now -z): forward goes down
    ExpectNear(t.forward(), {0, -1, 0});
    t.SetRotation(eng::QuatIdentity());
    t.Rotate({0, 0, 1}, 90, eng::Space::World);
    ExpectNear(t.right(), {0, 1, 0});
}

TEST_F(Fixture, EulerAnglesRoundTripInZeroTo360) {
    const eng::Vec3 cases[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 0}, {45, 135, 300}};
    for (eng::Vec3 e : cases) {
        child->transform().SetEulerAngles(e);
        ExpectNear(child->transform().eulerAngles(), e, 1e-2f);
    }
    child->transform().SetEulerAngles({-10, 0, 0});
    ExpectNear(child->transform().eulerAngles(), {350, 0, 0}, 1e-2f);
}

TEST_F(Fixture, InactiveParentMakesReparentedChildInactive) {
    parent->SetActive(false);
    child->transform().SetParent(&parent->transform());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
}

}  // namespace
