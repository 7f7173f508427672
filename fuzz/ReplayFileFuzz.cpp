// Feeds arbitrary bytes to the recording reader. The first byte picks whether the rest is a whole
// file (magic, version, size and checksum checks) or a payload the target wraps in a valid header
// and checksum (so the contents' own checks are reached). A recording that is read writes back to
// exactly the bytes it came from; one that is refused says why and leaves the output untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/ReplayFile.h"

namespace {

std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void Le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

std::string Wrapped(const std::string& payload) {
    std::string f = "RUBLDEMO";
    Le(f, ReplayData::kVersion, 4);
    Le(f, payload.size(), 4);
    f += payload;
    Le(f, Fnv1a(payload), 8);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = (data[0] & 1) ? rest : Wrapped(rest);
    ReplayData out;
    out.seed = 0x5eed;  // a value no refused read may replace
    std::string error;
    if (!DecodeReplay(bytes, out, error)) {
        if (error.empty() || out.seed != 0x5eed || !out.frames.empty() || !out.events.empty()) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    if (EncodeReplay(out) != bytes) std::abort();
    (void)out.frameCount();
    ReplayData again;
    if (!DecodeReplay(EncodeReplay(out), again, error) || EncodeReplay(again) != bytes) std::abort();
    return 0;
}
