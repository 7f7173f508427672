// The explosion force field: growth and push strength over time, lifetime, the push on real bodies,
// the per-collider list, freeing of body-less debris, and the visual's smoke and light switches.
#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "explosives/Explosion.h"
#include "explosives/ExplosionVisual.h"

namespace {

// Exercises the explosion force field by stepping a headless world and reading the field's own
// state, then checks the debris it frees and the visual's part switches. Each test builds bodies
// through the shared fixture, creates a field at the origin with the helper below, and advances
// time in chosen frame lengths, because growth, pushes and expiry all run on game time. The field
// gathers frame time until a 0.02 s fixed step is full and then pushes what its trigger sphere has
// listed. Destroyed objects leave only at the end of a frame, so checks for removal need a frame
// in between.
class ExplosionFieldTest : public ExplosivesTest {
protected:
    // The component wakes inside AddComponent, so these values arrive after the wake but before
    // the first frame, when the start reads them. That start scales the distance by 0.7, so a
    // field made with 10 reaches a full radius of 7.
    Explosion* MakeField(eng::Vec3 pos, float hit, float distance, float duration, float maxRadTime = 0.1f) {
        eng::GameObject* go = scene().CreateObject("Explosion");
        go->SetTag("Explosion");
        go->transform().SetPosition(pos);
        auto* e = go->AddComponent<Explosion>();
        e->Hit = hit;
        e->distance = distance;
        e->duration = duration;
        e->maxRadTime = maxRadTime;
        return e;
    }
    // Counts list entries, not objects: the field keeps one entry per touching collider, so an
    // object with two colliders can yield 2.
    int Entries(const Explosion& e, const eng::GameObject* go) const {
        int n = 0;
        for (const auto& r : e._objects) n += r == go ? 1 : 0;
        return n;
    }
};

TEST_F(ExplosionFieldTest, RadiusAndPushStrengthFollowTheGrowthCurve) {
    // Hit 100, growth unit 0.1 s, full radius 10 (7 after the start-up reduction); each case gathers
    // exactly 0.02 s, so the push strength is 10 × sqrt(t).
    struct Case {
        float elapsed;  // game seconds since the wake
        float force;
        float radius;
    };
    const Case cases[] = {
        {0.01f, 3.1623f, 0.1f + 6.9f * 0.24f},  // t 0.1, still growing
        {0.03f, 5.4772f, 0.1f + 6.9f * 0.72f},  // t 0.3
        {0.05f, 7.0711f, 7.0f},                 // t 0.5: full size from t = 1/2.4
        {0.1f, 10.0f, 7.0f},                    // t 1
        {0.11f, 10.4881f, 7.0f},                // t 1.1: the peak
        {0.2f, 10.0f, 7.0f},                    // t 2 counts as 1
        {3.0f, 10.0f, 7.0f},
    };
    Explosion* e = MakeField({0, 0, 0}, 100.0f, 10.0f, 100.0f);
    // Runs the start first, so that the loop works on a field whose distance is already reduced
    // and whose clock can then be rewritten for each case.
    world.Frame(0.01f);
    ASSERT_FLOAT_EQ(e->distance, 7.0f) << "the start scales the full radius by 0.7";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "elapsed " << c.elapsed);
        // Place the wake so that the next frame of 0.01 s lands at `elapsed` with 0.02 s gathered.
        e->startTime = static_cast<float>(world.time.time + 0.01 - c.elapsed);
        // With the 0.01 s of the coming frame this makes exactly one fixed step of 0.02 s. A push
        // therefore happens in every case, with a time factor of 1, and the strength depends on t
        // alone.
        e->additDeltaTime = 0.01f;
        world.Frame(0.01f);
        EXPECT_NEAR(e->force, c.force, 2e-3f);
        EXPECT_NEAR(e->radius, c.radius, 1e-3f);
        EXPECT_FLOAT_EQ(e->collider->radius, e->radius) << "the trigger sphere follows";
        EXPECT_FLOAT_EQ(e->additDeltaTime, 0.0f);
    }
}

TEST_F(ExplosionFieldTest, PushesOnlyOncePerGatheredFixedStepAndScalesWithTheGatheredTime) {
    Explosion* e = MakeField({0, 0, 0}, 100.0f, 10.0f, 100.0f, 0.1f);
    world.Frame(0.005f);  // 0.005 + 0.01 carried < 0.02: no push
    EXPECT_FLOAT_EQ(e->force, 0.0f);
    EXPECT_FLOAT_EQ(e->additDeltaTime, 0.015f);
    world.Frame(0.005f);  // 0.02 gathered: push with k = 1
    EXPECT_GT(e->force, 0.0f);
    EXPECT_FLOAT_EQ(e->additDeltaTime, 0.0f);
    // A long frame: 0.3 s gathered caps k at 3 (t is past 1.1, so the t = 1 value applies).
    world.Frame(0.3f);
    EXPECT_NEAR(e->force, 100.0f * 0.1f * 3.0f, 1e-3f);
}

// The pause lasts 30 × 0.02 = 0.6 s of real time against a lifetime of 0.05 s, so a lifetime
// counted in real time would end the field here. After resuming, five more frames bring its game
// age to about 0.12 s and it goes.
TEST_F(ExplosionFieldTest, PausedGameNeitherPushesNorExpires) {
    Explosion* e = MakeField({0, 0, 0}, 100.0f, 10.0f, 0.05f);
    eng::Ref<eng::GameObject> ref(&e->gameObject());
    world.Frame(0.02f);
    const float radius = e->radius;
    world.time.timeScale = 0.0f;
    // A push writes the strength, and none of those checked here is negative, so -1 still standing
    // after the paused frames shows that no push ran.
    e->force = -1.0f;  // marks "no push since"
    world.RunFrames(30, 0.02f);
    ASSERT_TRUE(ref) << "game time stands still, so the lifetime does not run out";
    EXPECT_FLOAT_EQ(e->radius, radius);
    EXPECT_FLOAT_EQ(e->force, -1.0f);
    world.time.timeScale = 1.0f;
    world.RunFrames(5, 0.02f);
    EXPECT_FALSE(ref);
}

TEST_F(ExplosionFieldTest, BareExplosionPushesWithNothingAndGoesOnItsSecondFrame) {
    // The box has an edge of 0.5, so its near face lies at x = 0.05, inside the 0.1 wake radius.
    // The body is therefore within reach, and its staying at rest comes from the zero strength and
    // not from distance.
    eng::GameObject* body = Body({0.3f, 0, 0});
    world.Frame(kStep);
    eng::GameObject* go = scene().CreateObject("Explosion");
    auto* e = go->AddComponent<Explosion>();
    // A Ref turns false once its object is gone, so it can be tested after the removal, when the
    // raw pointer must no longer be used.
    eng::Ref<eng::GameObject> ref(go);
    EXPECT_TRUE(e->collider->isTrigger) << "a trigger sphere is added at wake";
    EXPECT_FLOAT_EQ(e->collider->radius, 0.1f);
    world.Frame(kStep);
    EXPECT_TRUE(ref) << "never removed in its first frame";
    EXPECT_TRUE(e->shot);
    world.Frame(kStep);
    EXPECT_FALSE(ref) << "zero duration: removed on the second frame";
    world.RunFrames(3, kStep);
    EXPECT_LT(glm::length(body->GetComponent<eng::Rigidbody>()->velocity()), 1e-4f);
}

// The two bodies sit at mirrored places and differ only in mass, 1 against 80. An ordinary force
// would leave their speeds 80 times apart, while a velocity change leaves them equal to within 2
// %. The field lives 0.3 s and the run lasts 0.5 s, so the final velocities are compared.
TEST_F(ExplosionFieldTest, PushGivesLightAndHeavyBodiesTheSameOutwardVelocity) {
    eng::GameObject* light = Body({-2.0f, 0, 0}, 1.0f);
    eng::GameObject* heavy = Body({2.0f, 0, 0}, 80.0f);
    world.Frame(kStep);
    MakeField({0, 0, 0}, 100.0f, 8.0f, 0.3f, 0.1f);
    world.RunGameSeconds(0.5, kStep);
    const eng::Vec3 vl = light->GetComponent<eng::Rigidbody>()->velocity();
    const eng::Vec3 vh = heavy->GetComponent<eng::Rigidbody>()->velocity();
    EXPECT_LT(vl.x, -1.0f) << "pushed away from the centre";
    EXPECT_GT(vh.x, 1.0f);
    EXPECT_GT(vl.y, 0.0f) << "the lowered centre tilts the push upward";
    EXPECT_NEAR(glm::length(vl), glm::length(vh), 0.02f * glm::length(vl)) << "a velocity change ignores mass";
}

TEST_F(ExplosionFieldTest, ObjectWithTwoCollidersHasOneEntryPerColliderAndIsPushedTwice) {
    // A body whose object carries two colliders, and a one-collider twin at the mirrored place.
    eng::GameObject* twin = Body({-2.0f, 0, 0});
    eng::GameObject* pair = Body({2.0f, 0, 0});
    auto* second = pair->AddComponent<eng::BoxCollider>();
    second->size = eng::Vec3(0.5f);
    // The offset is small so that both colliders enter the growing sphere almost together: their
    // nearest points are 1.75 and about 1.7507 from the centre. Both entries then exist before the
    // first push, which the ratio of 2 depends on.
    second->center = {0.0f, 0.0f, 0.3f};
    world.Frame(kStep);
    Explosion* e = MakeField({0, 0, 0}, 100.0f, 10.0f, 100.0f, 0.1f);
    auto* rbPair = pair->GetComponent<eng::Rigidbody>();
    auto* rbTwin = twin->GetComponent<eng::Rigidbody>();
    // Run until the first push reaches them; compare that push alone.
    for (int i = 0; i < 50 && glm::length(rbTwin->velocity()) == 0.0f; ++i) world.Frame(kStep);
    ASSERT_EQ(Entries(*e, pair), 2);
    ASSERT_EQ(Entries(*e, twin), 1);
    const float ratio = glm::length(rbPair->velocity()) / glm::length(rbTwin->velocity());
    EXPECT_NEAR(ratio, 2.0f, 0.05f);
}

// At first the second collider is centred at x = 5, inside the full radius of 7. With the object
// at 5.5 the first collider spans 5.25 to 5.75 and stays inside, while the second spans 8.25 to
// 8.75 and leaves. Only one entry may go then, or the object would stop being pushed while still
// partly inside.
TEST_F(ExplosionFieldTest, ObjectStaysListedUntilBothItsCollidersHaveLeft) {
    eng::GameObject* pair = Body({2.0f, 0, 0});
    auto* second = pair->AddComponent<eng::BoxCollider>();
    second->size = eng::Vec3(0.5f);
    second->center = {3.0f, 0.0f, 0.0f};
    world.Frame(kStep);
    Explosion* e = MakeField({0, 0, 0}, 0.0f, 10.0f, 100.0f, 0.1f);  // strength 0: nothing moves
    world.RunFrames(10, kStep);
    EXPECT_EQ(Entries(*e, pair), 2);
    pair->transform().SetPosition({5.5f, 0, 0});  // first collider inside, second (at 8.5) outside
    world.RunFrames(3, kStep);
    EXPECT_EQ(Entries(*e, pair), 1);
    pair->transform().SetPosition({20.0f, 0, 0});
    world.RunFrames(3, kStep);
    EXPECT_EQ(Entries(*e, pair), 0);
}

TEST_F(ExplosionFieldTest, VanishedObjectsAreDroppedAtTheNextPush) {
    eng::GameObject* a = Body({1.0f, 0, 0});
    eng::GameObject* b = Body({-1.0f, 0, 0});
    world.Frame(kStep);
    Explosion* e = MakeField({0, 0, 0}, 10.0f, 10.0f, 100.0f, 0.1f);
    world.RunFrames(5, kStep);
    // Both bodies must be listed first, otherwise a list of one after the removal would prove
    // nothing.
    ASSERT_EQ(e->_objects.size(), 2u);
    scene().Destroy(a);
    world.Frame(kStep);  // a goes at the end of this frame
    world.Frame(kStep);  // the push drops it
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(e->_objects.size(), 1u);
    EXPECT_EQ(e->_objects[0].Get(), b);
}

TEST_F(ExplosionFieldTest, BodylessDebrisIsFreedAndPushedExceptOnLayerFour) {
    struct Case {
        const char* name;
        const char* tag;
        int layer;
        bool parentBody;  // the piece hangs under a parent carrying a body (gravity off)
        bool freed;       // gets a body of its own and leaves that parent for the grandparent
        bool pushed;
    };
    const Case cases[] = {
        {"static debris under a plain parent", "Debries", 0, false, true, true},
        {"static debris on layer 4", "Debries", 4, false, true, false},
        {"debris on layer 4 under a parent body", "Debries", 4, true, true, false},
        {"static object that is not debris", "Untagged", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* grand = scene().CreateObject("Grandparent");
        // The grandparent is placed far off on purpose. The piece stands at x = 0 + 1.5 + 0.5 = 2
        // and z = 10 - 10 = 0, but if it kept its local position when moved to the grandparent it
        // would jump to (0.5, 0, 10), which the placement check would catch.
        grand->transform().SetPosition({0, 0, 10});
        eng::GameObject* parent = scene().CreateObject("Parent", &grand->transform());
        parent->transform().SetLocalPosition({1.5f, 0, -10});
        if (c.parentBody) parent->AddComponent<eng::Rigidbody>()->useGravity = false;
        eng::GameObject* piece = scene().CreateObject("Piece", &parent->transform());
        piece->transform().SetLocalPosition({0.5f, 0, 0});
        piece->SetTag(c.tag);
        piece->SetLayer(c.layer);
        piece->AddComponent<eng::BoxCollider>()->size = eng::Vec3(0.4f);
        world.Frame(kStep);
        const eng::Vec3 before = piece->transform().position();

        Explosion* e = MakeField({0, 0, 0}, 60.0f, 10.0f, 0.3f, 0.1f);
        eng::Ref<eng::GameObject> field(&e->gameObject());
        // Six frames are 0.12 s: long enough for the full radius of 7, reached after 0.1 / 2.4 =
        // 0.042 s, and short of the field's 0.3 s lifetime.
        for (int i = 0; i < 6; ++i) world.Frame(kStep);

        auto* own = piece->GetComponent<eng::Rigidbody>();
        EXPECT_EQ(own != nullptr, c.freed);
        if (c.freed && c.parentBody) {
            EXPECT_EQ(piece->transform().parent(), &grand->transform()) << "moved to the grandparent";
            EXPECT_FALSE(own->useGravity) << "keeps the parent body's gravity switch";
            EXPECT_NEAR(glm::length(piece->transform().position() - before), 0.0f, 1e-3f) << "world placement kept";
        }
        if (c.freed && !c.parentBody) { EXPECT_EQ(piece->transform().parent(), &parent->transform()); }
        if (own) {
            // Only x is judged, because the piece lies on the x axis from the centre and an
            // outward push must show there.
            const eng::Vec3 v = own->velocity();
            if (c.pushed) {
                EXPECT_GT(v.x, 1.0f) << "pushed away from the centre";
            } else {
                EXPECT_NEAR(v.x, 0.0f, 1e-3f) << "never pushed";
            }
        }
        scene().Destroy(grand);
        // The field may still be alive at this point. Left in place, it would also push the pieces
        // of the next case.
        if (field) scene().Destroy(field.Get());
        world.Frame(kStep);
    }
}

// Each bad value is replaced and logged: the NaN strength and the negative distance become 0, and
// the growth unit of 0 becomes 0.1. The growth unit divides the elapsed time, so a 0 there would
// spoil both radius and strength.
TEST_F(ExplosionFieldTest, RefusesNonFiniteOrNegativeValuesWithALogLine) {
    eng::LogCapture log;
    Explosion* e = MakeField({0, 0, 0}, std::nanf(""), -3.0f, 1.0f, 0.0f);
    world.Frame(kStep);
    EXPECT_FLOAT_EQ(e->Hit, 0.0f);
    EXPECT_FLOAT_EQ(e->distance, 0.0f);
    EXPECT_FLOAT_EQ(e->maxRadTime, 0.1f);
    EXPECT_TRUE(std::isfinite(e->radius));
    EXPECT_TRUE(std::isfinite(e->force));
    EXPECT_GE(LinesContaining(log, "refused"), 3);
    EXPECT_FALSE(Explosion::Accepts(0.0f, "x"));
    EXPECT_FALSE(Explosion::Accepts(INFINITY, "x"));
    EXPECT_TRUE(Explosion::Accepts(0.5f, "x"));
}

TEST_F(ExplosionFieldTest, VisualRemovesSmokeAndLightPartsByTheSceneSwitches) {
    struct Case {
        bool smoke, light;
    };
    // The order matters because one template serves all the cases. Had the second case removed the
    // template's own smoke parts instead of the copy's, the third case would no longer find them
    // in its instance.
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    scenesettings* ss = Settings();
    eng::GameObject* tmpl = Template("Visual");
    auto* vis = tmpl->AddComponent<ExplosionVisual>();
    eng::GameObject* smokeA = world.templates().CreateObject("SmokeA", &tmpl->transform());
    eng::GameObject* smokeB = world.templates().CreateObject("SmokeB", &tmpl->transform());
    eng::GameObject* flash = world.templates().CreateObject("Flash", &tmpl->transform());
    // The lists name the template's children, yet each instance has to lose its own. The checks on
    // `inst` thus also cover that these references point to the copied children after
    // instantiation.
    vis->smokeObj = {smokeA, smokeB};
    vis->lightObj = {flash};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "smoke " << c.smoke << ", light " << c.light);
        ss->Smoke = c.smoke;
        ss->Light = c.light;
        // The switches are set before this call, so they already hold whenever the new copy reads
        // them. The frame that follows lets the removed parts really go before Find looks for
        // them.
        eng::GameObject* inst = world.Instantiate(*tmpl, {0, 0, 0}, eng::QuatIdentity());
        world.Frame(kStep);
        EXPECT_EQ(inst->transform().Find("SmokeA") != nullptr, c.smoke);
        EXPECT_EQ(inst->transform().Find("SmokeB") != nullptr, c.smoke);
        EXPECT_EQ(inst->transform().Find("Flash") != nullptr, c.light);
        scene().Destroy(inst);
        world.Frame(kStep);
    }
}

}  // namespace
