// The synthesised sound set as the build wrote it: every sound present, readable, of its length,
// audible without clipping, clean at its ends (or seamless when it loops), each with its own character,
// and the same bytes on every run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/WavReader.h"
#include "platform/prefs/TempDir.h"

namespace {

namespace fs = std::filesystem;
using eng::AudioClip;
using eng::WavReader;

// These are the files the build wrote, not ones made by the test, so the generator must have run
// first.
const fs::path kSoundDir = fs::path(RUBBLE_BINARY_DIR) / "generated" / "sounds";

// The loop flag decides which end checks apply: one-shots must start and end quietly, loops must
// join up with themselves.
struct Expected {
    const char* name;
    double seconds;
    int channels;
    bool loop;
};

// The order matters, since the index file is compared with this table entry by entry. The music's
// 64/3 s comes to exactly 940800 frames at 44100 Hz.
const std::vector<Expected> kSounds = {
    {"explosion_small", 1.8, 1, false}, {"explosion_medium", 2.8, 1, false}, {"explosion_large", 4.5, 1, false},
    {"stone_impact_1", 0.5, 1, false},  {"stone_impact_2", 0.5, 1, false},   {"stone_impact_3", 0.5, 1, false},
    {"stone_impact_4", 0.5, 1, false},  {"wood_impact_1", 0.45, 1, false},   {"wood_impact_2", 0.45, 1, false},
    {"wood_impact_3", 0.45, 1, false},  {"glass_impact_1", 1.4, 1, false},   {"glass_impact_2", 1.4, 1, false},
    {"glass_impact_3", 1.4, 1, false},  {"shot", 1.3, 1, false},             {"rocket_hiss", 2.0, 1, true},
    {"quake_rumble", 4.0, 1, true},     {"ui_click", 0.06, 1, false},        {"music_loop", 64.0 / 3.0, 2, true},
};

class GeneratedSounds : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so the files are decoded a single time and
    // shared. A file that fails to load leaves its reason in errors() instead of stopping here,
    // and the format test prints it.
    static void SetUpTestSuite() {
        for (const Expected& e : kSounds) {
            AudioClip clip;
            std::string error;
            if (WavReader::Load((kSoundDir / (std::string(e.name) + ".wav")).string(), clip, error))
                clips()[e.name] = std::move(clip);
            else
                errors()[e.name] = error;
        }
    }
    // Held in a function so that the map is built on first use and shared by all tests of the
    // fixture; the tests should only read it.
    static std::map<std::string, AudioClip>& clips() {
        static std::map<std::string, AudioClip> c;
        return c;
    }
    static std::map<std::string, std::string>& errors() {
        static std::map<std::string, std::string> e;
        return e;
    }
    static const AudioClip* Clip(const std::string& name) {
        // Uses find() because indexing would add an empty clip for an unknown name. The pointer
        // stays valid, as adding to a std::map does not move its elements.
        auto it = clips().find(name);
        return it == clips().end() ? nullptr : &it->second;
    }
};

/// RMS of channel `ch` over frames [from, to), as a fraction of full scale.
double Rms(const AudioClip& c, int from, int to, int ch = 0) {
    double s = 0.0;
    for (int f = from; f < to; ++f) {
        // Samples are interleaved by channel: in a stereo clip, frame 10 of the second channel is
        // sample 10 * 2 + 1 = 21.
        const double v = c.samples[static_cast<std::size_t>(f * c.channels + ch)] / 32768.0;
        s += v * v;
    }
    // The lower limit of 1 makes an empty range give 0 instead of dividing by zero.
    return std::sqrt(s / std::max(to - from, 1));
}

/// Zero crossings per second of the first channel: a rough measure of brightness.
double CrossingsPerSecond(const AudioClip& c) {
    // Counts changes of sign between neighbouring frames, with zero taken as positive. A pure 100
    // Hz tone crosses about 200 times a second.
    int n = 0;
    for (int f = 1; f < c.frames(); ++f)
        n += (c.samples[static_cast<std::size_t>((f - 1) * c.channels)] < 0) !=
             (c.samples[static_cast<std::size_t>(f * c.channels)] < 0);
    return n / c.length();
}

TEST_F(GeneratedSounds, EverySoundIsReadableWithItsFormatAndLength) {
    for (const Expected& e : kSounds) {
        const AudioClip* c = Clip(e.name);
        ASSERT_NE(c, nullptr) << e.name << ": " << errors()[e.name];
        EXPECT_EQ(c->sampleRate, 44100) << e.name;
        EXPECT_EQ(c->channels, e.channels) << e.name;
        // Allows a difference of one frame, for lengths that do not fall on a whole number of
        // them.
        EXPECT_NEAR(c->length(), e.seconds, 1.0 / 44100) << e.name;
    }
    const AudioClip* music = Clip("music_loop");
    ASSERT_NE(music, nullptr);
    EXPECT_GE(music->length(), 20.0f);
    EXPECT_LE(music->length(), 30.0f);
}

TEST_F(GeneratedSounds, LevelsAreAudibleAndNeverClip) {
    for (const Expected& e : kSounds) {
        const AudioClip* c = Clip(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        int peak = 0;
        int railHits = 0;
        for (std::int16_t s : c->samples) {
            // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            // Counts samples at either limit; -32767 is included so that both sides are treated
            // alike.
            railHits += s >= 32767 || s <= -32767;
        }
        EXPECT_EQ(railHits, 0) << e.name << " touches full scale";
        // Together with the next check this keeps the peak between about 16384 and 31129.
        EXPECT_LT(peak / 32768.0, 0.95) << e.name;
        EXPECT_GT(peak / 32768.0, 0.5) << e.name << " is too quiet";
        // A single loud spike would pass the peak check, so the average level over the whole clip
        // is tested too. Only the first channel is measured.
        EXPECT_GT(Rms(*c, 0, c->frames()), 0.03) << e.name << " is nearly silent";
    }
}

TEST_F(GeneratedSounds, OneShotsStartAndEndWithoutAClick) {
    for (const Expected& e : kSounds) {
        if (e.loop) continue;
        const AudioClip* c = Clip(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        // At most 655 of 32768 steps, small enough not to be heard as a jump from silence.
        EXPECT_LT(std::abs(c->samples.front()) / 32768.0, 0.02) << e.name << " starts on a step";
        // At 44100 Hz this is 220 frames.
        const int tail = c->sampleRate / 200;  // the last 5 ms
        EXPECT_LT(Rms(*c, c->frames() - tail, c->frames()), 0.003) << e.name << " is cut off";
        // The tail check allows a small residue; the very last sample has to be exactly zero.
        EXPECT_EQ(c->samples.back(), 0) << e.name;
    }
}

TEST_F(GeneratedSounds, LoopsJoinWithoutASeam) {
    for (const Expected& e : kSounds) {
        if (!e.loop) continue;
        const AudioClip* c = Clip(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        const int n = c->frames();
        // Each channel is judged alone, so a click on one side cannot hide behind a smooth other
        // side.
        for (int ch = 0; ch < c->channels; ++ch) {
            auto at = [&](int f) { return static_cast<int>(c->samples[static_cast<std::size_t>(f * c->channels + ch)]); };
            // The change from each frame to the next, used as the clip's own measure of what a
            // normal step is.
            std::vector<int> steps;
            for (int f = 1; f < n; ++f) steps.push_back(std::abs(at(f) - at(f - 1)));
            // Puts the value that a full sort would have at the 99% position there, without
            // sorting the rest. The next line depends on this call, since the steps are otherwise
            // in time order.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            const int p99 = steps[steps.size() * 99 / 100];
            // The jump from the last frame back to the first may be no larger than a step that 99%
            // of the clip's steps stay within. Noisy clips thus get a wider limit than smooth
            // ones.
            EXPECT_LE(std::abs(at(0) - at(n - 1)), p99) << e.name << " channel " << ch << " clicks at the seam";
            // The level just before the end and just after the start match (nothing fades out or in).
            const int window = c->sampleRate / 10;
            // Compares a tenth of a second on each side of the seam, 4410 frames at 44100 Hz.
            const double before = Rms(*c, n - window, n, ch), after = Rms(*c, 0, window, ch);
            // The names are C strings, so one side is made a std::string to compare text and not
            // pointers. The two steady noises must match within 3 dB, a ratio of about 0.71 to
            // 1.41; the music only has to keep some level up to its end.
            if (e.name == std::string("rocket_hiss") || e.name == std::string("quake_rumble"))
                EXPECT_NEAR(20.0 * std::log10(after / before), 0.0, 3.0) << e.name;
            else
                EXPECT_GT(before, 0.02) << e.name << " fades out before the seam";
        }
    }
}

TEST_F(GeneratedSounds, EachFamilyHasItsOwnCharacter) {
    // The checks below compare clips with one another rather than with fixed rates, so a family
    // can be retuned as long as the order and the ratios hold. A clip that did not load gives -1,
    // which no real clip can.
    auto zcr = [](const char* name) {
        const AudioClip* c = Clip(name);
        return c ? CrossingsPerSecond(*c) : -1.0;
    };
    // Bigger blasts are deeper and heard from further away.
    EXPECT_GT(zcr("explosion_small"), zcr("explosion_medium"));
    EXPECT_GT(zcr("explosion_medium"), zcr("explosion_large"));
    // Shattering glass is far brighter than stone, and stone brighter than a large blast.
    for (const char* glass : {"glass_impact_1", "glass_impact_2", "glass_impact_3"})
        for (const char* stone : {"stone_impact_1", "stone_impact_2", "stone_impact_3", "stone_impact_4"})
            EXPECT_GT(zcr(glass), 3.0 * zcr(stone)) << glass << " vs " << stone;
    EXPECT_GT(zcr("stone_impact_1"), 2.0 * zcr("explosion_large"));
    EXPECT_GT(zcr("rocket_hiss"), 3.0 * zcr("explosion_small")) << "the hiss should be bright noise";
    EXPECT_LT(zcr("quake_rumble"), zcr("explosion_large")) << "the quake's rumble should be deeper than any blast";

    // Variants of one family are different sounds.
    for (const auto& family : {std::vector<const char*>{"stone_impact_1", "stone_impact_2", "stone_impact_3", "stone_impact_4"},
                               std::vector<const char*>{"wood_impact_1", "wood_impact_2", "wood_impact_3"},
                               std::vector<const char*>{"glass_impact_1", "glass_impact_2", "glass_impact_3"}})
        for (std::size_t i = 0; i < family.size(); ++i)
            for (std::size_t j = i + 1; j < family.size(); ++j) {
                // Both clips must exist before they are dereferenced in the next check.
                ASSERT_TRUE(Clip(family[i]) && Clip(family[j]));
                // Compares every sample, so this catches exact copies only, not variants that
                // merely sound alike.
                EXPECT_NE(Clip(family[i])->samples, Clip(family[j])->samples) << family[i] << " = " << family[j];
            }

    // The music is really stereo.
    const AudioClip* m = Clip("music_loop");
    ASSERT_NE(m, nullptr);
    // The side sum measures what differs between left and right, the mid sum what they share.
    // Equal channels give a side of 0; constant levels of 1000 and 900 give 100 / 1900, about
    // 0.053, which just passes.
    double side = 0.0, mid = 0.0;
    for (int f = 0; f < m->frames(); ++f) {
        // The indexing assumes two interleaved channels, which the format test checks for this
        // clip.
        const double l = m->samples[static_cast<std::size_t>(2 * f)], r = m->samples[static_cast<std::size_t>(2 * f + 1)];
        side += std::fabs(l - r);
        mid += std::fabs(l + r);
    }
    EXPECT_GT(side / mid, 0.05);
}

TEST_F(GeneratedSounds, IndexListsEverySound) {
    std::ifstream in(kSoundDir / "index.json");
    ASSERT_TRUE(in) << "no index.json";
    const nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(index.is_array());
    // Fatal, because the loop reads the index at every position of the table.
    ASSERT_EQ(index.size(), kSounds.size());
    for (std::size_t i = 0; i < kSounds.size(); ++i) {
        // An absent key yields the empty default, which fails the comparison with a message
        // instead of throwing.
        EXPECT_EQ(index[i].value("name", ""), kSounds[i].name);
        EXPECT_EQ(index[i].value("file", ""), std::string(kSounds[i].name) + ".wav");
        EXPECT_NEAR(index[i].value("seconds", 0.0), kSounds[i].seconds, 1e-4) << kSounds[i].name;
        // The default is the opposite of the expected value, so an entry that lacks the key fails
        // whichever way the flag should be.
        EXPECT_EQ(index[i].value("loop", !kSounds[i].loop), kSounds[i].loop) << kSounds[i].name;
    }
}

TEST(SoundGenerator, WritesTheSameBytesOnEveryRunAndRefusesUnknownNames) {
    eng::test::TempDir dir;
    const std::string tool = RUBBLE_SFX_TOOL;
    // Paths are quoted so that spaces in them survive the shell. The option is repeated, once for
    // each sound wanted.
    const std::string cmd = "'" + tool + "' --out '" + dir.Path().string() + "' --only ui_click --only stone_impact_2";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* name : {"ui_click", "stone_impact_2"}) {
        const std::string again = eng::test::ReadAll((dir.Path() / "sounds" / (std::string(name) + ".wav")).string());
        const std::string built = eng::test::ReadAll((kSoundDir / (std::string(name) + ".wav")).string());
        // Two unreadable files could otherwise compare as equal and pass.
        ASSERT_FALSE(built.empty()) << name;
        // Compared inside EXPECT_TRUE so that a mismatch prints the sound's name and not the
        // binary contents.
        EXPECT_TRUE(again == built) << name << " differs between runs";
    }
    // Another sound of the full set stands in for all that were not asked for.
    EXPECT_FALSE(fs::exists(dir.Path() / "sounds" / "shot.wav")) << "--only made more than asked";

    // The tool's complaint is expected here, so it is kept out of the test's output.
    const std::string bad = "'" + tool + "' --out '" + dir.Path().string() + "' --only no_such_sound 2>/dev/null";
    const int rc = std::system(bad.c_str());
    // system() returns a wait status, not the exit code, so it has to be unpacked. Requiring a
    // normal exit with code 2 tells a refusal from a crash or from another error code.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << "unknown names must be refused";
}

}  // namespace
