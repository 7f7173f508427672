// Camera shake: a blast jolts the camera once, more for a nearer and stronger one, and the camera comes
// back exactly where the controls left it; an earthquake holds a tremor while it runs; the settings
// switch stops all of it and keeps the "NoShake" flag.
#include <gtest/gtest.h>

#include "explosives/EarthQuake.h"
#include "explosives/Explosion.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "menus/CameraShake.h"
#include "menus/RegisterMenusComponents.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

namespace {

// Tests count frames of this fixed step, so 60 frames are one second and 90 are 1.5 seconds.
constexpr float kDt = 1.0f / 60.0f;

// Every test gets a fresh world with one camera at a known place. The on switch is static and
// outlives the world, so it is set before and after each test; otherwise a test that turns it off
// would silence the shake in later ones.
struct CameraShakeTest : ::testing::Test {
    eng::World world;
    eng::PrefStore prefs{""};
    CameraShake* shake = nullptr;
    const eng::Vec3 eye{1.0f, 5.0f, -3.0f};

    void SetUp() override {
        eng::RegisterPhysicsComponents();
        eng::RegisterRenderComponents();
        RegisterSettingsComponents();
        RegisterExplosivesComponents();
        RegisterMenusComponents();
        scenesettings::ResetClassSettings();
        CameraShake::on = true;
        world.AddSystem<eng::PhysicsSystem>();
        world.SetService<eng::PrefStore>(&prefs);
        world.time.timeScale = 1.0f;
        eng::GameObject* cam = world.scene().CreateObject("Camera");
        cam->transform().SetPosition(eye);
        shake = cam->AddComponent<CameraShake>();
        // One frame runs with the camera alone, before any test adds a blast.
        world.Frame(kDt);
    }
    void TearDown() override { CameraShake::on = true; }

    eng::GameObject* Blast(eng::Vec3 at, float hit) {
        eng::GameObject* go = world.scene().CreateObject("Blast");
        go->SetTag("Explosion");
        go->transform().SetPosition(at);
        auto* e = go->AddComponent<Explosion>();
        e->Hit = hit;
        e->duration = 1.0f;
        return go;
    }
    // The camera rests at eye and nothing else in these tests moves it, so its distance from there
    // is the shake offset alone.
    float Offset() { return glm::length(shake->transform().position() - eye); }
};

TEST_F(CameraShakeTest, BlastStrengthFallsWithDistanceAndGrowsWithPush) {
    // Each step weakens just one factor: distance 2 to 15, push 80 to 40, then distance 15 to 40.
    // A failure therefore shows which factor is wrong. The starting value of 2 lies above the
    // maximum strength of 1, so the first case can pass.
    struct Case { float hit, distance; } const order[] = {{80, 2}, {80, 15}, {40, 15}, {40, 40}};
    float last = 2.0f;
    for (const Case& c : order) {
        const float s = shake->BlastShake(c.hit, c.distance);
        EXPECT_LT(s, last) << "hit " << c.hit << " at " << c.distance;
        EXPECT_GT(s, 0.0f);
        last = s;
    }
    EXPECT_EQ(shake->BlastShake(140, shake->reach + 1), 0.0f) << "beyond reach";
    EXPECT_LE(shake->BlastShake(1e6f, 0), 1.0f);
    // A push that is not a number must give exactly 0. If it leaked into the result, this check
    // would fail, because NaN equals nothing.
    EXPECT_EQ(shake->BlastShake(std::nanf(""), 3), 0.0f);
}

TEST_F(CameraShakeTest, ABlastJoltsOnceAndTheCameraComesBackExactly) {
    Blast(eye + eng::Vec3(0, 0, 4), 80.0f);
    float peak = 0.0f;
    for (int i = 0; i < 6; ++i) {
        world.Frame(kDt);
        // The largest offset over the six frames is kept, so one frame that happens to lie near
        // the resting place does not hide the jolt.
        peak = std::max(peak, Offset());
    }
    EXPECT_GT(peak, 0.02f) << "a near blast moves the view";
    EXPECT_LE(peak, shake->maxOffset * 1.01f);
    // The same blast still burning does not jolt again; the shake dies out in well under a second.
    for (int i = 0; i < 60; ++i) world.Frame(kDt);
    // The strength must reach exactly zero, while the position below is allowed a tiny rounding
    // error.
    EXPECT_EQ(shake->strength(), 0.0f);
    EXPECT_LT(Offset(), 1e-5f) << "no drift left behind";
}

TEST_F(CameraShakeTest, AFarBlastDoesNotShake) {
    Blast(eye + eng::Vec3(0, 0, shake->reach + 5), 140.0f);
    for (int i = 0; i < 5; ++i) world.Frame(kDt);
    // Exact equality is meant here: beyond reach the camera must not be moved even by a rounding
    // error.
    EXPECT_EQ(shake->transform().position(), eye);
}

TEST_F(CameraShakeTest, AnEarthquakeHoldsATremorWhileItRuns) {
    eng::GameObject* quake = world.scene().CreateObject("Quake");
    quake->SetTag("Explosion");
    // The quake lies about 7.1 units from the camera, the root of 5² + 5². It carries the same tag
    // as a blast but has an EarthQuake component instead of an Explosion.
    quake->transform().SetPosition(eye + eng::Vec3(0, -5, 5));
    quake->AddComponent<EarthQuake>();
    for (int i = 0; i < 90; ++i) world.Frame(kDt);
    EXPECT_GT(shake->strength(), 0.3f) << "still shaking after 1.5 s";
    // Removing the object ends the tremor, and one further second is allowed for the strength to
    // fade to zero.
    world.scene().Destroy(quake);
    for (int i = 0; i < 60; ++i) world.Frame(kDt);
    EXPECT_EQ(shake->strength(), 0.0f);
    EXPECT_LT(Offset(), 1e-5f);
}

TEST_F(CameraShakeTest, SwitchedOffNothingMovesAndTheFlagIsRead) {
    CameraShake::on = false;
    Blast(eye + eng::Vec3(0, 0, 3), 140.0f);
    for (int i = 0; i < 10; ++i) {
        world.Frame(kDt);
        // The position is checked after every frame, so a jolt that had already died out by the
        // last frame would still be caught.
        ASSERT_EQ(shake->transform().position(), eye);
    }
    // A new shake component reads the kept flag.
    CameraShake::on = true;
    // An empty string is enough, because the presence of the key is what counts. The switch was
    // set to true just before, so the false seen below can only come from the new component
    // reading the key.
    prefs.SetString(CameraShake::kNoShake, "");
    world.scene().CreateObject("Second")->AddComponent<CameraShake>();
    world.Frame(kDt);
    EXPECT_FALSE(CameraShake::on);
    prefs.DeleteKey(CameraShake::kNoShake);
    world.scene().CreateObject("Third")->AddComponent<CameraShake>();
    world.Frame(kDt);
    EXPECT_TRUE(CameraShake::on);
}

}  // namespace
