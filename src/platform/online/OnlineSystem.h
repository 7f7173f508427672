#pragma once

#include "platform/core/WorldSystem.h"

namespace eng {

class OnlineRemoteSettings;
class QueuedAnalytics;
class PrefStore;

/// Hands finished network work to the main thread at the start of every frame and keeps the analytics
/// switch in step with the "NoAnalytics" flag of the preference store. Never waits for the network.
class OnlineSystem : public WorldSystem {
public:
    /// Preference flag that switches analytics off.
    static constexpr const char* kNoAnalyticsKey = "NoAnalytics";

    OnlineSystem(OnlineRemoteSettings* remote, QueuedAnalytics* analytics, PrefStore* prefs);

    void BeginFrame(World& world) override;
    void SceneLoaded(World& world) override;

private:
    void ReadSwitch();

    OnlineRemoteSettings* m_remote;
    QueuedAnalytics* m_analytics;
    PrefStore* m_prefs;
    double m_nextSwitchRead = 0;
};

}  // namespace eng
