// The earthquake source: pulses that rock nearby bodies back and forth, fade with distance and over
// the quake's length, leave far and layer-4 bodies alone, and end with the source's removal.
#include <glm/geometric.hpp>

#include "ExplosivesFixture.h"
#include "explosives/EarthQuake.h"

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

TEST_F(EarthQuakeTest, UnusableSettingsAreRefusedWithALogLine) {
    eng::LogCapture log;
    eng::GameObject* go = scene().CreateObject("Quake");
    scene().BeginBatch();
    auto* q = go->AddComponent<EarthQuake>();
    q->radius = -3.0f;
    q->interval = 0.0f;
    scene().EndBatch();
    EXPECT_EQ(LinesContaining(log, "refused"), 1);
    EXPECT_GT(q->radius, 0.0f);
    EXPECT_GT(q->interval, 0.0f);
}

}  // namespace
