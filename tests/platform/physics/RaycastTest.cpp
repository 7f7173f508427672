// Ray casts: the nearest hit, passing through triggers, layer 2 and masked layers.

#include <cmath>

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

// Builds a small scene in a headless world, casts rays through `physics` and compares the
// `RaycastHit` it fills with positions worked out from the boxes. Every test gets its own fixture,
// so nothing carries over between them. Most run one step before casting; the add and remove test
// casts before any step to pin down when changes show.
class RaycastTest : public PhysicsFixture {};

TEST_F(RaycastTest, NearestSolidHitSkippingTriggersAndLayerTwo) {
    Ground();
    // Along the ray down from y = 10: a trigger sphere, a box on layer 2, then a body on a static box.
    eng::GameObject* trigger = Ball("trigger", {0.0f, 8.0f, 0.0f}, 0.5f, 0.0f);
    trigger->GetComponent<eng::Collider>()->isTrigger = true;
    // Spans y 5.5 to 6.5, above the crate, so it would be the first solid hit if its layer were
    // not skipped. Mass 0 means no Rigidbody, so it does not fall during the step.
    eng::GameObject* ghost = Box("ghost", {0.0f, 6.0f, 0.0f}, Vec3(1.0f), 0.0f);
    ghost->SetLayer(eng::PhysicsSystem::kIgnoreRaycastLayer);
    eng::GameObject* crate = Box("crate", {0.0f, 2.5f, 0.0f});
    Box("plinth", {0.0f, 1.0f, 0.0f}, Vec3(2.0f), 0.0f);
    Steps(1);
    eng::RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.gameObject, crate);
    EXPECT_EQ(hit.rigidbody, Body(crate));
    EXPECT_EQ(hit.collider, crate->GetComponent<eng::Collider>());
    // Read after the step because the crate is simulated and may shift slightly; it is near 3.0,
    // giving a distance near 7.
    const float top = crate->transform().position().y + 0.5f;
    EXPECT_NEAR(hit.point.y, top, 1e-3f);
    EXPECT_NEAR(hit.distance, 10.0f - top, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // A mask without the crate's layer finds the static plinth under it, which has no body.
    crate->SetLayer(5);
    // The mask still has the ghost's bit set, yet the ghost must be passed over. No step runs
    // after `SetLayer`, so the new layer has to count at once.
    ASSERT_TRUE(physics->Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, hit, ~(1u << 5)));
    EXPECT_EQ(hit.gameObject->name, "plinth");
    EXPECT_EQ(hit.rigidbody, nullptr);
    // Too short to reach anything solid.
    EXPECT_FALSE(physics->Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f, hit));
}

TEST_F(RaycastTest, ChildCollidersOfABodyAreHitByTheirOwnLayer) {
    eng::GameObject* body = scene().CreateObject("body");
    // Without gravity the body stays at the origin, so the parts keep their x positions.
    body->AddComponent<eng::Rigidbody>()->useGravity = false;
    auto part = [&](const char* name, float x, int layer) {
        eng::GameObject* p = scene().CreateObject(name, &body->transform());
        p->transform().SetLocalPosition({x, 0.0f, 0.0f});
        p->AddComponent<eng::BoxCollider>();
        p->SetLayer(layer);
        return p;
    };
    eng::GameObject* near = part("near", 0.0f, eng::PhysicsSystem::kIgnoreRaycastLayer);
    eng::GameObject* far = part("far", 3.0f, 0);
    (void)near;
    Steps(1);
    eng::RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({-5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 20.0f, hit));
    // The hit names the child that owns the collider, while `rigidbody` is the parent's.
    EXPECT_EQ(hit.gameObject, far);
    EXPECT_EQ(hit.rigidbody, Body(body));
    // Centre 3.0 less half the unit box.
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
}

TEST_F(RaycastTest, SeesWhatWasAddedAndRemovedThisFrame) {
    eng::RaycastHit hit;
    eng::GameObject* box = Box("box", {0.0f, 0.0f, 5.0f}, Vec3(1.0f), 0.0f);
    EXPECT_TRUE(physics->Raycast(Vec3(0.0f), {0.0f, 0.0f, 1.0f}, 10.0f, hit)) << "added before any step";
    scene().Destroy(box);
    EXPECT_TRUE(physics->Raycast(Vec3(0.0f), {0.0f, 0.0f, 1.0f}, 10.0f, hit)) << "still there until the frame ends";
    // Finishing a frame carries out the pending destroy.
    Steps(1);
    EXPECT_FALSE(physics->Raycast(Vec3(0.0f), {0.0f, 0.0f, 1.0f}, 10.0f, hit));
}

// Each refused cast has one bad argument; with a valid one it would reach the ground 5 below.
TEST_F(RaycastTest, BadRaysAreRefused) {
    Ground();
    Steps(1);
    eng::RaycastHit hit;
    const float nan = std::nanf("");
    EXPECT_FALSE(physics->Raycast({0.0f, 5.0f, 0.0f}, Vec3(0.0f), 10.0f, hit));
    EXPECT_FALSE(physics->Raycast({nan, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit));
    EXPECT_FALSE(physics->Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, nan, hit));
    EXPECT_FALSE(physics->Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, -1.0f, hit));
    EXPECT_TRUE(physics->Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, kInf, hit)) << "unnormalised, endless";
    // Distance is in world units, not multiples of the direction's length, which would give 5 / 3.
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
}

}  // namespace
}  // namespace physics_test
