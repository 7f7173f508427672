// Feeds arbitrary text to the stored-build reader: the positions before the first newline, the
// materials after it. A slot it accepts must write back to text that reads as the same boxes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maps/SavedMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = in.find('\n');
    const std::string_view positions = in.substr(0, nl);
    const std::string_view materials = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    const SavedMap::ReadResult r = SavedMap::Read(positions, materials, 8);
    if (!r.ok) {
        if (!r.boxes.empty()) __builtin_trap();
        return 0;
    }
    if (r.boxes.size() > static_cast<std::size_t>(SavedMap::kMaxBoxes)) __builtin_trap();
    const SavedMap::Strings s = SavedMap::Write(r.boxes);
    const SavedMap::ReadResult again = SavedMap::Read(s.positions, s.materials, 8);
    if (!again.ok || again.boxes != r.boxes || again.substituted != 0) __builtin_trap();
    return 0;
}
