#include "platform/online/OnlineSystem.h"

#include "platform/core/World.h"
#include "platform/online/OnlineRemoteSettings.h"
#include "platform/online/QueuedAnalytics.h"
#include "platform/prefs/PrefStore.h"

namespace eng {

OnlineSystem::OnlineSystem(OnlineRemoteSettings* remote, QueuedAnalytics* analytics, PrefStore* prefs)
    : m_remote(remote), m_analytics(analytics), m_prefs(prefs) {
    ReadSwitch();
}

void OnlineSystem::ReadSwitch() {
    if (m_analytics && m_prefs) m_analytics->SetEnabled(!m_prefs->HasKey(kNoAnalyticsKey));
}

void OnlineSystem::SceneLoaded(World&) { ReadSwitch(); }

void OnlineSystem::BeginFrame(World& world) {
    // The flag is read again twice a second of real time, so a switch made anywhere takes effect at once.
    if (world.time.realtimeSinceStartup >= m_nextSwitchRead) {
        ReadSwitch();
        m_nextSwitchRead = world.time.realtimeSinceStartup + 0.5;
    }
    if (m_remote) m_remote->Poll();
    if (m_analytics) m_analytics->Poll();
}

}  // namespace eng
