/*
 * Turns the bytes of a RIFF/WAVE file into 16-bit samples in an AudioClip. Load reads the whole
 * file into memory and hands it to Decode, which walks the chunks once, noting the format and
 * where the sample data lies. Samples are converted after the walk and the final size checks have
 * passed, so a refusal at any step leaves the caller's clip as it was. No state is kept between
 * calls.
 */
#include "platform/audio/WavReader.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace eng {

namespace {

// Format codes from the start of the format chunk. The extensible code means the real code sits in
// the sub-format GUID further on.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Tail of the KSDATAFORMAT_SUBTYPE_PCM GUID that follows the 16-bit format code in the sub-format.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// 0x44 0xAC gives 0xAC44, which is 44100.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
// into the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes, case included, so the caller must have four readable bytes at p.
bool Tag(const std::uint8_t* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

}  // namespace

bool WavReader::Decode(std::span<const std::uint8_t> bytes, AudioClip& out, std::string& error) {
    if (bytes.size() > kMaxFileBytes) {
        error = "file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    // The size test comes first so that the tag reads, which reach byte 11, stay inside the
    // buffer.
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    // The RIFF size counts everything after its own field; trailing bytes beyond it are ignored.
    const std::uint64_t riffEnd = 8ull + U32(bytes.data() + 4);
    if (riffEnd > bytes.size()) {
        error = "file is truncated (the RIFF header announces " + std::to_string(riffEnd) + " bytes, the file has " +
                std::to_string(bytes.size()) + ")";
        return false;
    }

    bool haveFormat = false;
    int channels = 0;
    int rate = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
    std::uint64_t pos = 12;
    // Chunks start after the 12-byte RIFF header. Fewer than 8 bytes left cannot hold a chunk
    // header, and they are ignored.
    while (pos + 8 <= riffEnd) {
        const std::uint8_t* chunk = bytes.data() + pos;
        const std::uint32_t size = U32(chunk + 4);
        const std::uint64_t body = pos + 8;
        // The sum is 64-bit, so a size near 4 GiB cannot wrap past this test. Once it passes, the
        // whole chunk body is readable.
        if (body + size > riffEnd) {
            error = "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) + "' runs past the end of the file";
            return false;
        }
        if (Tag(chunk, "fmt ")) {
            if (haveFormat) {
                error = "more than one format chunk";
                return false;
            }
            // The fields read below end with the bit depth at bytes 14 and 15, hence the minimum
            // of 16.
            if (size < 16) {
                error = "format chunk is too short";
                return false;
            }
            const std::uint8_t* f = bytes.data() + body;
            std::uint16_t format = U16(f);
            channels = U16(f + 2);
            const std::uint32_t sampleRate = U32(f + 4);
            const std::uint16_t blockAlign = U16(f + 12);
            const std::uint16_t bits = U16(f + 14);
            if (format == kFormatExtensible) {
                // 40 bytes are the 16 basic ones, a 2-byte extension size and the 22-byte
                // extension. The GUID begins at 24, after the valid-bits and channel-mask fields.
                if (size < 40 || U16(f + 16) < 22) {
                    error = "extensible format chunk is too short";
                    return false;
                }
                const std::uint8_t* guid = f + 24;
                bool pcm = true;
                for (int i = 0; i < 14; ++i) pcm = pcm && guid[2 + i] == kGuidTail[i];
                // A foreign GUID becomes code 0, which the PCM test below then refuses.
                format = pcm ? U16(guid) : 0;
            }
            if (format != kFormatPcm) {
                error = "unsupported encoding (only integer PCM is read)";
                return false;
            }
            if (bits != 16) {
                error = "unsupported sample size of " + std::to_string(bits) + " bits (only 16-bit is read)";
                return false;
            }
            if (channels != 1 && channels != 2) {
                error = "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)";
                return false;
            }
            if (sampleRate < 1000 || sampleRate > 384000) {
                error = "implausible sample rate " + std::to_string(sampleRate);
                return false;
            }
            // Block alignment is the size of one frame: 2 bytes for mono, 4 for stereo.
            if (blockAlign != channels * 2) {
                error = "block alignment " + std::to_string(blockAlign) + " does not match " +
                        std::to_string(channels) + " channels of 16 bits";
                return false;
            }
            rate = static_cast<int>(sampleRate);
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            if (!haveFormat) {
                error = "data chunk comes before the format chunk";
                return false;
            }
            if (data) {
                error = "more than one data chunk";
                return false;
            }
            data = bytes.data() + body;
            dataSize = size;
        }
        // A chunk of 5 bytes advances by 6. If the last pad byte is absent, pos ends one past
        // riffEnd and the loop simply stops.
        pos = body + size + (size & 1u);  // chunks are padded to an even size
    }
    if (!haveFormat) {
        error = "no format chunk";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }
    // The format chunk has been accepted by now, so channels is 1 or 2 and the divisor cannot be
    // zero. Ten bytes of stereo are refused, since 10 % 4 leaves 2.
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(channels) * 2u;
    if (dataSize % frameBytes != 0) {
        error = "data size " + std::to_string(dataSize) + " is not a whole number of sample frames";
        return false;
    }
    if (dataSize == 0) {
        error = "no samples";
        return false;
    }

    // Counts samples across channels: 400 bytes of stereo give 200 samples, or 100 frames.
    std::vector<std::int16_t> samples(dataSize / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(U16(data + 2 * i));
    out.samples = std::move(samples);
    out.channels = channels;
    out.sampleRate = rate;
    return true;
}

bool WavReader::Load(const std::string& path, AudioClip& out, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path + ": " + ec.message();
        return false;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes) {
        error = path + ": file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read " + path;
        return false;
    }
    // Decoding into a local clip lets the name be set before the caller's clip is replaced as a
    // whole.
    AudioClip clip;
    std::string reason;
    if (!Decode(bytes, clip, reason)) {
        error = path + ": " + reason;
        return false;
    }
    clip.name = std::filesystem::path(path).stem().string();
    out = std::move(clip);
    return true;
}

}  // namespace eng
