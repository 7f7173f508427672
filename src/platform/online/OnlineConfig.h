#pragma once

#include <string>

namespace eng {

/// Where the online services talk to. Both addresses are empty by default, so a fresh install makes no
/// network call until one is configured: in `online.json` in the data directory or on the command line.
struct OnlineConfig {
    /// File name of the configuration inside the data directory.
    static constexpr const char* kFileName = "online.json";

    /// Address of the remote-settings document (GET).
    std::string remoteSettingsUrl;
    /// Address that receives analytics batches (POST).
    std::string analyticsUrl;

    /// Reads `<dataDir>/online.json` ({"remoteSettingsUrl": "...", "analyticsUrl": "..."}). A missing file
    /// gives the defaults; a damaged one gives the defaults with a log line. Members of other types are ignored
    /// with a log line.
    static OnlineConfig Load(const std::string& dataDir);
};

}  // namespace eng
