#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

/// PNG screenshots: writing pixels and choosing where they go.
class Screenshot {
public:
    /// Writes `rgba` (width×height RGBA8, rows from the top) as a PNG; false with `error` set.
    static bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                         std::string& error);
    /// $XDG_PICTURES_DIR when set, else ~/Pictures when it exists, else `fallback` (created if missing);
    /// empty when none can be used.
    static std::string PicturesFolder(const std::string& fallback);
    /// "rubble-YYYYMMDD-HHMMSS-mmm.png" for the current local time.
    static std::string TimestampedName();
};

}  // namespace eng
