// Audio sources on the null device: what game logic reads back (playing state, time, clip length,
// loudness) behaves as set, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/app/LogCapture.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/WavBytes.h"
#include "platform/audio/AudioTestClips.h"
#include "platform/core/Reflect.h"
#include "platform/core/World.h"
#include "platform/prefs/TempDir.h"

namespace {

using eng::AudioSource;
using eng::AudioSystem;
using eng::Vec3;

// An end of playback can only be noticed at a frame boundary, so the lengths expected in these
// tests are multiples of this step: 0.8 s is 16 frames and 0.75 s is 15. A length between two
// steps would be measured too long.
constexpr float kStep = 0.05f;  // real seconds per frame

// Gives each test its own world with an audio system on the null device and a single clip,
// one_second. Tests move playback on by running frames, so results depend on the steps they pass
// and not on the machine's clock.
class NullAudio : public ::testing::Test {
protected:
    // Runs before each test, so registering the audio components has to stand being repeated
    // within one process. A failed assertion here keeps the test body from running with the clip
    // absent.
    void SetUp() override {
        eng::RegisterAudioComponents();
        audio = &world.AddSystem<AudioSystem>(eng::AudioOutput::Null);
        ASSERT_TRUE(audio->AddClip(eng::test::ToneClip("one_second", 1.0)));
    }

    /// A source that does not play on wake, configured by `setup`.
    AudioSource* MakeSource(const std::string& clip = "one_second", Vec3 position = Vec3(0.0f)) {
        // The caller gets a borrowed pointer: the component belongs to the object created here,
        // and that object to the world's scene.
        auto* go = world.scene().CreateObject("speaker");
        go->transform().SetPosition(position);
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        return s;
    }

    /// Real seconds from now until `s` stops playing (frames of kStep), or -1 when it plays on.
    double SecondsUntilStopped(AudioSource& s, double limit = 30.0) {
        // Steps the world and looks at the source after each frame, so the result is the end of
        // the frame in which it stopped and is never less than one step. The limit ends the loop
        // for a source that is looping or held at pitch 0.
        const double start = world.time.realtimeSinceStartup;
        while (world.time.realtimeSinceStartup - start < limit) {
            world.Frame(kStep);
            if (!s.isPlaying()) return world.time.realtimeSinceStartup - start;
        }
        // A negative result cannot be mistaken for a measured time, so comparing it with an
        // expected length fails clearly.
        return -1.0;
    }

    eng::World world;
    // Borrowed from the world, which holds the system; it is set in SetUp and valid as long as the
    // world is.
    AudioSystem* audio = nullptr;
};

TEST_F(NullAudio, ConstructionSaysTheNullDeviceIsUsed) {
    // The capture has to exist before the system is constructed, because the line looked for is
    // written during construction.
    eng::LogCapture log(eng::LogChannel::Engine);
    AudioSystem headless(eng::AudioOutput::Null);
    EXPECT_FALSE(headless.hasDevice());
    EXPECT_EQ(headless.deviceName(), "null");
    EXPECT_TRUE(log.Contains("null device")) << "no log line names the null device";
}

TEST_F(NullAudio, DefaultOutputFallsBackSilentlyWhenNoDeviceOpens) {
    eng::LogCapture log(eng::LogChannel::Engine);
    AudioSystem output(eng::AudioOutput::Default);
    // Whichever happens on this machine, the log says it.
    if (output.hasDevice()) EXPECT_TRUE(log.Contains("playing on")) << "device opened without a log line";
    else EXPECT_TRUE(log.Contains("using the null device")) << "fell back without a log line";
}

TEST_F(NullAudio, PlaysForTheClipLengthDividedByThePitch) {
    struct Case {
        float pitch;
        double seconds;
    };
    // Length is the clip's one second divided by pitch. At 1.25 each frame moves the position by
    // 0.0625 s, so 16 frames reach the end, which is 0.8 s of real time.
    for (const Case c : {Case{1.0f, 1.0}, Case{2.0f, 0.5}, Case{0.5f, 2.0}, Case{1.25f, 0.8}}) {
        AudioSource* s = MakeSource();
        s->pitch = c.pitch;
        EXPECT_FLOAT_EQ(s->clipLength(), 1.0f);
        s->Play();
        ASSERT_TRUE(s->isPlaying());
        // One frame is run by hand so that the position can be read while the clip is still
        // playing, even at pitch 2, where it is then at 0.1 s.
        world.Frame(kStep);
        EXPECT_NEAR(s->time(), kStep * c.pitch, 1e-4) << "pitch " << c.pitch;
        // This measurement starts after the frame already run, which is why kStep is added back
        // below: at pitch 2 it is 0.45 + 0.05 = 0.5 s.
        const double rest = SecondsUntilStopped(*s);
        EXPECT_NEAR(rest + kStep, c.seconds, 1e-6) << "pitch " << c.pitch;
        // A source that ran out goes back to the start instead of staying at the end of its clip.
        EXPECT_EQ(s->time(), 0.0f);
    }
}

TEST_F(NullAudio, GameSpeedDoesNotStretchPlaybackButPitchZeroHoldsIt) {
    AudioSource* s = MakeSource();
    world.time.timeScale = 0.25f;  // slow motion: game time crawls, the clip still runs in real time
    s->Play();
    // If playback followed game time, a scale of 0.25 would stretch this to 4 s.
    EXPECT_NEAR(SecondsUntilStopped(*s), 1.0, 1e-6);

    s->pitch = 0.0f;  // what the effects' pitch follower sets when the game is paused
    s->Play();
    world.RunFrames(4, kStep);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    // 200 frames are 10 s, ten times the clip's length, so a hold that merely slowed playback or
    // expired on a real-time deadline would be caught.
    world.RunFrames(200, kStep);
    EXPECT_TRUE(s->isPlaying()) << "a held sound must not run out";
    // The pitch is changed on a source that is already playing, without another Play. Nothing was
    // consumed during the hold, so the full second is still to come.
    s->pitch = 1.0f;
    EXPECT_NEAR(SecondsUntilStopped(*s), 1.0, 1e-6);

    s->pitch = -2.0f;  // counts as 0
    s->Play();
    // 40 frames are 2 s, long enough for the clip to end if the negative pitch were used as its
    // absolute value, while a position moving backwards would fail the check for exactly 0.
    world.RunFrames(40, kStep);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_F(NullAudio, LoopingWrapsAndStopPauseAndSeekBehave) {
    AudioSource* s = MakeSource();
    s->loop = true;
    s->Play();
    world.RunFrames(50, kStep);  // 2.5 s
    ASSERT_TRUE(s->isPlaying());
    // 2.5 s of a one-second clip wraps twice and leaves 0.5 s.
    EXPECT_NEAR(s->time(), 0.5, 1e-4);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    world.RunFrames(20, kStep);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5, 1e-4) << "paused time went on";
    // Two more frames add 0.1 s to the 0.5 s at which the source was paused, so playback carries
    // on from there and does not restart.
    world.RunFrames(2, kStep);
    EXPECT_NEAR(s->time(), 0.6, 1e-4);

    s->SetTime(0.95f);
    // 0.95 s plus one step of 0.05 s reaches the end exactly. With loop set, that counts as a wrap
    // to 0 and not as a position of 1.
    world.Frame(kStep);
    EXPECT_NEAR(s->time(), 0.0, 1e-4);
    s->SetTime(5.0f);  // clamped to the clip
    EXPECT_LE(s->time(), 1.0f);

    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    // loop is still set here, so these frames show that looping does not revive a stopped source.
    world.RunFrames(5, kStep);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(NullAudio, AudibleGainIsMasterVolumeTimesTheSourceVolume) {
    AudioSource* s = MakeSource();
    s->Play();
    struct Case {
        float volume, master, heard;
    };
    // The gain is the product of both volumes, as in 0.5 × 0.5 = 0.25, and values outside the
    // range are limited: a volume of 1.5 is heard as 1 and -0.3 as 0.
    for (const Case c : {Case{1.0f, 1.0f, 1.0f}, Case{0.12f, 1.0f, 0.12f}, Case{0.5f, 0.5f, 0.25f}, Case{0.0f, 1.0f, 0.0f},
                         Case{1.5f, 1.0f, 1.0f}, Case{-0.3f, 1.0f, 0.0f}, Case{0.6f, 0.0f, 0.0f}}) {
        s->volume = c.volume;
        audio->SetMasterVolume(c.master);
        EXPECT_FLOAT_EQ(audio->masterVolume(), c.master);
        // No frame runs between setting the volumes and reading the gain, so it has to be worked
        // out from the current values and not from a figure stored at Play or at the last frame.
        EXPECT_NEAR(audio->AudibleGain(*s), c.heard, 1e-6) << "volume " << c.volume << " master " << c.master;
        EXPECT_EQ(s->volume, c.volume) << "the field keeps what was set";
    }
    s->Stop();
    EXPECT_EQ(audio->AudibleGain(*s), 0.0f);
}

TEST_F(NullAudio, MasterVolumeIsClampedAndRefusesNaN) {
    eng::LogCapture log(eng::LogChannel::Engine);
    // 0.4 differs from both ends of the range, so a NaN that had been clamped to 0 or 1 instead of
    // being refused would show. NaN compares false with every number, so it needs a check of its
    // own.
    audio->SetMasterVolume(0.4f);
    audio->SetMasterVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(audio->masterVolume(), 0.4f);
    EXPECT_TRUE(log.Contains("master volume")) << "refusal not logged";
    audio->SetMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(audio->masterVolume(), 1.0f);
    audio->SetMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio->masterVolume(), 0.0f);
}

TEST_F(NullAudio, ThreeDimensionalSourcesFadeWithDistanceFromTheListener) {
    auto* camera = world.scene().CreateObject("camera");
    camera->SetTag("MainCamera");
    // The listener stands away from the origin so that measuring from the origin gives wrong
    // answers: the source 4 m from the camera is about 10.8 m from the origin.
    camera->transform().SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    struct Case {
        float distance, blend, gain;
    };
    // minDistance 2, maxDistance 20: full volume inside 2 m, 2/d beyond, no quieter past 20 m.
    for (const Case c : {Case{1.0f, 1.0f, 1.0f}, Case{2.0f, 1.0f, 1.0f}, Case{4.0f, 1.0f, 0.5f}, Case{10.0f, 1.0f, 0.2f},
                         Case{40.0f, 1.0f, 0.1f}, Case{4.0f, 0.5f, 0.75f}, Case{40.0f, 0.0f, 1.0f}}) {
        AudioSource* s = MakeSource("one_second", Vec3(10.0f, 0.0f, c.distance));
        // The blend mixes full volume with the distance gain. At 4 m the distance gain is 2/4, so
        // a blend of 0.5 gives 0.5 × 1 + 0.5 × 0.5 = 0.75, and a blend of 0 ignores distance even
        // at 40 m.
        s->spatialBlend = c.blend;
        s->minDistance = 2.0f;
        s->maxDistance = 20.0f;
        EXPECT_NEAR(audio->SourceGain(*s), c.gain, 1e-5) << "distance " << c.distance << " blend " << c.blend;
        s->gameObject().SetActive(false);
    }
}

TEST_F(NullAudio, ListenerFollowsAnAudioListenerBeforeTheMainCamera) {
    auto* camera = world.scene().CreateObject("camera");
    camera->SetTag("MainCamera");
    camera->transform().SetPosition(Vec3(0.0f, 0.0f, 0.0f));
    auto* carrier = world.scene().CreateObject("carrier");
    auto* body = world.scene().CreateObject("body", &carrier->transform());
    // This position is relative to the carrier, which has not been moved yet, so the source is 4 m
    // from the camera and its gain is 1/4.
    body->transform().SetLocalPosition(Vec3(0.0f, 0.0f, 4.0f));
    auto* s = body->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = 1.0f;
    s->minDistance = 1.0f;
    EXPECT_NEAR(audio->SourceGain(*s), 0.25f, 1e-5);
    // The source follows its object's world position.
    carrier->transform().SetPosition(Vec3(0.0f, 0.0f, 4.0f));
    // Carrier and local offset add up to z = 8, giving 1/8. Using the local position alone would
    // still give 1/4.
    EXPECT_NEAR(audio->SourceGain(*s), 0.125f, 1e-5);

    auto* ears = world.scene().CreateObject("ears");
    // From z = 6 the source at z = 8 is 2 m away, so the gain rises to 1/2 once the active
    // listener takes over from the tagged camera.
    ears->transform().SetPosition(Vec3(0.0f, 0.0f, 6.0f));
    ears->AddComponent<eng::AudioListener>();
    EXPECT_EQ(audio->ListenerObject(world), ears);
    EXPECT_NEAR(audio->SourceGain(*s), 0.5f, 1e-5);
    world.Frame(kStep);
    EXPECT_EQ(audio->CurrentListener(world).position, Vec3(0.0f, 0.0f, 6.0f));
    // An AudioListener on an inactive object is passed over, and the choice returns to the tagged
    // camera.
    ears->SetActive(false);
    EXPECT_EQ(audio->ListenerObject(world), camera);

    // A fallback (the renderer's main camera, say) replaces the tag lookup.
    audio->SetListenerFallback([ears](eng::World&) { return ears; });
    // The object is still inactive, so its AudioListener cannot be the reason it is chosen; the
    // answer comes from the callback.
    EXPECT_EQ(audio->ListenerObject(world), ears);
    // An empty function removes the fallback and brings the tag lookup back.
    audio->SetListenerFallback({});
    EXPECT_EQ(audio->ListenerObject(world), camera);
}

TEST_F(NullAudio, ClipsComeFromSoundFoldersByNameAndBadOnesAreRefusedOnce) {
    eng::test::TempDir dir;
    eng::test::WavBytes w;
    w.rate = 8000;
    w.samples.assign(6000, 100);  // 0.75 s
    eng::test::WriteAll(dir.File("thud.wav"), w.BuildString());
    // Starts like a WAVE file but ends right after the format chunk's tag, before any chunk size,
    // so it is found by name and then fails to decode.
    eng::test::WriteAll(dir.File("broken.wav"), "RIFF....WAVEfmt ");
    audio->AddSearchFolder(dir.Path().string());

    eng::LogCapture log(eng::LogChannel::Engine);
    // This name was not added with AddClip; it is resolved to thud.wav in the search folder,
    // without the extension.
    AudioSource* s = MakeSource("thud");
    EXPECT_FLOAT_EQ(s->clipLength(), 0.75f);
    s->Play();
    EXPECT_NEAR(SecondsUntilStopped(*s), 0.75, 1e-6);

    AudioSource* missing = MakeSource("no_such_sound");
    EXPECT_EQ(missing->clipLength(), 0.0f);
    missing->Play();
    EXPECT_FALSE(missing->isPlaying());
    missing->Play();
    // clipLength and both calls to Play need the missing clip, yet exactly one line may be logged.
    // Its wording is matched in full, including the number of folders searched.
    EXPECT_EQ(log.Count("audio: clip 'no_such_sound' not found (searched 1 folder)"), 1u);

    AudioSource* broken = MakeSource("broken");
    broken->Play();
    EXPECT_FALSE(broken->isPlaying());
    EXPECT_TRUE(log.Contains("clip 'broken' refused")) << "the reason was not logged";

    // Renaming the clip field takes effect at the next Play.
    s->clip = "one_second";
    EXPECT_FLOAT_EQ(s->clipLength(), 1.0f);
}

TEST_F(NullAudio, PlayOnAwakeStartsCopiesAndDisablingStops) {
    // A template (an inert object) with a configured source.
    auto* tmpl = world.templates().CreateObject("impact");
    // playOnAwake keeps its default here, unlike in MakeSource, because the test relies on copies
    // starting by themselves.
    auto* t = tmpl->AddComponent<AudioSource>();
    t->clip = "one_second";
    t->volume = 0.3f;
    t->pitch = 1.5f;
    t->loop = true;
    t->spatialBlend = 1.0f;
    t->minDistance = 3.0f;
    t->maxDistance = 30.0f;
    EXPECT_FALSE(t->isPlaying()) << "a template never plays";

    // The copy is awake when Instantiate returns: it is expected to be playing below although no
    // frame has run.
    auto* copy = world.Instantiate(*tmpl, Vec3(1.0f, 2.0f, 3.0f), eng::QuatIdentity());
    auto* s = copy->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip, "one_second");
    EXPECT_FLOAT_EQ(s->volume, 0.3f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(s->minDistance, 3.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 30.0f);
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake starts the copy when it wakes";
    // Only the copy counts; the template with the same settings adds nothing.
    EXPECT_EQ(audio->playingCount(), 1);

    // A copy of a playing source is a fresh source: it starts from the beginning on its own wake.
    world.RunFrames(4, kStep);
    // After four frames at pitch 1.5 the first copy is at 4 × 0.05 × 1.5 = 0.3 s, so a playback
    // position carried over into the new source would be seen.
    auto* second = world.Instantiate(*copy, Vec3(0.0f), eng::QuatIdentity());
    EXPECT_NEAR(second->GetComponent<AudioSource>()->time(), 0.0f, 1e-6);

    copy->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    copy->SetActive(true);
    EXPECT_TRUE(s->isPlaying()) << "re-enabling plays again on wake";
    world.scene().Destroy(copy);
    world.scene().Destroy(second);
    // Both copies loop and would not end by themselves. The frame runs before the count is read,
    // so removal of the destroyed objects can have finished.
    world.Frame(kStep);
    EXPECT_EQ(audio->playingCount(), 0);
}

TEST_F(NullAudio, RegisteredFieldsAndOperationsAreReachableByName) {
    const eng::TypeInfo* info = eng::TypeRegistry::Instance().Find("AudioSource");
    ASSERT_NE(info, nullptr);
    // These strings are what callers use to reach the fields, so renaming one breaks access by
    // name even though the code still compiles.
    for (const char* f : {"clip", "volume", "pitch", "loop", "playOnAwake", "spatialBlend", "minDistance", "maxDistance"})
        EXPECT_NE(info->FindField(f), nullptr) << f;
    AudioSource* s = MakeSource();
    // The operation is called through the type information and its effect is read from the object
    // directly, which shows that the name is bound to the right method.
    EXPECT_TRUE(info->Call(*s, "Play"));
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(info->Call(*s, "Stop"));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_NE(eng::TypeRegistry::Instance().Find("AudioListener"), nullptr);
}

// Uses a plain test instead of the fixture, because the fixture adds the audio system whose
// absence is being tested.
TEST(AudioWithoutSystem, SourcesStaySilentAndSayWhy) {
    eng::World world;
    eng::LogCapture log(eng::LogChannel::Engine);
    auto* s = world.scene().CreateObject("speaker")->AddComponent<AudioSource>();
    s->clip = "anything";
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->clipLength(), 0.0f);
    EXPECT_TRUE(log.Contains("without an AudioSystem")) << "the silent source was not explained";
}

}  // namespace
