// What the device really renders, through OpenAL's loopback output: gains, panning, distance and pitch
// reach the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTestClips.h"
#include "platform/core/World.h"

namespace {

using eng::AudioSource;
using eng::AudioSystem;
using eng::Vec3;

constexpr int kRate = 44100;

struct Levels {
    float peakLeft = 0.0f, peakRight = 0.0f;
    int lastSound = -1;  // last frame above the noise floor
    float peak() const { return std::max(peakLeft, peakRight); }
};

class LoopbackAudio : public ::testing::Test {
protected:
    void SetUp() override {
        audio = &world.AddSystem<AudioSystem>(eng::AudioOutput::Loopback, kRate);
        if (!audio->hasDevice()) GTEST_SKIP() << "OpenAL offers no loopback device here";
        camera = world.scene().CreateObject("camera");
        camera->SetTag("MainCamera");
        ASSERT_TRUE(audio->AddClip(eng::test::ToneClip("tone", 1.0, kRate, 0.5f)));
        ASSERT_TRUE(audio->AddClip(eng::test::ToneClip("blip", 0.1, kRate, 0.5f)));
    }

    AudioSource* MakeSource(Vec3 position = Vec3(0.0f), const char* clip = "tone") {
        auto* go = world.scene().CreateObject("speaker");
        go->transform().SetPosition(position);
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        return s;
    }

    /// Applies the sources' settings (one frame), then renders `frames` and measures them, skipping
    /// the first `skip` frames while the mixer's gain ramps settle.
    Levels Render(int frames, int skip = 2048) {
        world.Frame(0.0f);
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        audio->RenderLoopback(out, frames);
        Levels l;
        for (int f = 0; f < frames; ++f) {
            const float left = std::fabs(out[2 * f]), right = std::fabs(out[2 * f + 1]);
            if (std::max(left, right) > 1e-3f) l.lastSound = f;
            if (f < skip) continue;
            l.peakLeft = std::max(l.peakLeft, left);
            l.peakRight = std::max(l.peakRight, right);
        }
        return l;
    }

    /// Peak of `s` alone, played afresh.
    float PeakOf(AudioSource& s) {
        s.Play();
        const float peak = Render(8192).peak();
        s.Stop();
        Render(1024);
        return peak;
    }

    eng::World world;
    AudioSystem* audio = nullptr;
    eng::GameObject* camera = nullptr;
};

TEST_F(LoopbackAudio, HalfTheVolumeRendersHalfTheAmplitude) {
    AudioSource* s = MakeSource();
    const float full = PeakOf(*s);
    ASSERT_GT(full, 0.1f) << "nothing was rendered";
    s->volume = 0.5f;
    EXPECT_NEAR(PeakOf(*s) / full, 0.5f, 0.01f);
    s->volume = 0.0f;
    EXPECT_LT(PeakOf(*s), 1e-4f);
}

TEST_F(LoopbackAudio, MasterVolumeScalesEverything) {
    AudioSource* s = MakeSource();
    const float full = PeakOf(*s);
    audio->SetMasterVolume(0.5f);
    EXPECT_NEAR(PeakOf(*s) / full, 0.5f, 0.01f);
    audio->SetMasterVolume(0.0f);
    EXPECT_LT(PeakOf(*s), 1e-4f);
}

TEST_F(LoopbackAudio, DistanceAttenuatesAndSidesPanRelativeToTheListener) {
    // Straight ahead at twice the full-volume distance: half as loud as at that distance.
    AudioSource* near = MakeSource(Vec3(0.0f, 0.0f, 2.0f));
    AudioSource* far = MakeSource(Vec3(0.0f, 0.0f, 4.0f));
    for (AudioSource* s : {near, far}) {
        s->spatialBlend = 1.0f;
        s->minDistance = 2.0f;
    }
    EXPECT_NEAR(PeakOf(*far) / PeakOf(*near), 0.5f, 0.01f);

    // With the listener turned to face +x, a source at +x is in front and one at +z is on its left.
    AudioSource* right = MakeSource(Vec3(3.0f, 0.0f, 0.0f));
    right->spatialBlend = 1.0f;
    right->Play();
    Levels l = Render(8192);
    EXPECT_GT(l.peakRight, 2.0f * l.peakLeft) << "a source on the right must be louder on the right";
    right->Stop();

    camera->transform().SetEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    AudioSource* left = MakeSource(Vec3(0.0f, 0.0f, 3.0f));
    left->spatialBlend = 1.0f;
    left->Play();
    l = Render(8192);
    EXPECT_GT(l.peakLeft, 2.0f * l.peakRight) << "turning the listener must move the source to its left";
}

TEST_F(LoopbackAudio, PitchTwoPlaysAClipInHalfItsLength) {
    AudioSource* s = MakeSource(Vec3(0.0f), "blip");
    s->pitch = 2.0f;
    s->Play();
    const Levels l = Render(kRate / 5);
    // 0.1 s at pitch 2 lasts 0.05 s: 2205 frames (give the resampler a few frames either way).
    EXPECT_NEAR(l.lastSound, kRate / 20, 64);
    world.Frame(0.0f);
    EXPECT_FALSE(s->isPlaying()) << "the device finished the clip but the source still says it plays";

    // The same clip held at pitch 0 stays silent and keeps playing.
    s->pitch = 0.0f;
    s->Play();
    EXPECT_EQ(Render(4096).lastSound, -1);
    world.Frame(0.0f);
    EXPECT_TRUE(s->isPlaying());
    s->pitch = 1.0f;
    const Levels resumed = Render(kRate / 5, 0);
    EXPECT_NEAR(resumed.lastSound, kRate / 10, 64);
}

}  // namespace
