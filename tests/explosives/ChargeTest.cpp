// Charges: the impact budget on real contacts, detonation by fuse and by call, what a detonation
// releases (sound, smoke trail, visual explosion, force field) and the override of the field's values.
#include <cmath>

#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "destruction/Destructer.h"
#include "explosives/Charge.h"
#include "explosives/Explosion.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

namespace {

// Drives charges frame by frame and checks what their detonation leaves in the scene. A typical
// test builds a charge, sets its fields, runs one frame so that it starts, detonates it by
// contact, fuse or direct call, and inspects the new objects. Tests that loop over cases then
// destroy the leftovers and run another frame, so that the next case begins with an empty scene.
// Force fields are told from visual explosions by their Explosion component, since both kinds can
// carry the "Explosion" tag.
class ChargeTest : public ExplosivesTest {
protected:
    /// A flying charge: a small box body with a Charge, gravity off.
    Charge* FlyingCharge(eng::Vec3 pos, float budget) {
        eng::GameObject* go = Body(pos, 1.0f, false, 0.3f, "Charge");
        go->SetTag("Rocket");
        auto* c = go->AddComponent<Charge>();
        // The budget is what contacts use up before the charge goes off; with zero or less the
        // first touch is enough.
        c->detonationForce = budget;
        c->force = 10.0f;
        c->radius = 2.0f;
        c->duration = 0.2f;
        c->peakTime = 0.1f;
        return c;
    }
    /// A placed charge: a static box collider with a Charge.
    Charge* PlacedCharge(eng::Vec3 pos) {
        eng::GameObject* go = StaticBox(pos, eng::Vec3(0.3f), "Charge");
        go->SetTag("Rocket");
        return go->AddComponent<Charge>();
    }
    void Launch(Charge* c, eng::Vec3 pos, eng::Vec3 v) {
        // Position and velocity are both reset, so a charge that survived one hit can be sent
        // through the same hit again.
        c->transform().SetPosition(pos);
        c->gameObject().GetComponent<eng::Rigidbody>()->SetVelocity(v);
    }
    /// Force fields in the scene (objects with an Explosion component).
    std::vector<Explosion*> Fields() { return scene().FindObjectsOfType<Explosion>(); }
    /// Visual explosions: objects tagged "Explosion" without a force field.
    int Visuals() {
        int n = 0;
        for (eng::GameObject* go : scene().FindGameObjectsWithTag("Explosion")) n += go->GetComponent<Explosion>() ? 0 : 1;
        return n;
    }
};

TEST_F(ChargeTest, ImpactBudgetIsUsedUpByContactsWeightedByWhatWasHit) {
    scenesettings* ss = Settings();
    ss->ProDest = false;
    ss->Collapses = false;  // blocks stay static, so a second hit meets the block where it was
    struct Case {
        const char* name;
        float budget;
        float speed;
        enum Target { Ground, Block, HeavyBody, PlainStatic } target;
        bool detonated;
        float budgetLeft;  // when still armed
    };
    // The cost of a contact is taken from the budget of 20. Ground and block cost 10 × 1.5 = 15
    // and leave 5; the heavy body costs 10 × 3 = 30, more than there is, so the charge detonates;
    // the plain collider costs 10 and leaves 10.
    const Case cases[] = {
        {"ground: speed × 1.5", 20.0f, 10.0f, Case::Ground, false, 5.0f},
        {"block of toughness 1.5", 20.0f, 10.0f, Case::Block, false, 5.0f},
        {"body of mass 3: speed × mass", 20.0f, 10.0f, Case::HeavyBody, true, 0.0f},
        {"untagged static collider: speed alone", 20.0f, 10.0f, Case::PlainStatic, false, 10.0f},
        {"no budget: the first touch", 0.0f, 0.5f, Case::PlainStatic, true, 0.0f},
        {"negative budget: the first touch", -5.0f, 0.5f, Case::PlainStatic, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* target = nullptr;
        switch (c.target) {
            case Case::Ground: target = Ground(); break;
            case Case::Block: {
                target = StaticBox({0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}, "Block");
                // Far more hit points than these hits can take away, so the block is still there
                // for the second one.
                target->AddComponent<Destructer>()->hp = 1e6f;
                break;
            }
            case Case::HeavyBody:
                target = Body({0, -0.5f, 0}, 3.0f, false, 1.0f, "Heavy");
                // The wide, flat collider has its top at y = 0, like the other boxes here, so the
                // same launch height works for each of them.
                target->GetComponent<eng::BoxCollider>()->size = {10.0f, 1.0f, 10.0f};
                break;
            case Case::PlainStatic: target = StaticBox({0, -0.5f, 0}, {10.0f, 1.0f, 10.0f}); break;
        }
        // Held by Ref because a detonated charge removes itself, after which a plain pointer could
        // not be tested.
        eng::Ref<Charge> charge(FlyingCharge({0, 0.5f, 0}, c.budget));
        world.Frame(kStep);
        if (auto* block = target->GetComponent<Destructer>()) block->tensity = 1.5f;  // after its random start
        // One hit: the charge is sent down and followed until it detonates or is clearly stopped
        // by the contact. Falling below half the launch speed, under 5 for a launch at 10, counts
        // as stopped.
        auto hit = [&] {
            Launch(charge.Get(), {0, 0.5f, 0}, {0, -c.speed, 0});
            // In 40 frames of 0.02 s even the slow charge at 0.5 m/s covers 0.4 m, enough for its
            // underside to reach the surface from a centre at 0.5 m.
            for (int i = 0; i < 40; ++i) {
                world.Frame(kStep);
                // The Ref is tested before ce is read, because the charge may already be gone. A
                // cleared ce means it has detonated, even while the object still exists.
                if (!charge || !charge->ce) return;
                if (glm::length(charge->gameObject().GetComponent<eng::Rigidbody>()->velocity()) < 0.5f * c.speed) break;
            }
            world.Frame(kStep);
        };
        hit();
        const bool detonated = !charge || !charge->ce;
        EXPECT_EQ(detonated, c.detonated);
        // The tolerance allows for a contact speed that is not exactly the launch speed. The Ref
        // is known to be valid here, because detonated covers the case of a missing charge.
        if (!detonated) { EXPECT_NEAR(charge->detonationForce, c.budgetLeft, 0.5f); }
        if (c.target == Case::Block && !detonated) {
            SCOPED_TRACE("a second such hit uses the rest up");
            // The 5 left from the first hit cannot cover another 15, so this one has to set the
            // charge off.
            hit();
            EXPECT_TRUE(!charge || !charge->ce);
        }
        if (charge) scene().Destroy(&charge->gameObject());
        scene().Destroy(target);
        for (eng::GameObject* go : scene().FindGameObjectsWithTag("Explosion")) scene().Destroy(go);
        world.Frame(kStep);
    }
}

TEST_F(ChargeTest, FuseDetonatesOnceAndLaterCallsOnlyStripTheBody) {
    eng::GameObject* go = Body({0, 5, 0}, 1.0f, false, 0.3f, "Timed");
    go->SetTag("Rocket");
    auto* c = go->AddComponent<Charge>();
    // Set before the first frame, in which the charge starts and the fuse begins to run.
    c->LifeTime = 0.5f;
    eng::Ref<eng::GameObject> ref(go);
    // The limit of 100 frames, 2 s of game time, ends the loop if the fuse never fires; the
    // assertion after it then reports the failure.
    for (int i = 0; i < 100 && ref; ++i) world.Frame(kStep);
    ASSERT_FALSE(ref) << "the fuse fired and the charge removed itself";
    // Started in the first frame (t = 0.02), so the fuse runs out at 0.52 s.
    EXPECT_NEAR(world.time.time, 0.52, 0.021);
    EXPECT_EQ(Fields().size(), 1u);
    EXPECT_EQ(Fields()[0]->gameObject().tag(), "Explosion");
}

TEST_F(ChargeTest, SecondDetonationInTheSameFrameMakesNothingNew) {
    Charge* c = FlyingCharge({0, 5, 0}, 0.0f);
    world.Frame(kStep);
    // No frame runs between the three calls, so the charge object still exists and c stays valid
    // for the checks below.
    c->Dead();
    c->Dead();
    c->DeadT();
    EXPECT_FALSE(c->ce);
    EXPECT_EQ(Fields().size(), 1u);
    // Removed components can still be reached until the frame ends, which is why the test asks for
    // their removed flag and not for a null pointer.
    EXPECT_TRUE(c->gameObject().GetComponent<eng::Rigidbody>()->removed());
    EXPECT_TRUE(c->gameObject().GetComponent<eng::BoxCollider>()->removed());
}

TEST_F(ChargeTest, OverrideValuesReachTheForceField) {
    eng::GameObject* fieldTemplate = Template("Field");
    auto* tf = fieldTemplate->AddComponent<Explosion>();
    // These four values differ from those of the charges below, so each result shows which side it
    // came from.
    tf->Hit = 5.0f;
    tf->distance = 2.0f;
    tf->duration = 3.0f;
    tf->maxRadTime = 0.5f;
    eng::GameObject* dud = Template("Dud");  // a force-field template without an Explosion

    struct Case {
        const char* name;
        bool overrideForce;
        eng::GameObject* forceTemplate;
        float force, radius, duration, peakTime;
        bool field;
        float Hit, distance, fieldDuration, maxRadTime;  // distance after the start-up reduction
        bool atSpawn;
        int refusals;
    };
    // The expected distance is 0.7 of the value the field was given: 10 becomes 7 and the
    // template's 2 becomes 1.4. In the last row NAN, -10, 0 and INFINITY are refused separately,
    // which makes four log lines and leaves all four template values in force.
    const Case cases[] = {
        {"custom charge values replace the template's", true, fieldTemplate, 100, 10, 1, 0.8f, true, 100, 7, 1, 0.8f, true, 0},
        {"no override keeps the template's", false, fieldTemplate, 100, 10, 1, 0.8f, true, 5, 1.4f, 3, 0.5f, true, 0},
        {"bare field at the charge's own position", true, nullptr, 100, 10, 1, 0.8f, true, 100, 7, 1, 0.8f, false, 0},
        {"bare field without override", false, nullptr, 100, 10, 1, 0.8f, true, 0, 0, 0, 0.1f, false, 0},
        {"template without a field", true, dud, 100, 10, 1, 0.8f, false, 0, 0, 0, 0, true, 0},
        {"bad values are refused one by one", true, fieldTemplate, NAN, -10, 0, INFINITY, true, 5, 1.4f, 3, 0.5f, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps refusals of earlier cases out of the count.
        eng::LogCapture log;
        Charge* charge = FlyingCharge({3, 4, 5}, 0.0f);
        eng::GameObject* spawn = scene().CreateObject("Spawn", &charge->transform());
        // One unit above the charge at (3, 4, 5), which puts the spawn at (3, 5, 5). The two
        // points differ so that the position check can tell which one the field used.
        spawn->transform().SetLocalPosition({0, 1, 0});
        charge->spawn = spawn;
        charge->overrideForce = c.overrideForce;
        charge->ForceExplosion = c.forceTemplate;
        charge->force = c.force;
        charge->radius = c.radius;
        charge->duration = c.duration;
        charge->peakTime = c.peakTime;
        world.Frame(kStep);
        charge->Dead();
        // Collected before the next frame, since the field is created within Dead() itself but
        // reduces its distance only when it starts.
        std::vector<Explosion*> fields = Fields();
        ASSERT_EQ(fields.size(), c.field ? 1u : 0u);
        world.Frame(kStep);  // the field starts
        if (c.field) {
            const Explosion* f = fields[0];
            EXPECT_FLOAT_EQ(f->Hit, c.Hit);
            EXPECT_FLOAT_EQ(f->distance, c.distance);
            EXPECT_FLOAT_EQ(f->duration, c.fieldDuration);
            EXPECT_FLOAT_EQ(f->maxRadTime, c.maxRadTime);
            const eng::Vec3 expected = c.atSpawn ? eng::Vec3(3, 5, 5) : eng::Vec3(3, 4, 5);
            EXPECT_LT(glm::length(f->transform().position() - expected), 1e-4f);
            EXPECT_EQ(f->gameObject().layer(), c.forceTemplate ? 9 : 0) << "template fields go on layer 9";
            EXPECT_EQ(f->gameObject().tag(), c.forceTemplate ? "Untagged" : "Explosion");
        } else {
            // The instance has no Explosion component and so is not among Fields(); its layer is
            // the way to find it.
            ASSERT_EQ(scene().FindObjectsInLayer(9).size(), 1u) << "the dud instance lingers";
            world.RunGameSeconds(2.05, kStep);
            EXPECT_TRUE(scene().FindObjectsInLayer(9).empty()) << "and goes after 2 s";
        }
        EXPECT_EQ(LinesContaining(log, "refused"), c.refusals);
        // Removed by component and not by tag, because fields made from the template are
        // "Untagged" and a search for the tag would miss them.
        for (Explosion* f : Fields()) scene().Destroy(&f->gameObject());
        world.Frame(kStep);
    }
}

TEST_F(ChargeTest, VisualExplosionNeedsTheSettingExactlyOneAndAnEntryForThePack) {
    scenesettings* ss = Settings();
    eng::GameObject* visual = Template("Visual");
    visual->transform().SetLocalScale({2.0f, 2.0f, 2.0f});
    struct Case {
        int setting;
        int pack;
        bool visual;
    };
    const Case cases[] = {
        {1, 0, true},  {0, 0, false}, {2, 0, false}, {-1, 0, false},
        {1, 1, false},  // the pack's entry is empty
        {1, 2, false},  // beyond the list
        {1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "explosion " << c.setting << ", pack " << c.pack);
        // This setting is static and outlives the case, so every case has to set it anew.
        scenesettings::explosion = c.setting;
        ss->explosionPack = c.pack;
        Charge* charge = FlyingCharge({0, 2, 0}, 0.0f);
        // Index 0 holds a template and index 1 is null, so packs 2 and -1 lie outside the list on
        // either side.
        charge->Explosion = {visual, nullptr};
        charge->sizer = 10.0f / 2.4f;  // a custom charge of radius 10
        world.Frame(kStep);
        charge->Dead();
        EXPECT_EQ(Visuals(), c.visual ? 1 : 0);
        EXPECT_EQ(Fields().size(), 1u) << "the force field comes regardless";
        if (c.visual) {
            eng::GameObject* v = nullptr;
            for (eng::GameObject* go : scene().FindGameObjectsWithTag("Explosion"))
                if (!go->GetComponent<Explosion>()) v = go;
            ASSERT_NE(v, nullptr);
            // The size factor multiplies the template's own scale: 10 / 2.4 is about 4.17, times 2
            // gives about 8.33.
            EXPECT_NEAR(v->transform().localScale().x, 10.0f / 2.4f * 2.0f, 1e-4f);
            EXPECT_NEAR(v->transform().localScale().z, 10.0f / 2.4f * 2.0f, 1e-4f);
        }
        for (eng::GameObject* go : scene().FindGameObjectsWithTag("Explosion")) scene().Destroy(go);
        world.Frame(kStep);
    }
}

TEST_F(ChargeTest, SmokeTrailLeavesTheChargeAndLingersOnlyWithSmokeOn) {
    scenesettings* ss = Settings();
    for (bool smoke : {true, false}) {
        SCOPED_TRACE(smoke ? "smoke on" : "smoke off");
        ss->Smoke = true;  // kept at start; switched before detonation
        // The charge gets a parent of its own, so the test can see that the trail moves up to
        // exactly that object.
        eng::GameObject* holder = scene().CreateObject("Holder");
        Charge* charge = FlyingCharge({0, 3, 0}, 0.0f);
        charge->transform().SetParent(&holder->transform(), true);
        eng::GameObject* trail = scene().CreateObject("Trail", &charge->transform());
        charge->smoke = trail;
        eng::Ref<eng::GameObject> trailRef(trail);
        world.Frame(kStep);
        ss->Smoke = smoke;
        charge->Dead();
        EXPECT_EQ(trail->transform().parent(), &holder->transform()) << "moved under the charge's parent";
        world.Frame(kStep);
        // One frame after the detonation the charge is gone. With smoke on the trail is still
        // there; with smoke off it has gone as well.
        EXPECT_EQ(static_cast<bool>(trailRef), smoke) << "the charge's removal does not take it along";
        world.RunGameSeconds(0.85, kStep);
        EXPECT_FALSE(trailRef);
        scene().Destroy(holder);
        for (eng::GameObject* go : scene().FindGameObjectsWithTag("Explosion")) scene().Destroy(go);
        world.Frame(kStep);
    }
}

TEST_F(ChargeTest, SmokeIsRemovedAtStartWhenTheSceneHasSmokeOff) {
    Settings()->Smoke = false;
    Charge* charge = FlyingCharge({0, 3, 0}, 0.0f);
    // The trail is held by Ref from the start, as the first frame is expected to destroy it.
    eng::Ref<eng::GameObject> trail(scene().CreateObject("Trail", &charge->transform()));
    charge->smoke = trail;
    world.Frame(kStep);
    EXPECT_FALSE(trail);
}

TEST_F(ChargeTest, ExplosionSoundAppearsAtTheSpawnAndGoesWhenItsClipEnds) {
    auto& audio = world.AddSystem<eng::AudioSystem>(eng::AudioOutput::Null);
    eng::AudioClip clip;
    clip.name = "test_bang";
    clip.sampleRate = 1000;
    clip.channels = 1;
    // 500 samples at 1000 per second on one channel last 0.5 s.
    clip.samples.assign(500, 0);  // half a second
    ASSERT_TRUE(audio.AddClip(clip));
    eng::GameObject* sound = Template("Bang");
    sound->AddComponent<eng::AudioSource>()->clip = "test_bang";

    Charge* charge = FlyingCharge({0, 2, 0}, 0.0f);
    charge->exsound = sound;
    world.Frame(kStep);
    charge->Dead();
    // The instance keeps its template's name. No spawn is set on this charge, so the sound appears
    // at the charge's own position.
    eng::GameObject* inst = scene().Find("Bang");
    ASSERT_NE(inst, nullptr);
    EXPECT_LT(glm::length(inst->transform().position() - eng::Vec3(0, 2, 0)), 1e-4f);
    eng::Ref<eng::GameObject> ref(inst);
    // At 0.45 s the clip is still running; the further 0.1 s brings the total to 0.55 s, past its
    // end.
    world.RunGameSeconds(0.45, kStep);
    EXPECT_TRUE(ref);
    world.RunGameSeconds(0.1, kStep);
    EXPECT_FALSE(ref);
}

}  // namespace
