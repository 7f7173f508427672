#pragma once

#include <cstdint>
#include <vector>

namespace icon {

/// The game's icon at `size`×`size` pixels, RGBA8 rows from the top, straight (not premultiplied)
/// alpha: a stone tower on dark ground against a dusk sky, its top corner blown off by an orange
/// burst, in a rounded square with transparent corners. Drawn from shapes in unit coordinates and
/// supersampled, so every size is a clean rendition of the same picture.
std::vector<std::uint8_t> DrawIcon(int size);

}  // namespace icon
