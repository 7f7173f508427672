// Rockets: launch speed against game speed, the paused start, the thrust cap, the wobble threshold,
// one-push objects, and the start-up removals.
#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "explosives/Lrocket.h"

namespace {

/// Stands in for the pause menu's class-wide kept game speed, read by name.
class KeptSpeedMenu : public eng::Component {
public:
    // Each case of the paused test writes this before its rocket starts. The 0.25 expected without
    // a menu class comes from the rocket itself, since this type is not registered at that point.
    static inline float gams = 0.25f;
    // Published as a static field, so the value can be read from the registered type alone, with
    // no instance in the scene.
    static void Reflect(eng::TypeBuilder<KeptSpeedMenu>& t) { t.StaticField("gams", &KeptSpeedMenu::gams); }
};

// Builds rockets and reads their velocity. A rocket acts in its first frame: there it draws its
// random factor, divides its speed by the game speed and launches. Anything a test wants the start
// to see must be set between MakeRocket and that frame.
class RocketTest : public ExplosivesTest {
protected:
    /// A rocket body (mass 1, no gravity, no drag) whose nose points along `nose`.
    Lrocket* MakeRocket(float speed, bool onceShot, eng::Vec3 nose = {0, 0, 1}) {
        eng::GameObject* go = Body({0, 10, 0}, 1.0f, false, 0.3f, "Rocket");
        go->transform().SetRotation(eng::LookRotation(nose));
        auto* r = go->AddComponent<Lrocket>();
        r->speed = speed;
        r->onceShot = onceShot;
        return r;
    }
    eng::Vec3 Velocity(const eng::GameObject& go) const { return go.GetComponent<eng::Rigidbody>()->velocity(); }
};

TEST_F(RocketTest, LaunchSpeedKeepsItsRealTimeValueAtEveryGameSpeed) {
    struct Case {
        float timeScale;
        float lo, hi;  // |velocity| range: speed × [0.9, 1.1] ÷ time scale × 0.5
    };
    const Case cases[] = {{1.0f, 4.5f, 5.5f}, {0.5f, 9.0f, 11.0f}, {0.25f, 18.0f, 22.0f}};
    // A diagonal nose makes the direction check meaningful, since a launch along a fixed world
    // axis would be 45° off.
    const eng::Vec3 nose = glm::normalize(eng::Vec3(1, 0, 1));
    for (const Case& c : cases) {
        for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << ", seed " << seed);
            // Reseeding for every rocket makes the draw repeatable. The four seeds sample the
            // random factor at different points of its range.
            world.random.Seed(seed);
            world.time.timeScale = c.timeScale;
            Lrocket* r = MakeRocket(10.0f, false, nose);
            eng::GameObject& go = r->gameObject();
            // No thrust may mix into the launch speed. All the frames of this test together give
            // 0.008 + 0.004 + 0.002 = 0.014 s of game time, still less than one fixed step of 0.02
            // s.
            world.Frame(0.001f);  // starts; too short a frame for a physics step
            const eng::Vec3 v = Velocity(go);
            EXPECT_GE(glm::length(v), c.lo);
            EXPECT_LE(glm::length(v), c.hi);
            EXPECT_GT(glm::dot(glm::normalize(v), nose), 0.9999f) << "along the nose";
            scene().Destroy(&go);
            world.Frame(0.001f);
        }
    }
}

TEST_F(RocketTest, PausedStartUsesTheMenuSpeedOrLaunchesAsAtSpeedOne) {
    struct Case {
        const char* name;
        bool menu;  // the pause menu's class is registered
        float gams;
        float factor;  // the divisor applied to the speed
    };
    // The case without a menu class must come first, because a registration is not undone and
    // holds for all later cases.
    const Case cases[] = {
        {"no menu class: its initial 0.25", false, 0.0f, 0.25f},
        {"the kept speed, with no menu object in the scene", true, 0.5f, 0.5f},
        {"kept speed 0 as well: speed one", true, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup keeps the third case from registering the type a second time.
        if (c.menu && !eng::TypeRegistry::Instance().Find("PauseMenu"))
            eng::TypeRegistry::Instance().Add<KeptSpeedMenu>("PauseMenu");
        KeptSpeedMenu::gams = c.gams;
        world.time.timeScale = 0.0f;
        Lrocket* r = MakeRocket(10.0f, false);
        world.Frame(kStep);
        // The random factor is in [0.9, 1.1]; the game-speed divisor is what is checked.
        EXPECT_GE(r->speed * c.factor, 9.0f - 1e-4f);
        EXPECT_LE(r->speed * c.factor, 11.0f + 1e-4f);
        EXPECT_TRUE(std::isfinite(glm::length(Velocity(r->gameObject()))));
        scene().Destroy(&r->gameObject());
        world.time.timeScale = 1.0f;
        world.Frame(kStep);
    }
}

TEST_F(RocketTest, ThrustStopsAboveTwentyThreeTimesTheSpeed) {
    struct Case {
        float startSpeed;  // set right after launch
        bool accelerates;
    };
    const Case cases[] = {{5.0f, true}, {22.0f, true}, {24.0f, false}, {40.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flying at " << c.startSpeed << " × speed");
        Lrocket* r = MakeRocket(1.0f, false);
        world.Frame(kStep);
        // Read after the start, because the random factor has changed the value of 1 by then and
        // the limit is a multiple of the final speed.
        const float speed = r->speed;
        r->rb->SetVelocity({0, 0, c.startSpeed * speed});
        world.Frame(kStep);  // the thrust asked for before the change lands here
        // Measured only after the leftover thrust has landed. Taken earlier, that last push would
        // look like acceleration in the cases above the limit.
        const float before = glm::length(Velocity(r->gameObject()));
        world.RunFrames(3, kStep);
        const float now = glm::length(Velocity(r->gameObject()));
        if (c.accelerates) {
            EXPECT_GT(now, before + 0.1f);
        } else {
            EXPECT_NEAR(now, before, 1e-3f);
        }
        scene().Destroy(&r->gameObject());
        world.Frame(kStep);
    }
}

// Whether a rocket wobbles is decided once, at its start, and shows as one extra routine. The
// limit itself does not count: 10 flies straight, 10.5 wobbles. The setting is class-wide, so it
// must be written before the rocket's first frame.
TEST_F(RocketTest, WobbleStartsOnlyAboveScatterTen) {
    struct Case {
        float scat;
        bool wobbles;
    };
    const Case cases[] = {{0.0f, false}, {10.0f, false}, {10.5f, true}, {60.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scatter " << c.scat);
        scenesettings::Scat = c.scat;
        // Taken as a baseline, so routines that other objects may own do not disturb the count.
        const std::size_t routines = world.routineCount();
        Lrocket* r = MakeRocket(1.0f, false);
        world.Frame(kStep);
        EXPECT_EQ(world.routineCount(), routines + (c.wobbles ? 1u : 0u));
        world.RunFrames(20, kStep);
        // The length of the difference between two unit vectors, which for small turns is nearly
        // the angle in radians. The rocket is made with the default nose along z, so it begins at
        // 0.
        const float turned = glm::length(r->transform().forward() - eng::kForward);
        if (c.wobbles) {
            EXPECT_GT(turned, 1e-4f) << "the nose wanders";
        } else {
            EXPECT_LT(turned, 1e-5f) << "flies straight";
        }
        scenesettings::Scat = 0.0f;  // a later change does not reach a rocket in flight
        world.RunFrames(2, kStep);
        EXPECT_EQ(world.routineCount(), routines + (c.wobbles ? 1u : 0u));
        scene().Destroy(&r->gameObject());
        world.Frame(kStep);
        EXPECT_EQ(world.routineCount(), routines) << "the routine ends with its rocket";
    }
}

TEST_F(RocketTest, OnePushObjectGetsOneForceLosesItsRocketAndGoesAfterFiveSeconds) {
    Lrocket* r = MakeRocket(10.0f, true);
    // Kept aside because the component removes itself in the first frame, after which `r` must not
    // be used, while the object flies on.
    eng::GameObject* go = &r->gameObject();
    eng::Ref<eng::GameObject> ref(go);
    world.random.Seed(3);
    world.Frame(kStep);
    EXPECT_EQ(go->GetComponent<Lrocket>(), nullptr) << "the rocket component removes itself";
    // forward × speed × 20 N for one fixed step on 1 kg: speed × 20 × step m/s.
    const float v = glm::length(Velocity(*go));
    EXPECT_GE(v, 9.0f * 20.0f * kStep - 1e-3f);
    EXPECT_LE(v, 11.0f * 20.0f * kStep + 1e-3f);
    world.RunFrames(10, kStep);
    EXPECT_NEAR(glm::length(Velocity(*go)), v, 1e-3f) << "no thrust follows";
    world.RunGameSeconds(4.6, kStep);  // 4.8 s after its start
    EXPECT_TRUE(ref);
    // Takes the age from about 4.82 s to 5.12 s, so the two checks enclose the five-second limit.
    world.RunGameSeconds(0.3, kStep);
    EXPECT_FALSE(ref);
}

// Built by hand because MakeRocket always adds a body. The launch needs one, so the whole object
// goes in its first frame and not just the component.
TEST_F(RocketTest, TemplateWithoutBodyRemovesItselfAtStart) {
    eng::GameObject* go = scene().CreateObject("NoBody");
    go->transform().SetPosition({0, 1, 0});
    go->AddComponent<Lrocket>()->speed = 10.0f;
    eng::Ref<eng::GameObject> ref(go);
    world.Frame(kStep);
    EXPECT_FALSE(ref);
}

TEST_F(RocketTest, SmokeAndLightChildrenFollowTheSceneSwitchesBeforeTheFirstFrame) {
    scenesettings* ss = Settings();
    struct Case {
        bool smoke, light;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        ss->Smoke = c.smoke;
        ss->Light = c.light;
        Lrocket* r = MakeRocket(1.0f, false);
        // The children are attached after the component was added but before the first frame, so
        // the switches must be applied at the start; at the wake these references are not yet set.
        // The Refs tell whether each child survived.
        eng::Ref<eng::GameObject> smok(scene().CreateObject("Smoke", &r->transform()));
        eng::Ref<eng::GameObject> light(scene().CreateObject("Light", &r->transform()));
        r->smok = smok;
        r->light = light;
        world.Frame(kStep);
        EXPECT_EQ(static_cast<bool>(smok), c.smoke);
        EXPECT_EQ(static_cast<bool>(light), c.light);
        scene().Destroy(&r->gameObject());
        world.Frame(kStep);
    }
}

}  // namespace
