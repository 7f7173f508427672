#pragma once

#include <string>

namespace eng {

/// The user's data directory for this game, created if missing: $RUBBLE_DATA_DIR when set, else
/// $XDG_DATA_HOME/<org>/<app>, else ~/.local/share/<org>/<app>. Empty (and logged) when it cannot be
/// created. `org` and `app` are single path components.
std::string DefaultDataDir(const std::string& org, const std::string& app);

}  // namespace eng
