// The weapon and effect templates under assets/: they load, carry the tags and parts the explosives
// rely on, hold usable values, and run in a scene from placement to the end of their effects.
#include <filesystem>

#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "explosives/Charge.h"
#include "explosives/EarthQuake.h"
#include "explosives/Explosion.h"
#include "explosives/ExplosionVisual.h"
#include "explosives/Lrocket.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace {

namespace fs = std::filesystem;

// Gives names in the form folder/stem, such as "weapons/x" for assets/weapons/x.json, which is
// what ContentTemplate is called with. Subfolders are not entered, and a missing folder throws.
// Directory order is unspecified, so the names are sorted to make the tests visit templates in the
// same sequence on each run.
std::vector<std::string> TemplatesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(RUBBLE_SOURCE_DIR) / "assets" / folder))
        if (e.path().extension() == ".json") names.push_back(folder + "/" + e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A null part counts as outside, so an unset entry in a list of parts fails the expectation
// instead of being dereferenced.
bool InsideTemplate(const eng::GameObject& root, const eng::GameObject* part) {
    return part && part->transform().IsChildOf(root.transform());
}

class WeaponTemplatesTest : public ExplosivesTest {};

TEST_F(WeaponTemplatesTest, EveryWeaponLoadsWithTheTagsAndPartsItsKindNeeds) {
    const auto weapons = TemplatesIn("weapons");
    // Without a minimum, an empty folder would let the loop below run zero times and the test pass
    // having checked nothing.
    ASSERT_GE(weapons.size(), 12u);
    for (const std::string& name : weapons) {
        SCOPED_TRACE(name);
        eng::GameObject* t = ContentTemplate(name);
        // The assertion leaves the whole test, so weapons later in the sorted order are not
        // examined after a template that fails to load. The trace above supplies the name.
        ASSERT_NE(t, nullptr);
        const Charge* charge = t->GetComponent<Charge>();
        const Lrocket* rocket = t->GetComponent<Lrocket>();
        // Charges and fired charge carriers are counted by their tag; anything else must not wear it.
        EXPECT_EQ(t->CompareTag("Rocket"), charge != nullptr);
        if (charge) {
            EXPECT_TRUE(t->GetComponent<eng::BoxCollider>()) << "the charge's box collider is on its root";
            EXPECT_GE(charge->Explosion.size(), 3u) << "a visual per explosion pack";
            for (const auto& v : charge->Explosion) EXPECT_TRUE(v && v->GetComponent<ExplosionVisual>());
            EXPECT_TRUE(charge->exsound) << "every charge sounds";
            // Fatal, unlike the expectations around it, because the next line dereferences the
            // field template.
            ASSERT_TRUE(charge->ForceExplosion);
            const Explosion* field = charge->ForceExplosion->GetComponent<Explosion>();
            ASSERT_NE(field, nullptr);
            // The three values checked are the ones in force: with overrideForce set they come
            // from the charge, otherwise from the field template. A charge that overrides with
            // force 0 therefore fails here even if the template's Hit is positive.
            const float hit = charge->overrideForce ? charge->force : field->Hit;
            const float radius = charge->overrideForce ? charge->radius : field->distance;
            const float life = charge->overrideForce ? charge->duration : field->duration;
            EXPECT_GT(hit, 0.0f);
            EXPECT_GT(radius, 0.0f);
            EXPECT_GT(life, 0.0f);
            // Both parts are optional, but one that is set must belong to this template's own
            // hierarchy and not to another template.
            if (charge->spawn) { EXPECT_TRUE(InsideTemplate(*t, charge->spawn.Get())); }
            if (charge->smoke) { EXPECT_TRUE(InsideTemplate(*t, charge->smoke.Get())); }
        }
        if (rocket) {
            EXPECT_TRUE(t->GetComponent<eng::Rigidbody>()) << "a rocket without a body removes itself";
            EXPECT_GT(rocket->speed, 0.0f);
            // A charge carried by a rocket without onceShot may not have a positive
            // detonationForce: 0 passes, 0.1 fails. Rockets with onceShot, and those without a
            // charge, are exempt.
            if (!rocket->onceShot && charge) { EXPECT_LE(charge->detonationForce, 0.0f) << "goes off on impact"; }
        }
        if (t->GetComponent<EarthQuake>()) { EXPECT_EQ(t->tag(), "Explosion") << "cleared with the explosions"; }
    }
}

TEST_F(WeaponTemplatesTest, EveryEffectLoadsAndVisualsNameTheirOwnSmokeAndLight) {
    for (const std::string& name : TemplatesIn("effects")) {
        SCOPED_TRACE(name);
        eng::GameObject* t = ContentTemplate(name);
        ASSERT_NE(t, nullptr);
        // The two blocks are independent: an effect may be a visual, a force field, both or
        // neither, and in the last case loading is all that is asked of it.
        if (const auto* vis = t->GetComponent<ExplosionVisual>()) {
            EXPECT_FALSE(vis->smokeObj.empty());
            EXPECT_FALSE(vis->lightObj.empty());
            // The lists were expected to be non-empty first because these loops would accept an
            // empty list without a word.
            for (const auto& s : vis->smokeObj) EXPECT_TRUE(InsideTemplate(*t, s.Get()));
            for (const auto& l : vis->lightObj) EXPECT_TRUE(InsideTemplate(*t, l.Get()));
        }
        if (const auto* field = t->GetComponent<Explosion>()) {
            const auto* sphere = t->GetComponent<eng::SphereCollider>();
            ASSERT_NE(sphere, nullptr);
            EXPECT_TRUE(sphere->isTrigger);
            EXPECT_GT(field->Hit, 0.0f);
            EXPECT_GT(field->distance, 0.0f);
            EXPECT_GT(field->duration, 0.0f);
            EXPECT_GT(field->maxRadTime, 0.0f);
        }
    }
}

// Each visual is set off twice through a real Charge, once enlarged and once at scale 1, and the
// two bursts are compared. The ratios show whether position and speed of the particles grow with
// the size, not just the light range and the particle size.
TEST_F(WeaponTemplatesTest, VisualExplosionsBurstAtTheSizeTheChargeGivesThem) {
    for (const std::string& name : TemplatesIn("effects")) {
        eng::GameObject* t = ContentTemplate(name);
        // A template that fails to load is passed over here, since the test before this one
        // already reports it.
        if (!t || !t->GetComponent<ExplosionVisual>()) continue;
        SCOPED_TRACE(name);
        // The template and its spawned copy are searched with the same calls, so the range and
        // start size compared further down belong to corresponding parts.
        const auto* templateLight = t->GetComponentInChildren<eng::Light>(true);
        const auto* templateSystem = t->GetComponentInChildren<eng::ParticleSystem>(true);
        ASSERT_TRUE(templateLight && templateSystem);
        // The same explosion at the charge's size and at the template's own (scale 1): how far its
        // particles fly out from the centre and how fast, on average over every system.
        struct Spread {
            // These are sums, not means. Dividing one sum by another gives the ratio of the means
            // only while the counts are about equal, so the counts are compared before the ratios.
            double distance = 0, speed = 0;
            int count = 0;
        };
        // Sets off one charge that has this template as its single visual and measures the result.
        // If no visual appears, the reference arguments keep their values and the returned count
        // is 0, which the count assertion after the calls catches.
        auto burst = [&](float sizer, float& lightRange, float& startSize) {
            eng::GameObject* go = scene().CreateObject("Charge");
            go->SetTag("Rocket");
            auto* charge = go->AddComponent<Charge>();
            charge->Explosion = {t};
            charge->sizer = sizer;
            // The new charge gets one frame before Dead, and the explosion gets one after it,
            // before anything is measured. Both bursts must be sampled at the same age, or their
            // distances could not be compared.
            world.Frame(kStep);
            charge->Dead();
            world.Frame(kStep);
            eng::GameObject* visual = nullptr;
            // Other objects may wear the tag too, so the component decides. If several visuals
            // match, the last one is measured.
            for (eng::GameObject* e : scene().FindGameObjectsWithTag("Explosion"))
                if (e->GetComponent<ExplosionVisual>()) visual = e;
            Spread spread;
            if (visual) {
                lightRange = visual->GetComponentInChildren<eng::Light>(true)->range;
                startSize = visual->GetComponentInChildren<eng::ParticleSystem>(true)->startSize;
                for (const eng::ParticleSystem* p :
                     visual->GetComponentsInChildren<eng::ParticleSystem>(true))
                    for (const eng::Particle& q : p->particles()) {
                        // Measured from the visual's own position, so the result does not depend
                        // on where the charge stood.
                        spread.distance += glm::length(q.position - visual->transform().position());
                        spread.speed += glm::length(q.velocity);
                        ++spread.count;
                    }
            }
            // The remains must be gone before the next call, or its search by tag could pick up
            // this burst instead of its own.
            for (eng::GameObject* e : scene().FindGameObjectsWithTag("Explosion")) scene().Destroy(e);
            world.Frame(kStep);
            return spread;
        };
        // The expected final scale is the charge's sizer times the template's own scale. With a
        // template scale of 1.5 and sizer 2 it is 3, so a light range of 4 must come out as 12.
        const float s = 2.0f * t->transform().localScale().x;
        float range = 0, size = 0, plainRange = 0, plainSize = 0;
        const Spread scaled = burst(2.0f, range, size);
        // This sizer cancels the template's scale: for 1.5 it is about 0.667, and the product is
        // 1.
        const Spread plain = burst(1.0f / t->transform().localScale().x, plainRange, plainSize);
        EXPECT_FLOAT_EQ(range, templateLight->range * s);
        EXPECT_FLOAT_EQ(size, templateSystem->startSize * s);
        // Fatal because the ratios below would mean little with a handful of particles and would
        // divide by zero with none.
        ASSERT_GT(scaled.count, 20) << "the burst went out";
        // The tolerance is an integer division: with 47 plain particles it is 4, so 45 scaled ones
        // pass while a doubled burst of 94 fails.
        EXPECT_NEAR(scaled.count, plain.count, plain.count / 10) << "one burst, not two";
        // Particles are drawn at random: the means agree within a quarter.
        EXPECT_NEAR(scaled.distance / plain.distance, s, 0.25 * s) << "spread out as far as its size";
        EXPECT_NEAR(scaled.speed / plain.speed, s, 0.25 * s);
    }
}

// The weapons share one scene and take turns in it, so each pass has to clear away whatever it
// made before the next player is created.
TEST_F(WeaponTemplatesTest, EveryWeaponRunsFromLaunchToTheEndOfItsEffects) {
    Ground();
    // Centred at z = 12 and 1 deep, the wall turns its near face to the player at z = 11.5.
    StaticBox({0, 2, 12}, {8, 4, 1}, "Wall");
    for (const std::string& name : TemplatesIn("weapons")) {
        SCOPED_TRACE(name);
        eng::GameObject* t = ContentTemplate(name);
        ASSERT_NE(t, nullptr);
        eng::GameObject* player = scene().CreateObject("Player");
        player->transform().SetPosition({0, 2, 0});
        auto* l = player->AddComponent<SLite>();
        l->launchPrefab = t;
        l->shotAU = {ContentTemplate("effects/shot")};
        world.Frame(kStep);
        // Fired weapons fly at the wall; placed ones go on the ground; the quake under the aim.
        const bool flies = t->GetComponent<eng::Rigidbody>() && t->GetComponent<Lrocket>();
        if (flies) {
            l->MShoot();
        } else if (t->GetComponent<EarthQuake>()) {
            // From a height of 2 this direction comes down to y = 0 at z = 6, well short of the
            // wall. The direction used for placed charges below does so at z = 4.
            player->transform().SetRotation(eng::LookRotation(glm::normalize(eng::Vec3(0, -2, 6))));
            l->PlaceEarthQuake();
        } else {
            player->transform().SetRotation(eng::LookRotation(glm::normalize(eng::Vec3(0, -2, 4))));
            l->Place();
            // The placed charge lives through a few frames before it is set off, so placing and
            // detonating are not tested within the same frame.
            world.RunFrames(5, kStep);
            l->Boom();
        }
        // Seven seconds is the limit for the flight, the fuse and the effects together. A template
        // whose effects last longer fails the counts below.
        world.RunGameSeconds(7.0, kStep);
        EXPECT_EQ(scene().CountWithTag("Rocket"), 0) << "every charge went off or expired";
        EXPECT_EQ(scene().CountWithTag("Explosion"), 0) << "every effect removed itself";
        EXPECT_EQ(l->bmbsc, 0);
        scene().Destroy(player);
        // Destroy is called while the object list is being walked, so this relies on the list
        // staying intact until the frame that follows.
        for (const auto& o : scene().objects())
            if (o->name != "Ground" && o->name != "Wall") scene().Destroy(o.get());
        world.Frame(kStep);
        // SL is static and outlives the player, so it is cleared before the next weapon gets a new
        // one.
        SLite::SL.Reset();
    }
}

TEST_F(WeaponTemplatesTest, FiredWeaponsShowThemselvesAndTheirEffectsAheadOfTheEyeAndBlowUpAtTheTarget) {
    // Shots leave from the eye. Nothing of a shot may be drawn at the eye (its tail over the crosshair,
    // sparks or flame glowing across the screen) or off to the side or above it (a glow in the sky):
    // meshes and particles stay in front, and the explosion appears where the shot meets the wall.
    Ground();
    StaticBox({0, 2, 12}, {8, 4, 1}, "Wall");
    // The aim is a unit vector, so a dot product with it is a distance in metres along the line of
    // fire.
    const eng::Vec3 eye(0, 2, 0), forward(0, 0, 1);
    int fired = 0;
    for (const std::string& name : TemplatesIn("weapons")) {
        eng::GameObject* t = ContentTemplate(name);
        ASSERT_NE(t, nullptr);
        if (!t->GetComponent<eng::Rigidbody>() || !t->GetComponent<Lrocket>()) continue;
        SCOPED_TRACE(name);
        ++fired;
        eng::GameObject* player = scene().CreateObject("Player");
        player->transform().SetPosition(eye);
        auto* l = player->AddComponent<SLite>();
        l->launchPrefab = t;
        l->scat = 0.0f;
        l->shotAU = {ContentTemplate("effects/shot")};
        world.Frame(kStep);
        l->MShoot();
        // Set by the first visual explosion and never cleared within a weapon. From then on
        // particles are no longer judged, while meshes still are.
        bool exploded = false;
        int nearMeshes = 0, strayParticles = 0;
        std::string firstStray;
        // Frames at 60 per second: what the player sees, frame after frame, until the blast is out.
        for (int frame = 0; frame < 120; ++frame) {
            for (const auto& o : scene().objects()) {
                if (o->removing() || o->name == "Ground" || o->name == "Wall") continue;
                // The distance is taken to the object's position, not to the edge of its mesh. An
                // object that stays near for three frames is counted three times.
                if (auto* r = o->GetComponent<eng::MeshRenderer>(); r && r->isActiveAndEnabled() &&
                                                                   glm::length(o->transform().position() - eye) < 2.0f)
                    ++nearMeshes;
                // Until the blast every particle belongs to the shot: none beside, behind or above the eye.
                if (auto* ps = o->GetComponent<eng::ParticleSystem>(); ps && ps->isActiveAndEnabled() && !exploded)
                    for (const eng::Particle& p : ps->particles()) {
                        const eng::Vec3 d = p.position - eye;
                        // A particle must be 0.6 m ahead and within about 45 degrees of the aim.
                        // An offset of (0, 1, 1) has a cosine of 0.71 and passes; (0, 1.5, 1) has
                        // 0.55 and is a stray. The distance test comes first, so a particle
                        // exactly at the eye is never normalized.
                        if (glm::dot(d, forward) < 0.6f || glm::dot(glm::normalize(d), forward) < 0.7f) {
                            // The first stray is described in full for the message, later ones are
                            // just counted.
                            if (strayParticles++ == 0)
                                firstStray = o->name + " at (" + std::to_string(p.position.x) + ", " + std::to_string(p.position.y) +
                                             ", " + std::to_string(p.position.z) + ") in frame " + std::to_string(frame);
                        }
                    }
            }
            for (const auto& o : scene().objects()) {
                // This loop comes after the particle check, so in the frame where the blast
                // appears its particles are still judged as the shot's. They pass as long as the
                // blast lies ahead.
                if (exploded || o->removing() || !o->CompareTag("Explosion") || !o->GetComponent<ExplosionVisual>()) continue;
                // The blast is where the shot struck: on the wall's face (or on the ground short of it, for
                // a heavy shell that dropped), not a shell's length behind it.
                exploded = true;
                const eng::Vec3 at = o->transform().position();
                // Accepts z from 10.9 up to the wall's centre plane at 12. A blast at 11.3 passes,
                // while one at 12.4 has gone through and fails unless it is close to the ground.
                const bool onWall = at.z > 11.5f - 0.6f && at.z < 12.0f;
                const bool onGround = at.y < 0.6f;
                EXPECT_TRUE(onWall || onGround) << "blast at (" << at.x << ", " << at.y << ", " << at.z << ")";
                EXPECT_NEAR(at.x, 0.0f, 0.5f);
            }
            world.Frame(1.0f / 60.0f);
        }
        // A rocket without a charge is not required to produce a visual explosion, but it is still
        // held to the mesh and particle checks.
        if (t->GetComponent<Charge>()) {
            EXPECT_TRUE(exploded) << "the shot reached the wall";
        }
        EXPECT_EQ(nearMeshes, 0) << "no part of the shot is drawn within 2 m of the eye";
        EXPECT_EQ(strayParticles, 0) << "every spark, flame and puff is ahead of the eye, towards the aim; first: " << firstStray;
        scene().Destroy(player);
        for (const auto& o : scene().objects())
            if (o->name != "Ground" && o->name != "Wall") scene().Destroy(o.get());
        world.RunGameSeconds(7.0, kStep);
        SLite::SL.Reset();
    }
    // Weapons that are not fired were skipped above, so this keeps the test from passing when the
    // filter matches too few.
    EXPECT_GE(fired, 4) << "shells and rockets were tried";
}

}  // namespace
