/*
 * Picks a data directory from the environment or the user's home, creates it with its parents and
 * returns its path, or an empty string on failure. RUBBLE_DATA_DIR is taken as given, without org
 * and app; the other bases get both appended, each passed through Component first.
 */
#include "platform/prefs/DataDir.h"

#include <pwd.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // Unset and empty variables look the same to callers.
    return v ? std::string(v) : std::string();
}

// Keeps a name to one harmless path component.
std::string Component(const std::string& name) {
    std::string out;
    for (char c : name) out += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    // An empty name becomes "_" and ".." becomes "_..", so the component neither vanishes nor
    // climbs to the parent directory.
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

std::string HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // The password database serves processes started without HOME.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

std::string DefaultDataDir(const std::string& org, const std::string& app) {
    fs::path dir;
    if (std::string over = Env("RUBBLE_DATA_DIR"); !over.empty()) {
        dir = over;
    } else {
        // XDG: a relative XDG_DATA_HOME is invalid and ignored.
        std::string xdg = Env("XDG_DATA_HOME");
        if (!xdg.empty() && xdg.front() == '/') {
            dir = fs::path(xdg);
        } else {
            const std::string home = HomeDir();
            if (home.empty()) {
                spdlog::error("prefs: no home directory; no data directory available");
                return {};
            }
            dir = fs::path(home) / ".local" / "share";
        }
        dir = dir / Component(org) / Component(app);
    }
    std::error_code ec;
    // A directory that already exists is not an error here.
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        spdlog::error("prefs: cannot create data directory {}: {}", dir.string(),
                      ec ? ec.message() : "not a directory");
        return {};
    }
    return dir.string();
}

}  // namespace eng
