// The earthquake source: pulses that rock nearby bodies back and forth, fade with distance and over
// the quake's length, leave far and layer-4 bodies alone, and end with the source's removal.
#include <limits>

#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "explosives/EarthQuake.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/ParticleSystem.h"

namespace {

class EarthQuakeTest : public ExplosivesTest {
protected:
    EarthQuake* Quake(eng::Vec3 at, float radius = 10.0f, float duration = 2.0f) {
        eng::GameObject* go = scene().CreateObject("Quake");
        go->SetTag("Explosion");
        go->transform().SetPosition(at);
        scene().BeginBatch();  // fields set before the wake, as a template's are
        auto* q = go->AddComponent<EarthQuake>();
        q->radius = radius;
        q->duration = duration;
        q->interval = 0.1f;
        q->strength = 2.0f;
        q->lift = 0.0f;
        scene().EndBatch();
        return q;
    }
    static float Horizontal(eng::Vec3 v) { return glm::length(eng::Vec3(v.x, 0.0f, v.z)); }
};

TEST_F(EarthQuakeTest, PulsesRockNearBodiesBackAndForthAndFadeWithDistance) {
    eng::GameObject* near = Body({1.0f, 0.5f, 0}, 1.0f);
    eng::GameObject* mid = Body({6.0f, 0.5f, 0}, 50.0f);
    eng::GameObject* far = Body({15.0f, 0.5f, 0}, 1.0f);
    eng::GameObject* exempt = Body({-1.0f, 0.5f, 0}, 1.0f);
    exempt->SetLayer(4);
    world.Frame(kStep);
    EarthQuake* q = Quake({0, 0, 0});
    eng::Ref<eng::GameObject> ref(&q->gameObject());

    // Watch the near body's horizontal velocity: it must change direction from pulse to pulse.
    int flips = 0;
    float peakNear = 0.0f, peakMid = 0.0f;
    eng::Vec3 last{0.0f};
    for (int i = 0; i < 100 && ref; ++i) {
        world.Frame(kStep);
        const eng::Vec3 v = near->GetComponent<eng::Rigidbody>()->velocity();
        if (glm::dot(v, last) < 0.0f) ++flips;
        if (Horizontal(v) > 1e-3f) last = v;
        peakNear = std::max(peakNear, Horizontal(v));
        peakMid = std::max(peakMid, Horizontal(mid->GetComponent<eng::Rigidbody>()->velocity()));
    }
    EXPECT_FALSE(ref) << "the source removes itself after its duration";
    EXPECT_GE(flips, 5) << "rocking, not a single shove";
    EXPECT_GT(peakNear, 0.5f);
    EXPECT_GT(peakMid, 0.05f) << "mass does not matter, distance does";
    EXPECT_LT(peakMid, peakNear);
    EXPECT_LT(glm::length(far->GetComponent<eng::Rigidbody>()->velocity()), 1e-4f) << "out of reach";
    EXPECT_LT(glm::length(exempt->GetComponent<eng::Rigidbody>()->velocity()), 1e-4f) << "layer 4 is never pushed";
}

TEST_F(EarthQuakeTest, StrengthRisesAndFallsOverTheQuake) {
    EarthQuake* q = Quake({0, 0, 0}, 10.0f, 4.0f);
    EXPECT_FLOAT_EQ(q->Envelope(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(q->Envelope(2.0f), 1.0f);
    EXPECT_NEAR(q->Envelope(1.0f), q->Envelope(3.0f), 1e-5f);
    EXPECT_LT(q->Envelope(0.2f), q->Envelope(1.0f));
    EXPECT_FLOAT_EQ(q->Envelope(4.0f), 0.0f);
}

// The game's earthquake as the launcher drops it: the rumble plays from the first moments, grows and
// fades with the quake, holds while the game is paused and stops with the quake; dust rises from the
// ground over the quake's reach (not from a ball around its centre, half of it under the ground) for
// as long as it runs, and settles after it instead of vanishing.
TEST_F(EarthQuakeTest, RumbleAndGroundDustFollowTheQuakeFromStartToEnd) {
    auto& audio = world.AddSystem<eng::AudioSystem>(eng::AudioOutput::Null);
    eng::AudioClip clip;
    clip.name = "quake_rumble";
    clip.sampleRate = 1000;
    clip.channels = 1;
    clip.samples.assign(1000, 100);
    ASSERT_TRUE(audio.AddClip(clip));
    Ground();
    eng::GameObject* tmpl = ContentTemplate("weapons/earthquake");
    ASSERT_NE(tmpl, nullptr);
    const eng::Vec3 at{3.0f, 0.0f, -2.0f};
    eng::GameObject* go = world.Instantiate(*tmpl, at, eng::QuatIdentity());
    EarthQuake* q = go->GetComponent<EarthQuake>();
    ASSERT_NE(q, nullptr);
    eng::Ref<eng::GameObject> source(go);
    eng::Ref<eng::AudioSource> rumble = q->rumble;
    eng::Ref<eng::ParticleSystem> dust = q->dust;
    ASSERT_TRUE(rumble) << "the quake has a rumble";
    ASSERT_TRUE(dust) << "the quake raises dust";
    EXPECT_EQ(rumble->clip, "quake_rumble");
    EXPECT_TRUE(rumble->loop);

    // Volume over the quake, sampled every game second; dust born this frame, checked where it is born.
    std::vector<float> volume;
    float farthest = 0.0f;
    int born = 0, misplaced = 0;
    const float reach = q->radius;
    const float length = q->duration;
    for (double t = 0.0; t < length - 0.1; t += kStep) {
        world.Frame(kStep);
        ASSERT_TRUE(rumble && dust);
        if (t > 0.1) {
            ASSERT_TRUE(rumble->isPlaying()) << "rumble silent at " << t << " s";
        }
        for (const eng::Particle& p : dust->particles()) {
            if (p.age != 0.0f) continue;  // born this frame, still where it was born
            ++born;
            const eng::Vec3 d = p.position - at;
            const float h = glm::length(eng::Vec3(d.x, 0.0f, d.z));
            farthest = std::max(farthest, h);
            if (h > reach || d.y < -0.01f || d.y > 0.5f) ++misplaced;
        }
        if (std::fmod(t + 1e-6, 0.5) < kStep) volume.push_back(rumble->volume);
    }
    EXPECT_GT(born, 200) << "dust all through the quake";
    EXPECT_EQ(misplaced, 0) << "dust is born on the ground within the quake's reach";
    EXPECT_GT(farthest, 0.6f * reach) << "dust rises over the whole patch of ground, not only at the centre";
    ASSERT_GE(volume.size(), 7u);
    const float peak = *std::max_element(volume.begin(), volume.end());
    EXPECT_GT(volume[1], 0.2f * peak) << "heard from the first half second";
    EXPECT_NEAR(volume[4], peak, 0.05f * peak) << "loudest at the height of the quake";
    EXPECT_LT(volume.back(), 0.7f * peak) << "fading with the quake";
    EXPECT_LE(peak, 1.0f);

    // Paused: the rumble holds, no new dust.
    world.time.timeScale = 0.0f;
    world.Frame(kStep);
    EXPECT_EQ(rumble->pitch, 0.0f);
    world.time.timeScale = 1.0f;

    world.RunGameSeconds(0.3, kStep);
    EXPECT_FALSE(source) << "the source removes itself after its quake";
    EXPECT_FALSE(rumble) << "the rumble goes with it";
    EXPECT_EQ(audio.playingCount(), 0) << "nothing plays on after the quake";
    ASSERT_TRUE(dust) << "the raised dust settles on its own";
    EXPECT_FALSE(dust->isPlaying());
    EXPECT_GT(dust->particleCount(), 0);
    world.RunGameSeconds(4.0, kStep);
    EXPECT_FALSE(dust) << "and is removed once it has settled";
}

TEST_F(EarthQuakeTest, UnusableSettingsAreRefusedWithALogLine) {
    eng::LogCapture log;
    eng::GameObject* go = scene().CreateObject("Quake");
    scene().BeginBatch();
    auto* q = go->AddComponent<EarthQuake>();
    q->radius = -3.0f;
    q->interval = 0.0f;
    q->loudness = std::numeric_limits<float>::quiet_NaN();
    scene().EndBatch();
    EXPECT_EQ(LinesContaining(log, "refused"), 2);
    EXPECT_GT(q->radius, 0.0f);
    EXPECT_GT(q->interval, 0.0f);
    EXPECT_EQ(q->loudness, EarthQuake().loudness);
}

}  // namespace
