// Scene settings: the wake sequence against the preference store and remote settings, class-wide
// values across scenes, and the game-speed operation.
#include <gtest/gtest.h>

#include "destruction/DestructionWorld.h"
#include "settings/scenesettings.h"

namespace {

// One starting state and the settings expected after the scene wakes. The setup callback fills the
// preference store and the remote settings, and the remaining fields are the values the wake
// should derive from them.
struct FirstRunCase {
    const char* label;
    std::function<void(eng::PrefStore&, eng::MemoryRemoteSettings&)> setup;
    int type;
    float scat;
    bool proDest;
    int maxDebris;
    float rate;
    float explMult;
};

class SceneSettingsWake : public ::testing::TestWithParam<FirstRunCase> {};

TEST_P(SceneSettingsWake, LoadsTheStoreInOrder) {
    const FirstRunCase& c = GetParam();
    DestructionWorld w(false);
    // The stores must be filled before the scene is created, because the component reads them in
    // its wake and the checks below see the result of that single read.
    c.setup(*w.prefs, w.remote);
    scenesettings* ss = w.NewSettingsScene();
    ASSERT_EQ(scenesettings::SS.Get(), ss) << "published when it wakes";
    EXPECT_EQ(scenesettings::type, c.type);
    EXPECT_FLOAT_EQ(scenesettings::Scat, c.scat);
    EXPECT_EQ(ss->ProDest, c.proDest);
    EXPECT_EQ(ss->maxDebris, c.maxDebris);
    EXPECT_FLOAT_EQ(scenesettings::rate, c.rate);
    EXPECT_FLOAT_EQ(ss->ExplMult, c.explMult);
    // The default of -1 lies outside the expected range, so a key that was never written fails the
    // check instead of passing by chance.
    EXPECT_FLOAT_EQ(w.prefs->GetFloat("ExplosionMult", -1.0f), c.explMult) << "the clamped value is stored";
    EXPECT_FLOAT_EQ(w.world.time.timeScale, c.rate);
    // The physics step scales with the speed: at rate 0.3 it is 0.3 * 0.031 / 0.9, about 0.01033
    // seconds.
    EXPECT_NEAR(w.world.time.fixedDeltaTime, c.rate * 0.031f / 0.9f, 1e-6);
    EXPECT_FLOAT_EQ(w.prefs->GetFloat("GameSpeed", -1.0f), c.rate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneSettingsWake,
    ::testing::Values(FirstRunCase{"EmptyStore", [](eng::PrefStore&, eng::MemoryRemoteSettings&) {}, 0, 0.0f,
                                   false, 200, 0.3f, 2.0f},
                      FirstRunCase{"OnlyTypeStored",
                                   [](eng::PrefStore& p, eng::MemoryRemoteSettings&) { p.SetInt("type", 3); },
                                   3, 0.0f, true, 200, 0.3f, 2.0f},
                      FirstRunCase{"StoredValues",
                                   [](eng::PrefStore& p, eng::MemoryRemoteSettings&) {
                                       // Each value here differs from the one an empty store
                                       // gives, so a key that is ignored shows up. Across the rows
                                       // ProDest is expected true for each type other than 0.
                                       p.SetInt("type", 2);
                                       p.SetFloat("Scat", 4.5f);
                                       p.SetInt("debrisLimit", 75);
                                       p.SetFloat("GameSpeed", 0.6f);
                                       p.SetFloat("ExplosionMult", 3.0f);
                                   },
                                   2, 4.5f, true, 75, 0.6f, 3.0f},
                      FirstRunCase{"RemoteAboveRange",
                                   [](eng::PrefStore&, eng::MemoryRemoteSettings& r) {
                                       // 10 is above the upper bound, so 4 is expected both in the
                                       // component and back in the store.
                                       r.SetFloat("ExplosionMult", 10.0f);
                                   },
                                   0, 0.0f, false, 200, 0.3f, 4.0f},
                      FirstRunCase{"RemoteBelowRange",
                                   [](eng::PrefStore& p, eng::MemoryRemoteSettings& r) {
                                       // The stored 3 is itself within range, so the expected 0.25
                                       // shows that the remote value takes precedence and that its
                                       // 0.1 is then raised to the lower bound.
                                       p.SetFloat("ExplosionMult", 3.0f);
                                       r.SetFloat("ExplosionMult", 0.1f);
                                   },
                                   0, 0.0f, false, 200, 0.3f, 0.25f},
                      FirstRunCase{"StoredMultiplierClamped",
                                   [](eng::PrefStore& p, eng::MemoryRemoteSettings&) {
                                       // With no remote value the stored one is used, and it
                                       // passes through the same clamp: 9 becomes 4.
                                       p.SetFloat("ExplosionMult", 9.0f);
                                   },
                                   0, 0.0f, false, 200, 0.3f, 4.0f},
                      // Damaged values that the formulas cannot take are brought into range.
                      FirstRunCase{"DamagedLevelAndLimit",
                                   [](eng::PrefStore& p, eng::MemoryRemoteSettings&) {
                                       // A type below -1 comes out as -1 rather than 0, so ProDest
                                       // is still true, while a negative debris limit becomes 0.
                                       p.SetInt("type", -7);
                                       p.SetInt("debrisLimit", -3);
                                   },
                                   -1, 0.0f, true, 0, 0.3f, 2.0f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SceneSettings, FirstRunKeepsInitialValuesOfAbsentKeys) {
    DestructionWorld w(false);
    w.NewSettingsScene();
    EXPECT_EQ(scenesettings::col, 1);
    EXPECT_EQ(scenesettings::explosion, 1);
    EXPECT_EQ(scenesettings::explosionpack, 1);
    EXPECT_FLOAT_EQ(scenesettings::reloadmultiply, 1.0f);
    EXPECT_FLOAT_EQ(scenesettings::sens, 1.0f);
    EXPECT_FLOAT_EQ(scenesettings::MscV, 0.2f);
    EXPECT_FLOAT_EQ(scenesettings::FXV, 0.2f);
    EXPECT_FLOAT_EQ(scenesettings::FOV, 60.0f);
    EXPECT_FLOAT_EQ(scenesettings::MastV, 1.0f);
    EXPECT_NEAR(w.world.time.fixedDeltaTime, 0.010333f, 1e-6);
    // The wake touches no key but these two.
    EXPECT_EQ(w.prefs->Keys(), (std::vector<std::string>{"ExplosionMult", "GameSpeed"}));
}

TEST(SceneSettings, SecondSceneKeepsClassValuesOfAbsentKeys) {
    DestructionWorld w(false);
    scenesettings* first = w.NewSettingsScene();
    // The reference reads false once its component is destroyed, which makes it possible to ask
    // about the first component later without touching the raw pointer.
    const eng::Ref<scenesettings> firstRef(first);
    // What the panels would change during play, without storing it.
    scenesettings::liteexpl = 0;
    scenesettings::FOV = 75.0f;
    scenesettings::Scat = 12.0f;
    // These two go into the store only, so the second wake has to load them; the three assignments
    // above change only the class-wide values.
    w.prefs->SetFloat("sens", 2.5f);
    w.prefs->SetInt("col", 3);

    scenesettings* second = w.NewSettingsScene();
    EXPECT_FALSE(firstRef) << "the first scene's component went with its scene";
    EXPECT_EQ(scenesettings::SS.Get(), second);
    EXPECT_EQ(scenesettings::liteexpl, 0) << "never loaded: keeps what was set";
    EXPECT_FLOAT_EQ(scenesettings::FOV, 75.0f) << "absent key: unchanged";
    EXPECT_FLOAT_EQ(scenesettings::Scat, 0.0f) << "absent Scat reads as 0";
    EXPECT_FLOAT_EQ(scenesettings::sens, 2.5f);
    EXPECT_EQ(scenesettings::col, 3);
    EXPECT_EQ(second->maxDebris, 200) << "instance settings start afresh";
}

TEST(SceneSettings, SettingsWakeBeforeOtherComponentsOfTheScene) {
    DestructionWorld w(false);
    // A component created earlier in the scene still finds SS at its wake.
    struct Reader : eng::Component {
        // Stays false if Awake never runs, so a reader that is not woken fails the test too.
        bool sawSettings = false;
        void Awake() override { sawSettings = scenesettings::SS.Get() != nullptr; }
    };
    Reader* reader = nullptr;
    w.NewScene([&](eng::Scene& s) {
        // The reader is added first on purpose: waking in plain creation order would run it before
        // SS is set.
        reader = s.CreateObject("Reader")->AddComponent<Reader>();
        s.CreateObject("Settings")->AddComponent<scenesettings>();
    });
    EXPECT_TRUE(reader->sawSettings);
}

// changesStep tells whether the speed is high enough to alter the physics step and the stored
// GameSpeed; the time scale follows the rate in either case.
struct SpeedCase {
    float rate;
    float timeScale;
    bool changesStep;
};

TEST(SceneSettings, SetSpeedAppliesAndStoresOnlyAboveThePauseThreshold) {
    // The pairs close in on the threshold: 0.004 still counts as a pause, while 0.005 already
    // changes the step and is stored.
    const SpeedCase cases[] = {{0.0f, 0.0f, false},
                               {0.004f, 0.004f, false},
                               {1.0f, 1.0f, true},
                               {0.05f, 0.05f, true},
                               {0.005f, 0.005f, true}};
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.rate);
        // A new world per case restores the stored speed of 0.3 that the pause branch expects to
        // find untouched.
        DestructionWorld w(false);
        scenesettings* ss = w.NewSettingsScene();
        const float stepBefore = w.world.time.fixedDeltaTime;
        scenesettings::rate = c.rate;
        ss->SetSpeed();
        EXPECT_FLOAT_EQ(w.world.time.timeScale, c.timeScale);
        if (c.changesStep) {
            // 0.0344444 is 0.031 / 0.9, the step at speed 1; at 0.05 the step is about 0.00172.
            EXPECT_NEAR(w.world.time.fixedDeltaTime, c.rate * 0.0344444f, 1e-6);
            EXPECT_FLOAT_EQ(w.prefs->GetFloat("GameSpeed"), c.rate);
        } else {
            EXPECT_FLOAT_EQ(w.world.time.fixedDeltaTime, stepBefore);
            EXPECT_FLOAT_EQ(w.prefs->GetFloat("GameSpeed"), 0.3f);
        }
    }
}

TEST(SceneSettings, SetSpeedRefusesANonNumberAndPauses) {
    DestructionWorld w(false);
    scenesettings* ss = w.NewSettingsScene();
    const float step = w.world.time.fixedDeltaTime;
    scenesettings::rate = std::numeric_limits<float>::quiet_NaN();
    ss->SetSpeed();
    // A NaN compares unequal to everything, itself included, so this passes only if the rate was
    // really replaced by zero.
    EXPECT_EQ(scenesettings::rate, 0.0f);
    EXPECT_EQ(w.world.time.timeScale, 0.0f);
    EXPECT_EQ(w.world.time.fixedDeltaTime, step);
    EXPECT_FLOAT_EQ(w.prefs->GetFloat("GameSpeed"), 0.3f);
}

// Step and time scale shrink together, so the number of steps per real second does not depend on
// the speed. At 0.3, one real second advances game time by 0.3, and 0.3 / 0.010333 is about 29.
TEST(SceneSettings, SpeedOneRunsAboutTwentyNinePhysicsStepsPerRealSecond) {
    DestructionWorld w(false);
    scenesettings* ss = w.NewSettingsScene();
    for (float r : {1.0f, 0.3f, 0.05f}) {
        scenesettings::rate = r;
        ss->SetSpeed();
        const double start = w.world.time.fixedTime;
        // 60 frames of 1/60 second make up one real second.
        w.world.RunFrames(60, 1.0f / 60.0f);
        // The step count is recovered from the time advanced, so the step length must stay
        // constant during the run.
        const double steps = (w.world.time.fixedTime - start) / w.world.time.fixedDeltaTime;
        EXPECT_NEAR(steps, 29.0, 1.5) << "speed " << r;
    }
}

}  // namespace
