#pragma once

#include <optional>
#include <string>
#include <vector>

namespace eng {

/// The two read-only content folders of an application: the authored assets and the content its
/// build generates.
struct ContentDirs {
    std::string assets;
    std::string generated;
    std::string foundBy;  ///< how they were found, for the log ("environment", "build tree", a folder)
};

/// Finds an application's installed content, so that a binary runs from its build tree, from any
/// installation prefix and from a copy of an installed tree.
///
/// Order, first match wins (each folder separately for the environment overrides):
///  1. `<APP>_ASSETS_DIR` / `<APP>_GENERATED_DIR` from the environment (upper-cased app name);
///  2. the build tree: a file `<app>-content.paths` next to the executable, with the lines
///     `assets=<dir>` and `generated=<dir>` (written by the build, never installed);
///  3. `<exe dir>/../share/<app>`, the layout of `cmake --install` into any prefix;
///  4. `<dir>/<app>` for `$XDG_DATA_HOME` (default `~/.local/share`), then every entry of
///     `$XDG_DATA_DIRS` (default `/usr/local/share:/usr/share`); relative entries are ignored.
/// A candidate in 3 and 4 counts when it holds both `assets/` and `generated/` folders.
class InstallLayout {
public:
    /// The folder of the running executable, from /proc/self/exe; empty when unknown.
    static std::string ExecutableDir();

    /// The content of `app` for an executable in `exeDir` (empty: skip the steps that need it).
    /// Nothing found: no value, and `searched` (when given) lists every place that was tried.
    static std::optional<ContentDirs> Find(const std::string& app, const std::string& exeDir,
                                           std::vector<std::string>* searched = nullptr);
};

}  // namespace eng
