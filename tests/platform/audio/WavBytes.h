/*
 * Holds header fields and samples whose defaults describe 16-bit mono PCM at 8000 Hz, and turns
 * them into bytes on request. A test sets the fields first; Build only reads them, so one object
 * can be built repeatedly. Each chunk is assembled by itself and joined in the order the flags
 * choose, and the RIFF size is taken last, from the finished body. Fields are not checked against
 * each other, so contradictions reach the output. ExtensibleTail supplies the extra format bytes
 * that go with format 0xFFFE.
 */
#pragma once

// Builds RIFF/WAVE byte strings for the tests, with every header field open to tampering.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng::test {

struct WavBytes {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    int blockAlign = -1;  // -1: channels × bits / 8
    std::uint32_t fmtSize = 16;
    bool writeFmt = true;
    bool writeData = true;
    bool dataFirst = false;
    long dataSizeOverride = -1;  // announce another data size than written
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> extensibleTail;  // appended to fmt (the extensible part)
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> extraChunks;  // before fmt

    // Writes the low byte first, as RIFF requires whatever the host's byte order; bits above the
    // lowest 16 are dropped.
    static void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    static void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
        Put16(b, v & 0xFFFF);
        Put16(b, v >> 16);
    }
    static void Tag(std::vector<std::uint8_t>& b, const std::string& t) { b.insert(b.end(), t.begin(), t.end()); }

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> body;
        Tag(body, "WAVE");
        for (const auto& [tag, bytes] : extraChunks) {
            Tag(body, tag);
            Put32(body, static_cast<std::uint32_t>(bytes.size()));
            body.insert(body.end(), bytes.begin(), bytes.end());
            // The pad byte keeps the next chunk on an even offset and is not counted in the size:
            // 3 bytes announce 3 but take up 4.
            if (bytes.size() % 2) body.push_back(0);
        }
        std::vector<std::uint8_t> fmt;
        Tag(fmt, "fmt ");
        Put32(fmt, fmtSize + static_cast<std::uint32_t>(extensibleTail.size()));
        Put16(fmt, format);
        Put16(fmt, channels);
        Put32(fmt, rate);
        const std::uint32_t align = blockAlign >= 0 ? static_cast<std::uint32_t>(blockAlign) : channels * bits / 8u;
        Put32(fmt, rate * align);
        Put16(fmt, align);
        Put16(fmt, bits);
        for (std::uint32_t i = 16; i < fmtSize; ++i) fmt.push_back(0);
        fmt.insert(fmt.end(), extensibleTail.begin(), extensibleTail.end());
        // The fixed fields above take 16 bytes, so a smaller size is reached by cutting. With 12,
        // the tag, the size and 12 bytes remain, and block alignment and bits are lost.
        if (fmtSize < 16) fmt.resize(8 + fmtSize);
        std::vector<std::uint8_t> data;
        Tag(data, "data");
        Put32(data, dataSizeOverride >= 0 ? static_cast<std::uint32_t>(dataSizeOverride)
                                          : static_cast<std::uint32_t>(samples.size() * 2));
        for (std::int16_t s : samples) Put16(data, static_cast<std::uint16_t>(s));
        if (dataFirst && writeData) body.insert(body.end(), data.begin(), data.end());
        if (writeFmt) body.insert(body.end(), fmt.begin(), fmt.end());
        if (!dataFirst && writeData) body.insert(body.end(), data.begin(), data.end());
        std::vector<std::uint8_t> out;
        Tag(out, "RIFF");
        Put32(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    std::string BuildString() const {
        const auto b = Build();
        return std::string(b.begin(), b.end());
    }
};

/// The extensible format's tail: cbSize 22, valid bits, channel mask and the sub-format GUID whose
/// first two bytes are the format code (1 = PCM, 3 = float).
inline std::vector<std::uint8_t> ExtensibleTail(std::uint16_t subFormat) {
    std::vector<std::uint8_t> t;
    // The tail is 24 bytes: this count, then the 22 bytes it announces (2 + 4 + 16).
    WavBytes::Put16(t, 22);
    WavBytes::Put16(t, 16);
    WavBytes::Put32(t, 0x4);
    WavBytes::Put16(t, subFormat);
    const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    t.insert(t.end(), rest, rest + 14);
    return t;
}

}  // namespace eng::test
