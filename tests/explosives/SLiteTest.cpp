// The launcher: placing on the aimed surface, firing with scatter, the live-charge count and its text,
// detonate-all, clear, the earthquake drop, automatic fire and its stored interval, and publishing.
#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "explosives/Charge.h"
#include "explosives/Explosion.h"
#include "explosives/SLite.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace {

// Drives the launcher against a ground plane and a set of small templates, checking what appears,
// where, and what the counter text says. Placing, firing, detonating and clearing are called
// directly, as the interface would call them, while automatic fire runs through frames. The
// launcher keeps its own running count, but a dying charge triggers a recount by the "Rocket" tag
// on the launcher published in the static SLite::SL. That reference outlives a single launcher, so
// tests that build several in turn reset it between cases. Templates live in a separate store, so
// scene searches find only the created copies.
class LauncherTest : public ExplosivesTest {
public:
    // The base set-up must run first: it registers the component types and prepares the world that
    // the ground and the templates are built in.
    void SetUp() override {
        ExplosivesTest::SetUp();
        Ground();
        chargeTemplate = Template("Placed Charge");
        // The tag is how live charges are found and counted, so a charge without it would not
        // appear in any recount.
        chargeTemplate->SetTag("Rocket");
        chargeTemplate->AddComponent<eng::BoxCollider>()->size = eng::Vec3(0.2f);
        chargeTemplate->AddComponent<Charge>()->detonationForce = 1e6f;
        // Has neither a charge nor a body, so it is not counted, and automatic fire places it
        // instead of firing it.
        dummyTemplate = Template("Dummy");
        bulletTemplate = Template("Bullet");
        bulletTemplate->AddComponent<eng::Rigidbody>()->useGravity = false;
        shotTemplate = Template("Shot Effect");
        countText = scene().CreateObject("Count")->AddComponent<eng::Text>();
    }
    /// A launcher at `pos` aiming at `target`.
    SLite* Launcher(eng::Vec3 pos, eng::Vec3 target, eng::GameObject* prefab) {
        eng::GameObject* go = scene().CreateObject("Player");
        go->transform().SetPosition(pos);
        go->transform().SetRotation(eng::LookRotation(glm::normalize(target - pos)));
        auto* l = go->AddComponent<SLite>();
        l->launchPrefab = prefab;
        l->bombsT = countText;
        l->shotAU = {shotTemplate};
        return l;
    }
    int Named(const std::string& name) {
        int n = 0;
        // Skips objects already marked for removal. They stay in the scene list until the frame
        // ends and would otherwise be counted as present.
        for (const auto& o : world.scene().objects()) n += o->name == name && !o->removing() ? 1 : 0;
        return n;
    }

    // These members are public because the case tables form pointers such as
    // &LauncherTest::chargeTemplate inside classes derived from this one, which C++ does not allow
    // for protected members.
    eng::GameObject* chargeTemplate = nullptr;
    eng::GameObject* dummyTemplate = nullptr;
    eng::GameObject* bulletTemplate = nullptr;
    eng::GameObject* shotTemplate = nullptr;
    eng::Text* countText = nullptr;
};

TEST_F(LauncherTest, PlaceCreatesOnTheAimedSurfaceAndCountsOnlyCharges) {
    struct Case {
        const char* name;
        eng::GameObject* LauncherTest::*prefab;
        eng::Vec3 target;
        int created;
        int count;
    };
    const Case cases[] = {
        {"a charge on the ground", &LauncherTest::chargeTemplate, {0, 0, 0}, 1, 1},
        {"a template without a charge", &LauncherTest::dummyTemplate, {0, 0, 0}, 1, 0},
        {"aimed at the sky", &LauncherTest::chargeTemplate, {0, 50, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SLite* l = Launcher({0, 3, -6}, c.target, this->*c.prefab);
        world.Frame(kStep);
        // The created number is a difference, so copies left over from an earlier case do not
        // count. The dummy, for one, has no "Rocket" tag and survives the clean-up below.
        const int before = Named((this->*c.prefab)->name);
        countText->text = "stale";
        l->Place();
        EXPECT_EQ(Named((this->*c.prefab)->name) - before, c.created);
        EXPECT_EQ(l->bmbsc, c.count);
        EXPECT_EQ(countText->text, std::to_string(c.count) + "/1000") << "rewritten, hit or miss";
        if (c.created) {
            eng::GameObject* placed = nullptr;
            for (const auto& o : scene().objects())
                if (o->name == (this->*c.prefab)->name) placed = o.get();
            EXPECT_LT(glm::length(placed->transform().position() - eng::Vec3(0, 0, 0)), 1e-3f) << "at the hit point";
            EXPECT_LT(glm::length(placed->transform().up() - eng::kUp), 1e-4f) << "upright on the ground";
        }
        // A charge left at the origin would stand in the way of the next case, whose ray aims at
        // the same point and would hit the 0.2 box before the ground.
        for (eng::GameObject* go : scene().FindGameObjectsWithTag("Rocket")) scene().Destroy(go);
        scene().Destroy(&l->gameObject());
        world.Frame(kStep);
        SLite::SL.Reset();
    }
}

TEST_F(LauncherTest, PlacedChargeStandsOnTheSurfaceNormal) {
    // A roof tilted 30° about z: the charge's up axis becomes the roof's normal.
    eng::GameObject* roof = StaticBox({0, 5, 0}, {6, 0.5f, 6}, "Roof");
    roof->transform().SetRotation(eng::EulerToQuat({0, 0, 30}));
    // The small offset in z keeps the aim off the exact vertical, where a look rotation has no
    // definite roll. The expected normal is the roof's own up axis, about (-0.5, 0.866, 0).
    SLite* l = Launcher({0, 12, -0.5f}, {0, 5, 0}, chargeTemplate);
    world.Frame(kStep);
    l->Place();
    ASSERT_EQ(l->bmbsc, 1);
    eng::GameObject* placed = scene().FindWithTag("Rocket");
    EXPECT_LT(glm::length(placed->transform().up() - roof->transform().up()), 1e-3f);
}

TEST_F(LauncherTest, AtTheMaximumPlaceAndFireDoNothing) {
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    world.Frame(kStep);
    // Written directly to avoid making 999 real charges. Place adds one to this number without
    // recounting the scene, so the next call reaches 1000 with a single charge present.
    l->bmbsc = 999;
    l->Place();
    l->Place();
    EXPECT_EQ(Named("Placed Charge"), 1) << "the second call made nothing";
    EXPECT_EQ(l->bmbsc, 1000);
    EXPECT_EQ(countText->text, "1000/1000");
    countText->text = "kept";
    l->MShoot();
    EXPECT_EQ(Named("Placed Charge"), 1);
    EXPECT_EQ(Named("Shot Effect"), 0) << "no shot effect either";
    EXPECT_EQ(countText->text, "kept") << "and no text";
    l->Boom();
    EXPECT_EQ(countText->text, "0/1000");
}

TEST_F(LauncherTest, FiredShotsScatterWithinTheSettingAndZeroKeepsTheExactAim) {
    SLite* l = Launcher({0, 3, -6}, {0.3f, 1, 4}, bulletTemplate);
    // Lets the launcher start before its aim is read and its scatter is overwritten.
    world.Frame(kStep);
    const eng::Quat aim = l->transform().rotation();
    l->scat = 0.0f;
    l->MShoot();
    eng::GameObject* shot = scene().Find("Bullet");
    ASSERT_NE(shot, nullptr);
    // The same rotation, to the rounding of the transform's normalisation.
    const eng::Quat q = shot->transform().rotation();
    EXPECT_NEAR(q.x, aim.x, 1e-7f);
    EXPECT_NEAR(q.y, aim.y, 1e-7f);
    EXPECT_NEAR(q.z, aim.z, 1e-7f);
    EXPECT_NEAR(q.w, aim.w, 1e-7f);
    EXPECT_EQ(l->bmbsc, 0) << "a shot without a charge is not counted";

    l->scat = 10.0f;
    float widest = 0.0f;
    for (int i = 0; i < 40; ++i) l->MShoot();
    // The exact first shot is among these bullets with an angle of about 0. It cannot raise the
    // maximum, so the lower bound still shows that real scatter took place.
    for (const auto& o : scene().objects())
        if (o->name == "Bullet") widest = std::max(widest, glm::angle(glm::inverse(aim) * o->transform().rotation()));
    // Each quaternion component moves by at most 0.01: within about 2.3° in all.
    EXPECT_GT(widest, glm::radians(0.1f));
    // Four components each off by 0.01 make an error of at most 0.02 in length. The angle is twice
    // that, 0.04 rad or about 2.3°, and the bound leaves a little room above it.
    EXPECT_LT(widest, glm::radians(2.5f));
}

TEST_F(LauncherTest, ShotEffectKeepsTheAimAndGoesAfterAFifthOfASecond) {
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, bulletTemplate);
    world.Frame(kStep);
    // Five times the scatter of the previous test, so an effect that shared the bullet's scatter
    // would clearly miss the tight angle limit.
    l->scat = 50.0f;
    l->MShoot();
    eng::GameObject* effect = scene().Find("Shot Effect");
    ASSERT_NE(effect, nullptr);
    const eng::Quat d = glm::inverse(l->transform().rotation()) * effect->transform().rotation();
    EXPECT_LT(glm::angle(d), 1e-3f) << "no scatter on the effect";
    eng::Ref<eng::GameObject> ref(effect);
    world.RunGameSeconds(0.15, kStep);
    EXPECT_TRUE(ref);
    // Brings the effect's age from 0.15 s to 0.25 s, so the two checks lie on either side of 0.2
    // s.
    world.RunGameSeconds(0.1, kStep);
    EXPECT_FALSE(ref);
}

TEST_F(LauncherTest, BoomDetonatesEveryChargeAndRecountLeavesOutTheDyingOne) {
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    world.Frame(kStep);
    l->Boom();
    EXPECT_EQ(countText->text, "0/1000") << "nothing live";
    for (int i = 0; i < 10; ++i) l->Place();
    world.Frame(kStep);
    ASSERT_EQ(l->bmbsc, 10);
    auto charges = scene().FindGameObjectsWithTag("Rocket");
    // Dead recounts at once, within the call. The dying charge still carries its tag in the scene,
    // so the recount has to leave it out: ten tagged objects, nine counted.
    charges[3]->GetComponent<Charge>()->Dead();
    EXPECT_EQ(scene().CountWithTag("Rocket"), 10) << "the dying charge is present until the frame ends";
    EXPECT_EQ(l->bmbsc, 9);
    EXPECT_EQ(countText->text, "9/1000");
    // Removes the dying charge for good, so the following detonation meets exactly nine.
    world.Frame(kStep);
    l->Boom();
    EXPECT_EQ(l->bmbsc, 0);
    EXPECT_EQ(countText->text, "0/1000");
    // One field comes from the charge that died earlier and nine from Boom.
    EXPECT_EQ(scene().FindObjectsOfType<Explosion>().size(), 10u) << "one field per detonated charge";
    world.Frame(kStep);
    EXPECT_EQ(scene().CountWithTag("Rocket"), 0);
}

TEST_F(LauncherTest, ClearAllRemovesChargesAndExplosions) {
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    world.Frame(kStep);
    for (int i = 0; i < 3; ++i) l->Place();
    // One charge is blown up first so that an explosion field exists beside the two live charges
    // and both kinds have to be cleared.
    scene().FindGameObjectsWithTag("Rocket")[0]->GetComponent<Charge>()->Dead();
    ASSERT_EQ(l->bmbsc, 2);
    l->ClearAll();
    EXPECT_EQ(countText->text, "0/1000");
    world.Frame(kStep);
    EXPECT_EQ(scene().CountWithTag("Rocket"), 0);
    EXPECT_EQ(scene().CountWithTag("Explosion"), 0);
}

TEST_F(LauncherTest, ShootDispatchesOnTheLaunchMode) {
    struct Case {
        int useType;
        const char* made;  // name of what appears
        eng::Vec3 where;
    };
    // Mode 7 stands for values without a branch of their own: it drops the template on the ground
    // plane just as mode 2 does. Mode 1 creates no copy of the template and is checked after the
    // loop.
    const Case cases[] = {
        {0, "Bullet", {0, 3, -6}},  // fired from the launcher
        {2, "Bullet", {0, 0, 0}},   // earthquake: dropped on the ground plane
        {7, "Bullet", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "useType " << c.useType);
        SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, bulletTemplate);
        l->useType = c.useType;
        world.Frame(kStep);
        l->Shoot();
        eng::GameObject* made = scene().Find(c.made);
        ASSERT_NE(made, nullptr);
        EXPECT_LT(glm::length(made->transform().position() - c.where), 1e-3f);
        // Destroying inside the loop does not disturb the iteration, because the object stays in
        // the list until the frame ends.
        for (const auto& o : scene().objects())
            if (o->name == "Bullet" || o->name == "Shot Effect") scene().Destroy(o.get());
        scene().Destroy(&l->gameObject());
        world.Frame(kStep);
        SLite::SL.Reset();
    }
    // Mode 1 detonates instead.
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    l->useType = 1;
    world.Frame(kStep);
    l->Place();
    l->Shoot();
    EXPECT_EQ(l->bmbsc, 0);
    EXPECT_EQ(scene().FindObjectsOfType<Explosion>().size(), 1u);
}

TEST_F(LauncherTest, EarthquakeAimedAtARoofAppearsAtHeightZeroTurnedByTheYawOnly) {
    StaticBox({3, 19.75f, 5}, {8, 0.5f, 8}, "Roof");  // top face at height 20
    SLite* l = Launcher({-4, 30, -9}, {3, 20, 5}, dummyTemplate);
    l->useType = 2;
    world.Frame(kStep);
    // No charges exist in the scene, so the 4 is only a marker: either an increment or a recount
    // would change it.
    l->bmbsc = 4;
    l->Shoot();
    eng::GameObject* quake = scene().Find("Dummy");
    ASSERT_NE(quake, nullptr);
    EXPECT_NEAR(quake->transform().position().x, 3.0f, 1e-3f);
    // The hit point is (3, 20, 5) on the roof. Its x and z are kept and its height is replaced by
    // 0, so the quake lands on the ground plane below the roof.
    EXPECT_FLOAT_EQ(quake->transform().position().y, 0.0f);
    EXPECT_NEAR(quake->transform().position().z, 5.0f, 1e-3f);
    EXPECT_LT(glm::length(quake->transform().up() - eng::kUp), 1e-4f) << "no pitch, no roll";
    // The aim is (7, -10, 14) before normalising. Without its height it becomes (7, 0, 14), about
    // (0.447, 0, 0.894), which is the heading the quake must take.
    eng::Vec3 flatAim = l->transform().forward();
    flatAim.y = 0.0f;
    EXPECT_LT(glm::length(quake->transform().forward() - glm::normalize(flatAim)), 1e-3f) << "the launcher's yaw";
    EXPECT_EQ(l->bmbsc, 4) << "the count is not touched";
    // A miss places nothing.
    l->transform().SetRotation(eng::LookRotation({0, 1, 0.1f}));
    l->Shoot();
    EXPECT_EQ(Named("Dummy"), 1);
}

TEST_F(LauncherTest, AutomaticFireKeepsRealTimeSpacingAtHalfSpeed) {
    struct Case {
        eng::GameObject* LauncherTest::*prefab;
        const char* made;
    };
    // With a body the template is fired; without one it is placed (whatever the launch mode).
    const Case cases[] = {{&LauncherTest::bulletTemplate, "Bullet"}, {&LauncherTest::dummyTemplate, "Dummy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        world.time.timeScale = 0.5f;
        SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, this->*c.prefab);
        // In this mode Shoot would detonate. Copies that still appear show that automatic fire
        // chooses by the template's body and not by the mode.
        l->useType = 1;
        world.Frame(1.0f / 60.0f);
        l->SetAutoSpeed(1.0f);
        l->ToggleAutoShoot(true);
        std::vector<double> shots;
        int seen = 0;
        // 60 × 45 / 10 is 270 frames of 1/60 s. At one shot per real second that gives shots near
        // 1, 2, 3 and 4 s, so four. An interval counted in game time would take 2 s of real time
        // at half speed and give only two.
        for (int f = 0; f < 60 * 45 / 10; ++f) {  // 4.5 s of real time
            world.Frame(1.0f / 60.0f);
            const int now = Named(c.made);
            if (now > seen) shots.push_back(world.time.realtimeSinceStartup);
            seen = now;
        }
        ASSERT_EQ(shots.size(), 4u);
        // A shot can only fall on a frame, so the spacing may be off by about one frame. The
        // tolerance is one and a half, 25 ms.
        for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 1.0, 1.5 / 60.0);
        l->ToggleAutoShoot(false);
        // Two seconds of real time, long enough for two more shots if the switch had not worked.
        world.RunFrames(120, 1.0f / 60.0f);
        EXPECT_EQ(Named(c.made), seen) << "switched off";
        EXPECT_FLOAT_EQ(prefs.GetFloat("AutoGunTime", -1.0f), 1.0f) << "the interval is stored on every toggle";
        for (const auto& o : scene().objects())
            if (o->name == c.made || o->name == "Shot Effect") scene().Destroy(o.get());
        scene().Destroy(&l->gameObject());
        world.time.timeScale = 1.0f;
        world.Frame(kStep);
        SLite::SL.Reset();
    }
}

TEST_F(LauncherTest, DisablingTheLauncherTurnsTheToggleOffAndItStaysOff) {
    eng::GameObject* hud = scene().CreateObject("Auto Toggle");
    auto* toggle = hud->AddComponent<eng::Toggle>();
    toggle->SetIsOnWithoutNotify(false);
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, bulletTemplate);
    l->autotgl = toggle;
    // Ties the toggle to the launcher by component and method name. Changing the toggle therefore
    // calls ToggleAutoShoot, which is how switching the toggle off also ends the firing.
    toggle->onValueChanged.bindings.push_back({&l->gameObject(), "SLite", "ToggleAutoShoot", {}});
    world.Frame(kStep);
    l->SetAutoSpeed(4.0f);
    toggle->SetIsOn(true);
    ASSERT_TRUE(l->autoshoot);
    l->gameObject().SetActive(false);  // the pause menu hides the launcher
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(l->autoshoot);
    // A rate of 4 shots per second is stored as its interval, 1 / 4 = 0.25 s. The store happens
    // because switching off passes through ToggleAutoShoot as well.
    EXPECT_FLOAT_EQ(prefs.GetFloat("AutoGunTime", -1.0f), 0.25f);
    world.RunFrames(5, kStep);
    l->gameObject().SetActive(true);
    // 60 × 0.02 = 1.2 s would leave room for four shots at this interval, so a count of 0 shows
    // that firing did not resume.
    world.RunFrames(60, kStep);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(Named("Bullet"), 0) << "nothing fires after resuming";
}

TEST_F(LauncherTest, WakeRestoresTheStoredIntervalThroughTheRateSlider) {
    struct Case {
        const char* name;
        bool stored;
        float interval;
        float slider;
        float autotime;
    };
    // The slider holds a rate and the store an interval, each the inverse of the other. A stored
    // 0.1 s asks for a rate of 10, is clipped to 5 and comes back as 0.2 s; a stored 10 s asks for
    // 0.1, is clipped to 0.25 and becomes 4 s. A stored 0 has no inverse, so the rate of 1 is
    // used.
    const Case cases[] = {
        {"nothing stored: 1 s", false, 0.0f, 1.0f, 1.0f},
        {"half a second", true, 0.5f, 2.0f, 0.5f},
        {"faster than the slider allows: clipped", true, 0.1f, 5.0f, 0.2f},
        {"slower than the slider allows: clipped", true, 10.0f, 0.25f, 4.0f},
        {"an unusable stored value is refused", true, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::LogCapture log;
        if (c.stored)
            prefs.SetFloat("AutoGunTime", c.interval);
        else
            prefs.DeleteKey("AutoGunTime");
        auto* slider = scene().CreateObject("Rate")->AddComponent<eng::Slider>();
        slider->SetMinValue(0.25f);
        slider->SetMaxValue(5.0f);
        // A starting value that no case expects, so a wake that left the slider alone would fail
        // every case.
        slider->SetValueWithoutNotify(3.0f);
        // The slider is set on the launcher before it wakes, as scene content does.
        scene().BeginBatch();
        eng::GameObject* go = scene().CreateObject("Player");
        auto* l = go->AddComponent<SLite>();
        l->autotmSlid = slider;
        scene().EndBatch();
        // Read straight after the batch ends with no frame between, so the restoring has to happen
        // in the wake itself.
        EXPECT_FLOAT_EQ(slider->value(), c.slider);
        EXPECT_FLOAT_EQ(l->autotime, c.autotime);
        if (c.stored && c.interval == 0.0f) { EXPECT_EQ(LinesContaining(log, "AutoGunTime"), 1); }
        scene().Destroy(go);
        scene().Destroy(&slider->gameObject());
        world.Frame(kStep);
        SLite::SL.Reset();
    }
}

// The interval is the inverse of the rate, so 0 would divide by zero and -2 would give a negative
// wait. A refused rate leaves the earlier interval of 1 / 4 = 0.25 s in force and writes one log
// line.
TEST_F(LauncherTest, RateOfZeroIsRefused) {
    eng::LogCapture log;
    SLite* l = Launcher({0, 3, -6}, {0, 0, 0}, bulletTemplate);
    l->SetAutoSpeed(4.0f);
    l->SetAutoSpeed(0.0f);
    l->SetAutoSpeed(-2.0f);
    EXPECT_FLOAT_EQ(l->autotime, 0.25f);
    EXPECT_EQ(LinesContaining(log, "refused"), 2);
}

TEST_F(LauncherTest, FirstLiveLauncherIsPublishedAndChargesReportToIt) {
    SLite* first = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    SLite* second = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    EXPECT_EQ(SLite::SL.Get(), first);
    scene().Destroy(&first->gameObject());
    world.Frame(kStep);
    // The second launcher is still alive but does not move up. Publishing happens only when a
    // launcher wakes and finds none published, which is why the third one takes the place.
    EXPECT_FALSE(SLite::SL) << "a removed launcher reads as unpublished";
    SLite* third = Launcher({0, 3, -6}, {0, 0, 0}, chargeTemplate);
    EXPECT_EQ(SLite::SL.Get(), third);
    second->Place();
    second->Place();
    scene().FindGameObjectsWithTag("Rocket")[0]->GetComponent<Charge>()->Dead();
    // The second launcher placed both charges, yet the third holds the result: the recount finds
    // two tagged charges, leaves out the dying one and writes 1 to the published launcher.
    EXPECT_EQ(third->bmbsc, 1) << "the dying charge recounts on the published launcher";
    SLite::SL.Reset();
    // Index 1 is the other charge, because no frame has run and the dying one is still listed at
    // index 0. With nothing published, its death must get by without a recount.
    scene().FindGameObjectsWithTag("Rocket")[1]->GetComponent<Charge>()->Dead();  // no launcher: skipped
}

}  // namespace
