// The WAV reader: the PCM layouts it accepts and the malformed files it refuses, each with its reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/audio/WavReader.h"
#include "platform/audio/WavBytes.h"
#include "platform/prefs/TempDir.h"

namespace {

using eng::AudioClip;
using eng::WavReader;
using eng::test::WavBytes;

bool Decode(const std::vector<std::uint8_t>& bytes, AudioClip& clip, std::string& error) {
    return WavReader::Decode(bytes, clip, error);
}

TEST(WavReader, ReadsMonoAndStereoSamplesInOrder) {
    WavBytes mono;
    mono.rate = 22050;
    // Both ends of the 16-bit range are included, so scaling, clipping or a lost sign would change
    // the result.
    mono.samples = {0, 1000, -1000, 32767, -32768};
    AudioClip clip;
    std::string error;
    ASSERT_TRUE(Decode(mono.Build(), clip, error)) << error;
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_EQ(clip.samples, mono.samples);
    EXPECT_EQ(clip.frames(), 5);

    WavBytes stereo;
    stereo.channels = 2;
    stereo.rate = 4000;
    stereo.samples = {100, -100, 200, -200, 300, -300, 400, -400};  // left positive, right negative
    // Decodes into the clip that already holds the mono samples, so the old contents must be
    // replaced and not appended to.
    ASSERT_TRUE(Decode(stereo.Build(), clip, error)) << error;
    EXPECT_EQ(clip.channels, 2);
    // A frame is one sample for each channel: 8 samples in 2 channels are 4 frames, which last
    // 0.001 s at 4000 Hz.
    EXPECT_EQ(clip.frames(), 4);
    EXPECT_FLOAT_EQ(clip.length(), 0.001f);
    EXPECT_EQ(clip.samples[0], 100);
    EXPECT_EQ(clip.samples[1], -100);
    // Samples stay interleaved, left then right, so index 7 is the right side of the fourth frame.
    EXPECT_EQ(clip.samples[7], -400);
}

TEST(WavReader, SkipsUnknownChunksAndAcceptsTheExtensibleHeader) {
    WavBytes w;
    w.samples = {5, 6, 7};
    // Both chunks come before the format chunk. A reader that forgot the pad byte after the first
    // would look for the next tag one byte too early and lose its place.
    w.extraChunks = {{"LIST", {1, 2, 3}}, {"junk", {9, 9, 9, 9}}};  // odd size: padded to even
    AudioClip clip;
    std::string error;
    ASSERT_TRUE(Decode(w.Build(), clip, error)) << error;
    EXPECT_EQ(clip.samples, w.samples);

    WavBytes ext;
    // This code only says that the real format is in the tail, where sub-format 1 means PCM.
    ext.format = 0xFFFE;
    ext.extensibleTail = eng::test::ExtensibleTail(1);
    ext.samples = {1, 2};
    ASSERT_TRUE(Decode(ext.Build(), clip, error)) << error;
    EXPECT_EQ(clip.samples, ext.samples);

    // Bytes after the RIFF body (some tools append tags there) are ignored.
    auto bytes = w.Build();
    // The size in the RIFF header was fixed by Build and does not include these four bytes, so
    // they lie outside the body.
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    ASSERT_TRUE(Decode(bytes, clip, error)) << error;
    EXPECT_EQ(clip.samples, w.samples);
}

// One file to refuse: what labels the failure message, bytes builds the file when its turn comes,
// and reason is a part of the expected error text, not the whole of it.
struct BadCase {
    const char* what;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* reason;
};

// Starts from a file the reader accepts, four mono samples, so that a refusal can be put down to
// the change made by the caller.
std::vector<std::uint8_t> With(const std::function<void(WavBytes&)>& change) {
    WavBytes w;
    w.samples = {1, 2, 3, 4};
    change(w);
    return w.Build();
}

TEST(WavReader, RefusesMalformedFilesWithAReason) {
    // Fields that depend on each other follow along unless a case overrides them: the 8-bit case
    // gets a matching block alignment of 1, so it is refused for its bit depth. The alignment case
    // sets 4 where 16-bit mono needs 2.
    const std::vector<BadCase> cases = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "not a RIFF/WAVE file"},
        {"another container",
         [] {
             auto b = With([](WavBytes&) {});
             // Changes the last letter of RIFF and nothing else.
             b[3] = 'X';
             return b;
         },
         "not a RIFF/WAVE file"},
        {"cut short",
         [] {
             auto b = With([](WavBytes&) {});
             // The RIFF header still announces the full size, so the file is three bytes shorter
             // than it claims.
             b.resize(b.size() - 3);
             return b;
         },
         "truncated"},
        {"float samples", [] { return With([](WavBytes& w) { w.format = 3; }); }, "unsupported encoding"},
        {"extensible float",
         [] {
             return With([](WavBytes& w) {
                 w.format = 0xFFFE;
                 w.extensibleTail = eng::test::ExtensibleTail(3);
             });
         },
         "unsupported encoding"},
        {"extensible without its tail", [] { return With([](WavBytes& w) { w.format = 0xFFFE; }); }, "too short"},
        {"8-bit", [] { return With([](WavBytes& w) { w.bits = 8; }); }, "8 bits"},
        {"24-bit", [] { return With([](WavBytes& w) { w.bits = 24; }); }, "24 bits"},
        {"no channels", [] { return With([](WavBytes& w) { w.channels = 0; }); }, "channel count 0"},
        {"six channels", [] { return With([](WavBytes& w) { w.channels = 6; }); }, "channel count 6"},
        {"rate 0", [] { return With([](WavBytes& w) { w.rate = 0; }); }, "sample rate 0"},
        {"wrong block alignment", [] { return With([](WavBytes& w) { w.blockAlign = 4; }); }, "block alignment"},
        {"short format chunk", [] { return With([](WavBytes& w) { w.fmtSize = 12; }); }, "format chunk is too short"},
        {"no format chunk", [] { return With([](WavBytes& w) { w.writeFmt = false; }); }, "before the format chunk"},
        {"no data chunk", [] { return With([](WavBytes& w) { w.writeData = false; }); }, "no data chunk"},
        {"data before format", [] { return With([](WavBytes& w) { w.dataFirst = true; }); }, "before the format chunk"},
        {"data longer than the file", [] { return With([](WavBytes& w) { w.dataSizeOverride = 4000; }); },
         "runs past the end"},
        {"size that overflows 32 bits",
         [] { return With([](WavBytes& w) { w.dataSizeOverride = 0xFFFFFFFFl; }); }, "runs past the end"},
        {"half a stereo frame",
         [] {
             return With([](WavBytes& w) {
                 w.channels = 2;
                 // Three samples are 6 bytes, while a stereo frame takes 4, which leaves one and a
                 // half frames.
                 w.samples = {1, 2, 3};
             });
         },
         "not a whole number of sample frames"},
        {"no samples", [] { return With([](WavBytes& w) { w.samples.clear(); }); }, "no samples"},
    };
    for (const BadCase& c : cases) {
        AudioClip clip;
        // The clip is filled beforehand with values that differ from those in the test files, so
        // even a partial write before the refusal would be noticed.
        clip.name = "kept";
        clip.samples = {42};
        clip.channels = 1;
        clip.sampleRate = 1000;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes(), clip, error)) << c.what;
        // The reason must match as well, since a file refused for some other cause would not
        // exercise the intended check.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": got '" << error << "'";
        // A refused file leaves the clip as it was.
        EXPECT_EQ(clip.samples, std::vector<std::int16_t>{42}) << c.what;
        EXPECT_EQ(clip.name, "kept") << c.what;
    }
}

TEST(WavReader, LoadNamesTheClipAfterTheFileAndReportsThePath) {
    eng::test::TempDir dir;
    WavBytes w;
    w.samples = {10, 20};
    eng::test::WriteAll(dir.File("boom.wav"), w.BuildString());
    // Only the four-byte tag is present, so the header ends before its size field.
    eng::test::WriteAll(dir.File("bad.wav"), "RIFF");

    AudioClip clip;
    std::string error;
    ASSERT_TRUE(WavReader::Load(dir.File("boom.wav"), clip, error)) << error;
    // The folder and the extension are both left out of the clip's name.
    EXPECT_EQ(clip.name, "boom");
    EXPECT_EQ(clip.samples, w.samples);

    EXPECT_FALSE(WavReader::Load(dir.File("bad.wav"), clip, error));
    // The error has to carry the file name as well as the decoder's own reason.
    EXPECT_NE(error.find("bad.wav"), std::string::npos) << error;
    EXPECT_NE(error.find("not a RIFF/WAVE file"), std::string::npos) << error;
    // A file that cannot be opened is reported differently from one that was read and found
    // malformed.
    EXPECT_FALSE(WavReader::Load(dir.File("missing.wav"), clip, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace
