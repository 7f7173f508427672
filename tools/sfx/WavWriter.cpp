/*
 * Assembles the whole file in memory, a 44-byte header followed by the samples, then writes it in
 * one call. The helpers only append, so the order of calls in Write is the file's layout. Numbers
 * go in low byte first, as RIFF requires, whatever the host's byte order.
 */
#include "sfx/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace sfx {

namespace {
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters without the terminator, hence the trailing space in "fmt ".
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
}  // namespace

bool WavWriter::Write(const Signal& signal, const std::string& path, std::string& error) {
    const auto channels = static_cast<std::uint32_t>(signal.channels());
    const auto rate = static_cast<std::uint32_t>(signal.rate());
    const auto dataBytes = static_cast<std::uint32_t>(signal.data().size() * 2);
    std::vector<std::uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // integer PCM
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * 2);
    Put16(b, channels * 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (float v : signal.data()) {
        // Clamping first keeps the result within 16 bits: 1.0 gives 32767, -1.0 gives -32767.
        const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        Put16(b, static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s))));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace sfx
