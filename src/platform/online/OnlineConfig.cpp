/*
 * Reads the two service addresses from a small JSON file and falls back to empty addresses when
 * the file is absent or unusable. The addresses are taken as written; OnlineRemoteSettings and
 * QueuedAnalytics check them when constructed.
 */
#include "platform/online/OnlineConfig.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace eng {

OnlineConfig OnlineConfig::Load(const std::string& dataDir) {
    OnlineConfig config;
    // Without this, an empty directory would turn into a path at the file system root.
    if (dataDir.empty()) return config;
    const std::string path = dataDir + "/" + kFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return config;
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > 64 * 1024) {
        spdlog::warn("online: {} is too large, ignored", path);
        return config;
    }
    // With exceptions off, a syntax error comes back as a discarded value, tested next.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        spdlog::warn("online: {} is not a JSON object, ignored", path);
        return config;
    }
    // The keys are handled independently, so a wrong type in one leaves the other in effect.
    for (const char* key : {"remoteSettingsUrl", "analyticsUrl"}) {
        const auto it = doc.find(key);
        if (it == doc.end()) continue;
        if (!it->is_string()) {
            spdlog::warn("online: {} in {} is not a string, ignored", key, path);
            continue;
        }
        (std::string(key) == "remoteSettingsUrl" ? config.remoteSettingsUrl : config.analyticsUrl) = it->get<std::string>();
    }
    return config;
}

}  // namespace eng
