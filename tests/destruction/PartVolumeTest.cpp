// Sticky parts and the impact sound's volume and pitch.
#include <gtest/gtest.h>

#include "DestructionWorld.h"
#include "destruction/Part.h"
#include "destruction/Volume.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"

namespace {

// Checks that a Part welds its object to bodies it touches during its first 0.7 s of real time,
// and that a Volume drives the loudness and pitch of its AudioSource. The Part tests drop one box
// onto another or onto the ground and count the joints left behind. Game speed is class-wide: a
// test writes scenesettings::rate and then calls SetSpeed to apply it. This follows PlayScene,
// because the settings component has to exist first.
constexpr float kFrame = 1.0f / 60.0f;

// Builds a unit cube. Without a body it is a static collider, which a Part has nothing to weld to.
eng::GameObject* Box(eng::Scene& s, const char* name, eng::Vec3 at, bool body) {
    eng::GameObject* go = s.CreateObject(name);
    go->transform().SetPosition(at);
    go->AddComponent<eng::BoxCollider>()->size = eng::Vec3(1.0f);
    if (body) go->AddComponent<eng::Rigidbody>();
    return go;
}

TEST(Part, WeldsToABodyItTouchesEarly) {
    DestructionWorld w;
    PlayScene(w, 0);
    eng::Scene& s = w.world.scene();
    eng::GameObject* base = Box(s, "Base", {0.0f, 0.5f, 0.0f}, true);
    // The gap to the base is 0.1, which takes about 0.14 s to fall at speed 1, well inside the
    // sticky period.
    eng::GameObject* sticky = Box(s, "Sticky", {0.0f, 1.6f, 0.0f}, true);
    sticky->AddComponent<Part>();
    // Speed 1 so that it lands well within 0.7 s of real time.
    scenesettings::rate = 1.0f;
    scenesettings::SS->SetSpeed();
    // 20 frames are a third of a second: the box has landed and the Part still exists.
    w.world.RunFrames(20, kFrame);
    std::vector<eng::FixedJoint*> joints = Joints(*sticky);
    ASSERT_GE(joints.size(), 1u) << "landing on a body welds";
    for (eng::FixedJoint* j : joints) {
        EXPECT_EQ(j->connectedBody.Get(), base->GetComponent<eng::Rigidbody>());
        EXPECT_FALSE(j->enableCollision);
        // Force and torque are checked separately against the same range, with no fixed ratio
        // between them as there is for block welds.
        EXPECT_GE(j->breakForce, 72.0f);
        EXPECT_LE(j->breakForce, 96.0f);
        EXPECT_GE(j->breakTorque, 72.0f);
        EXPECT_LE(j->breakTorque, 96.0f);
    }
    EXPECT_TRUE(Joints(*base).empty()) << "the joint sits on the part's object";
    // Brings the total to 60 frames, or 1 s, past the 0.7 s limit.
    w.world.RunFrames(40, kFrame);
    EXPECT_EQ(sticky->GetComponent<Part>(), nullptr) << "gone after 0.7 s of real time";
    EXPECT_EQ(Joints(*sticky).size(), joints.size()) << "its joints stay";
}

TEST(Part, IgnoresStaticObjects) {
    DestructionWorld w;
    PlayScene(w, 0);
    eng::GameObject* sticky = Box(w.world.scene(), "Sticky", {0.0f, 0.6f, 0.0f}, true);
    sticky->AddComponent<Part>();
    scenesettings::rate = 1.0f;
    scenesettings::SS->SetSpeed();
    // Half a second is enough to land and still inside the sticky period, so the missing joint is
    // due to the static ground and not to the Part having expired.
    w.world.RunFrames(30, kFrame);
    EXPECT_TRUE(Joints(*sticky).empty()) << "the ground has no body";
}

TEST(Part, StickyPeriodCountsRealTimeAlsoWhilePaused) {
    DestructionWorld w;
    PlayScene(w, 0);
    eng::Scene& s = w.world.scene();
    Box(s, "Base", {0.0f, 0.5f, 0.0f}, true);
    // The gap of 1.5 keeps the boxes apart while the game is paused, so there is no early contact
    // to weld on.
    eng::GameObject* sticky = Box(s, "Sticky", {0.0f, 3.0f, 0.0f}, true);
    sticky->AddComponent<Part>();
    scenesettings::rate = 0.0f;
    scenesettings::SS->SetSpeed();
    w.world.RunFrames(45, kFrame);  // 0.75 s of real time, paused
    EXPECT_EQ(sticky->GetComponent<Part>(), nullptr);
    scenesettings::rate = 1.0f;
    scenesettings::SS->SetSpeed();
    // The fall takes about 0.55 s, so one second covers the landing.
    w.world.RunFrames(60, kFrame);
    // Resting on the base puts the centre near 1.5. Without this check a box still in the air
    // would also pass the joint test.
    EXPECT_LT(sticky->transform().position().y, 2.0f) << "it did fall onto the base";
    EXPECT_TRUE(Joints(*sticky).empty()) << "too late to stick";
}

TEST(Volume, LoudnessFollowsTheMultiplierAndTheEffectsVolume) {
    struct Case {
        float fxv, mult, volume;
    } cases[] = {{0.2f, 0.6f, 0.12f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.25f, 0.25f}, {0.5f, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        DestructionWorld w;
        PlayScene(w, 0);
        // Set after PlayScene and before SetMultiplier, which multiplies the two and writes the
        // source at once, with no frame needed: 0.2 * 0.6 = 0.12.
        scenesettings::FXV = c.fxv;
        eng::GameObject* go = w.world.scene().CreateObject("Sound");
        auto* source = go->AddComponent<eng::AudioSource>();
        auto* volume = go->AddComponent<Volume>();
        volume->AS = source;
        volume->SetMultiplier(c.mult);
        EXPECT_FLOAT_EQ(volume->mult, c.mult);
        EXPECT_NEAR(source->volume, c.volume, 1e-6) << "FXV " << c.fxv << " mult " << c.mult;
    }
}

TEST(Volume, PitchFollowsTheGameSpeedAfterTheFirstFrame) {
    for (float speed : {0.3f, 1.0f, 0.0f}) {
        SCOPED_TRACE(speed);
        DestructionWorld w;
        w.LoadContent();
        PlayScene(w, 0);
        // Applied before the spawn, because the pitch is first taken when the sound wakes.
        scenesettings::rate = speed;
        scenesettings::SS->SetSpeed();
        eng::GameObject* sound = w.Spawn("impacts/stone", {0.0f, 1.0f, 0.0f});
        ASSERT_TRUE(sound);
        eng::AudioSource* source = sound->GetComponent<eng::AudioSource>();
        Volume* volume = sound->GetComponent<Volume>();
        ASSERT_EQ(volume->AS.Get(), source) << "the template's reference points at its own source";
        // The wake pitch is 1.3 times the game speed, so 0.39 at speed 0.3; the first frame then
        // brings it down to 0.3. At speed 0 both are zero.
        EXPECT_FLOAT_EQ(source->pitch, speed * 1.3f) << "at wake";
        EXPECT_FLOAT_EQ(source->volume, 1.0f * 0.2f);
        w.world.Frame(kFrame);
        EXPECT_FLOAT_EQ(source->pitch, speed) << "from the first frame update";
    }
}

}  // namespace
