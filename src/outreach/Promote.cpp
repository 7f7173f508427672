/*
 * Counts a session on each Awake and opens the follow panel once, when the count passes the
 * threshold while online. Link reports the click and opens the chosen page.
 */
#include "outreach/Promote.h"

#include "platform/app/Analytics.h"
#include "platform/app/AppServices.h"
#include "platform/app/RemoteSettings.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

void Promote::Awake() {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    // GameRating and Remoter read this same key in their Start. It is stored ahead of the
    // connection check, so offline sessions count too.
    const int n = prefs->GetInt(kSessionNum, 0) + 1;
    prefs->SetInt(kSessionNum, n);
    const eng::AppServices* app = world().Service<eng::AppServices>();
    if (!app || !app->InternetReachable() || prefs->HasKey(kAskSub)) return;
    const eng::RemoteSettings* remote = world().Service<eng::RemoteSettings>();
    // With the default of 2, sessions 1 and 2 pass quietly and session 3 is the first that can
    // show the panel.
    if (n <= (remote ? remote->GetInt(kFollowerSessions, 2) : 2) || !askSub) return;
    prefs->SetString(kAskSub, "");
    askSub->SetActive(true);
    if (eng::Analytics* analytics = world().Service<eng::Analytics>())
        analytics->CustomEvent("Follower", {{"AskToFollow", false}});
}

void Promote::Link(int web) {
    const std::string* pages[] = {&VK, &FB, &TW, &IN, &DC};
    const std::string& url = (web >= 0 && web < 5) ? *pages[web] : FB;
    if (eng::Analytics* analytics = world().Service<eng::Analytics>())
        analytics->CustomEvent("Follower", {{"AskToFollow", true}});
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->OpenURL(url);
}
