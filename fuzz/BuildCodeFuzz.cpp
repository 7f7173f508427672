// Feeds arbitrary text to the build-code reader. A code it accepts must encode again to a code that
// decodes to the same boxes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maps/BuildCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const BuildCode::DecodeResult r = BuildCode::Decode(in, 8);
    if (!r.ok()) {
        if (!r.boxes.empty() || r.message.empty()) __builtin_trap();
        return 0;
    }
    const BuildCode::DecodeResult again = BuildCode::Decode(BuildCode::Encode(r.boxes), 8);
    if (!again.ok() || again.boxes != r.boxes) __builtin_trap();
    return 0;
}
