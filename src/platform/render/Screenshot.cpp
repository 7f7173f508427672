/*
 * Writes an RGBA pixel buffer to disk as a PNG and supplies a folder and a file name for it. The
 * functions share no state, so a path built from PicturesFolder and TimestampedName can go
 * straight to WritePng, as can one made elsewhere. Filesystem errors go into an error_code rather
 * than being thrown, and come back as false or an empty string.
 */
#include "platform/render/Screenshot.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {

namespace fs = std::filesystem;

bool Screenshot::WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                          std::string& error) {
    // The product is taken in size_t, so large sizes do not overflow int. A 2x2 image must hold
    // exactly 16 bytes, because stb reads that many without checking.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no pixels to write";
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // The result is not examined here: if the folder cannot be made, the write below fails and
    // reports it.
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string Screenshot::PicturesFolder(const std::string& fallback) {
    std::error_code ec;
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x) {
        fs::create_directories(x, ec);
        if (fs::is_directory(x, ec)) return x;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        // Unlike the other two candidates, this folder is used only if it already exists.
        const fs::path p = fs::path(home) / "Pictures";
        if (fs::is_directory(p, ec)) return p.string();
    }
    if (!fallback.empty()) {
        fs::create_directories(fallback, ec);
        if (fs::is_directory(fallback, ec)) return fallback;
    }
    return {};
}

std::string Screenshot::TimestampedName() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so both parts describe one instant; the
    // remainder keeps 0 to 999.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "rubble-%04d%02d%02d-%02d%02d%02d-%03d.png", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace eng
