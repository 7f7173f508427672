// The Bullet world follows the scene: bodies, colliders and joints added, removed, disabled,
// re-parented and copied from templates at run time; messages stop for removed things.

#include "platform/core/Reflect.h"
#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

// Only names the suite: setup and helpers such as Ground, Box, Body and Steps come from
// PhysicsFixture. Tests change the scene, let at least one fixed step run, then compare bodyCount,
// positions or messages with what the scene now holds.
class BodyLifecycleTest : public PhysicsFixture {};

TEST_F(BodyLifecycleTest, BodyRemovedInsideItsContactMessageIsNeverHeardOfAgain) {
    // Removing the object, or only its body, inside the enter message; several fixed steps per frame.
    for (bool wholeObject : {true, false}) {
        SCOPED_TRACE(wholeObject);
        // A local world rather than the fixture's gives each pass fresh probes and its own step
        // length.
        eng::World w;
        eng::RegisterPhysicsComponents();
        auto& phys = w.AddSystem<eng::PhysicsSystem>();
        w.time.fixedDeltaTime = 0.01f;
        eng::GameObject* ground = w.scene().CreateObject("ground");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<eng::BoxCollider>()->size = {20.0f, 1.0f, 20.0f};
        auto* groundProbe = ground->AddComponent<PhysicsProbe>();
        eng::GameObject* box = w.scene().CreateObject("box");
        box->transform().SetPosition({0.0f, 0.6f, 0.0f});
        box->AddComponent<eng::BoxCollider>();
        box->AddComponent<eng::Rigidbody>();
        auto* probe = box->AddComponent<PhysicsProbe>();
        // Runs while contact messages are being delivered, so the physics system must cope with a
        // body being destroyed by one of its own listeners.
        probe->onEnter = [wholeObject](PhysicsProbe& self, const eng::Collision&) {
            if (wholeObject)
                self.scene().Destroy(&self.gameObject());
            else
                self.scene().Destroy(self.gameObject().GetComponent<eng::Rigidbody>());
        };
        // The box's probe goes away with the box when the whole object is destroyed, so a raw
        // pointer could dangle; the Ref can be tested first.
        eng::Ref<PhysicsProbe> keep(probe);
        for (int i = 0; i < 30; ++i) w.Frame(0.05f);  // five steps a frame
        // The ground still hears the begin although the box asks for removal during that same
        // contact, and it gets no end message, because removal is silent.
        EXPECT_EQ(groundProbe->Begins(), 1);
        EXPECT_EQ(groundProbe->Ends(), 0);
        if (!wholeObject) {
            ASSERT_TRUE(keep);
            EXPECT_EQ(keep->Begins(), 1);
            EXPECT_EQ(keep->Ends(), 0);
        }
        EXPECT_EQ(phys.bodyCount(), 0);
    }
}

TEST_F(BodyLifecycleTest, BodiesComeAndGoWithComponentsAndActivation) {
    Ground();
    eng::GameObject* a = Box("a", {0.0f, 0.5f, 0.0f});
    eng::GameObject* b = Box("b", {3.0f, 0.5f, 0.0f});
    Steps(1);
    // The ground has a collider but no Rigidbody, so it is not counted here.
    EXPECT_EQ(physics->bodyCount(), 2);
    b->SetActive(false);
    Steps(1);
    EXPECT_EQ(physics->bodyCount(), 1);
    b->SetActive(true);
    // The count stays at 1 but stands for another body: b is back and a has dropped out.
    // Destroying b next must therefore bring it to 0.
    Body(a)->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(physics->bodyCount(), 1);
    scene().Destroy(b);
    Steps(1);
    EXPECT_EQ(physics->bodyCount(), 0);
    // With its body off, `a` is a static collider that stops another box.
    eng::GameObject* c = Box("c", {0.0f, 3.0f, 0.0f});
    RunFor(1.5);
    // The top of a is at 0.5 + 0.5 = 1, and c's centre rests half a metre above that, at 1.5.
    EXPECT_NEAR(c->transform().position().y, 1.5f, 0.03f);
    Body(a)->SetEnabled(true);
    // The move takes a out from under c, which has been resting on it. c has to notice that its
    // support is gone and drop to the ground, where its centre is at 0.5.
    a->transform().SetPosition({0.0f, 0.5f, 5.0f});
    RunFor(1.5);
    EXPECT_EQ(physics->bodyCount(), 2);
    EXPECT_NEAR(c->transform().position().y, 0.5f, 0.03f) << "c fell once a became a body and moved away";
}

TEST_F(BodyLifecycleTest, ColliderReparentedOutFromUnderABodyStaysBehindAsStatic) {
    Ground();
    eng::GameObject* body = Box("body", {0.0f, 5.0f, 0.0f});
    eng::GameObject* wing = scene().CreateObject("wing", &body->transform());
    wing->transform().SetLocalPosition({3.0f, 0.0f, 0.0f});
    wing->AddComponent<eng::BoxCollider>();
    Steps(1);
    // The wing is part of the body: the centre of mass lies halfway.
    EXPECT_NEAR(Body(body)->worldCenterOfMass().x, 1.5f, 1e-3f);
    wing->transform().SetParent(nullptr, true);
    // Read after the re-parenting, since the step above already let the pair fall a little below y
    // = 5. From here on the height must not change at all.
    const float left = wing->transform().position().y;
    RunFor(2.0);
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.05f) << "the body falls alone";
    EXPECT_FLOAT_EQ(wing->transform().position().y, left) << "the wing stays where it was";
    eng::RaycastHit hit;
    // The ray starts above the wing and points straight down, so the wing is met before anything
    // beneath it. The null rigidbody shows that the collider no longer reports its former parent's
    // body.
    ASSERT_TRUE(physics->Raycast({3.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, hit));
    EXPECT_EQ(hit.gameObject, wing);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(BodyLifecycleTest, TemplateCopiesAreIndependentBodies) {
    eng::GameObject* tpl = world.templates().CreateObject("crate");
    tpl->AddComponent<eng::BoxCollider>()->size = Vec3(0.5f);
    auto* rb = tpl->AddComponent<eng::Rigidbody>();
    rb->mass = 2.0f;
    rb->drag = 0.5f;
    Ground();
    eng::GameObject* one = world.Instantiate(*tpl, {0.0f, 2.0f, 0.0f}, eng::QuatIdentity());
    eng::GameObject* two = world.Instantiate(*tpl, {4.0f, 2.0f, 0.0f}, eng::QuatIdentity());
    // Set on one copy before its first step. If the copies shared state, one would rise as well;
    // instead the signs of the two velocities differ after two steps.
    Body(two)->SetVelocity({0.0f, 5.0f, 0.0f});
    Steps(2);
    EXPECT_EQ(physics->bodyCount(), 2);
    EXPECT_FLOAT_EQ(Body(one)->mass, 2.0f);
    EXPECT_FLOAT_EQ(Body(one)->drag, 0.5f);
    EXPECT_LT(Body(one)->velocity().y, 0.0f);
    EXPECT_GT(Body(two)->velocity().y, 0.0f);
    RunFor(2.0);
    // Half of the 0.5 m crate is 0.25. Without drag, two would climb about 1.3 m and land after
    // roughly 1.3 s, so two seconds are enough for both.
    EXPECT_NEAR(one->transform().position().y, 0.25f, 0.03f);
    EXPECT_NEAR(two->transform().position().y, 0.25f, 0.03f);
    EXPECT_EQ(physics->bodyCount(), 2) << "the template itself never simulates";
}

TEST_F(BodyLifecycleTest, RegisteredTypesDeclareTheirFields) {
    const eng::TypeRegistry& reg = eng::TypeRegistry::Instance();
    struct Expect {
        const char* type;
        std::vector<const char*> fields;
    };
    // Fields are looked up by these exact strings, so renaming a registered field or type breaks
    // this table. Extra registered fields do not fail the test.
    const Expect table[] = {
        {"Rigidbody", {"mass", "drag", "angularDrag", "useGravity", "isKinematic"}},
        {"BoxCollider", {"isTrigger", "center", "size"}},
        {"SphereCollider", {"isTrigger", "center", "radius"}},
        {"ConvexCollider", {"isTrigger", "center", "points"}},
        {"FixedJoint", {"connectedBody", "breakForce", "breakTorque", "enableCollision"}},
    };
    for (const Expect& e : table) {
        const eng::TypeInfo* t = reg.Find(e.type);
        // Stops the test before t is dereferenced below; the field checks use EXPECT so that one
        // run lists each missing field.
        ASSERT_NE(t, nullptr) << e.type;
        ASSERT_TRUE(t->create && t->clone) << e.type;
        for (const char* f : e.fields) EXPECT_NE(t->FindField(f), nullptr) << e.type << "." << f;
    }
}

TEST_F(BodyLifecycleTest, SceneLoadReplacesTheSimulatedWorld) {
    // Builds index + 1 boxes, so scene 2 has three bodies, at x = 0, 2 and 4, and scene 0 has one.
    world.SetSceneLoader([](eng::World&, eng::Scene& target, int index, std::string&) {
        for (int i = 0; i <= index; ++i) {
            eng::GameObject* go = target.CreateObject("box");
            go->transform().SetPosition({2.0f * i, 1.0f, 0.0f});
            go->AddComponent<eng::BoxCollider>();
            go->AddComponent<eng::Rigidbody>();
        }
        return true;
    });
    ASSERT_TRUE(world.LoadSceneNow(2));
    Steps(1);
    EXPECT_EQ(physics->bodyCount(), 3);
    // A hull piece shrinking away leaves remembered hull work at every scale it passes through; the
    // next scene starts without it.
    eng::GameObject* piece = scene().CreateObject("piece");
    piece->transform().SetPosition({0.0f, 5.0f, 5.0f});
    piece->AddComponent<eng::ConvexCollider>()->points = {
        {-0.2f, -0.2f, -0.2f}, {0.2f, -0.2f, -0.2f}, {0.0f, -0.2f, 0.2f}, {0.0f, 0.2f, 0.0f}};
    piece->AddComponent<eng::Rigidbody>();
    for (int i = 0; i < 20; ++i) {
        // Scale runs from 1.0 down to 1 - 0.04 * 19 = 0.24, giving twenty different sizes. The
        // step after each change lets the physics see that size before the next one replaces it.
        piece->transform().SetLocalScale(eng::Vec3(1.0f - 0.04f * static_cast<float>(i)));
        Steps(1);
    }
    EXPECT_GE(eng::PhysicsSystem::rememberedHullCount(), 20u);
    ASSERT_TRUE(world.LoadSceneNow(0));
    // The count is static, not tied to one system object, so it is checked straight after loading,
    // before a step could add new work.
    EXPECT_EQ(eng::PhysicsSystem::rememberedHullCount(), 0u);
    Steps(1);
    // Only the new scene's single box is left; the three earlier boxes and the piece are gone.
    EXPECT_EQ(physics->bodyCount(), 1);
}

}  // namespace
}  // namespace physics_test
