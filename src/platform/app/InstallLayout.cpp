/*
 * Locates the assets and generated folders of an application by trying candidate places in a fixed
 * order. Find reads the two environment overrides first, then passes each candidate pair through
 * one check, accept, which mixes in a single override and requires both folders to exist. The
 * first accepted pair ends the search. Places are noted before they are checked, so a failed
 * search can still be explained to the user.
 */
#include "platform/app/InstallLayout.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

namespace {

// An unset variable and an empty one give the same result, so setting an override to nothing turns
// it off.
std::string Env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

// The error code overload makes an unreadable or missing path count as no folder instead of
// throwing.
bool IsDir(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// Builds the variable prefix: "my-app" becomes "MY_APP", since a dash cannot be used in a shell
// variable name.
std::string Upper(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
    return out;
}

// Reads `key=value` lines of the build tree's paths file; relative values are taken from the file's folder.
bool ReadPathsFile(const fs::path& file, std::string& assets, std::string& generated) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The split is at the first '=', so a folder name may itself contain one. Lines without
        // '=' or without a value are skipped, and a repeated key takes its last value.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        fs::path value = line.substr(eq + 1);
        if (value.empty()) continue;
        if (value.is_relative()) value = file.parent_path() / value;
        const std::string key = line.substr(0, eq);
        if (key == "assets") assets = value.lexically_normal().string();
        if (key == "generated") generated = value.lexically_normal().string();
    }
    return !assets.empty() && !generated.empty();
}

}  // namespace

std::string InstallLayout::ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::optional<ContentDirs> InstallLayout::Find(const std::string& app, const std::string& exeDir,
                                               std::vector<std::string>* searched) {
    const std::string envAssets = Env(Upper(app) + "_ASSETS_DIR");
    const std::string envGenerated = Env(Upper(app) + "_GENERATED_DIR");
    auto note = [searched](const std::string& place) {
        if (searched) searched->push_back(place);
    };

    // Fills in whatever the environment left open from one candidate; true when both are set.
    ContentDirs out;
    // With only the assets override set to /a and a candidate /s/assets, /s/generated, the pair
    // tested is /a and /s/generated. An override that is not a folder therefore makes every
    // candidate fail.
    auto accept = [&](const std::string& assets, const std::string& generated, const std::string& by) {
        const std::string a = envAssets.empty() ? assets : envAssets;
        const std::string g = envGenerated.empty() ? generated : envGenerated;
        if (!IsDir(a) || !IsDir(g)) return false;
        out = {a, g, envAssets.empty() && envGenerated.empty() ? by : "environment and " + by};
        return true;
    };

    if (!envAssets.empty() && !envGenerated.empty()) {
        note("$" + Upper(app) + "_ASSETS_DIR=" + envAssets + ", $" + Upper(app) + "_GENERATED_DIR=" + envGenerated);
        if (IsDir(envAssets) && IsDir(envGenerated)) return ContentDirs{envAssets, envGenerated, "environment"};
        return std::nullopt;  // an explicit choice that does not exist is not silently replaced
    }

    if (!exeDir.empty()) {
        const fs::path pathsFile = fs::path(exeDir) / (app + "-content.paths");
        std::string a, g;
        if (ReadPathsFile(pathsFile, a, g)) {
            note(pathsFile.string());
            if (accept(a, g, "build tree")) return out;
        }
        // For an executable in /opt/x/bin this gives /opt/x/share/<app>. The ".." is removed from
        // the text of the path, without following links.
        const fs::path share = (fs::path(exeDir) / ".." / "share" / app).lexically_normal();
        note(share.string());
        if (accept((share / "assets").string(), (share / "generated").string(), share.string())) return out;
    }

    std::vector<fs::path> dataDirs;
    // A relative XDG_DATA_HOME is treated like an unset one and falls back to HOME. This user
    // folder is added first, so it wins over the system folders.
    if (std::string home = Env("XDG_DATA_HOME"); !home.empty() && home.front() == '/') {
        dataDirs.emplace_back(home);
    } else if (std::string h = Env("HOME"); !h.empty() && h.front() == '/') {
        dataDirs.push_back(fs::path(h) / ".local" / "share");
    }
    std::string dirs = Env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    // "/a:/b" gives "/a" with end 2, then "/b" with end 5, and start 6 ends the loop. A trailing
    // colon yields one empty entry, which is dropped below.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string entry = dirs.substr(start, end - start);
        if (!entry.empty() && entry.front() == '/') dataDirs.emplace_back(entry);
        start = end + 1;
    }
    for (const fs::path& d : dataDirs) {
        const fs::path root = d / app;
        note(root.string());
        if (accept((root / "assets").string(), (root / "generated").string(), root.string())) return out;
    }
    return std::nullopt;
}

}  // namespace eng
