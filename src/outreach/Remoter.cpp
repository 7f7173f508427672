/*
 * Reads two remote texts at start, while online, and fills a short notice and a promotion panel
 * from their '|' fields. The notice is handled first, so it does not depend on the promotion's
 * checks. The promotion must pass its field count, session minimum, address check and title
 * comparison before the panel is filled. Link carries the address from Start to GoLink, which does
 * nothing while it is empty.
 */
#include "outreach/Remoter.h"

#include "outreach/OutreachRules.h"
#include "platform/app/Analytics.h"
#include "platform/app/AppServices.h"
#include "platform/app/DebugLog.h"
#include "platform/app/RemoteSettings.h"
#include "platform/app/UrlPolicy.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"

namespace {

void SetText(const eng::Ref<eng::Text>& t, const std::string& s) {
    if (t) t->text = s;
}

}  // namespace

void Remoter::Start() {
    // Hidden ahead of the early returns, so the notice stays away when offline or when no text is
    // set.
    if (PrormoCD) PrormoCD->SetActive(false);
    const eng::AppServices* app = world().Service<eng::AppServices>();
    if (!app || !app->InternetReachable()) return;
    TestCD();
    const eng::RemoteSettings* remote = world().Service<eng::RemoteSettings>();
    const std::string promo = remote ? remote->GetString(kPromotion, "") : std::string();
    if (promo.empty()) return;
    const std::vector<std::string> f = OutreachRules::Split(promo, '|');
    // Extra fields are ignored, and since '|' always separates, none of the texts can contain it.
    if (f.size() < 6) return;
    Link = f[5];
    const auto enabled = OutreachRules::ParseInt(f[0]);
    const auto minSessions = OutreachRules::ParseInt(f[1]);
    if (!enabled || !minSessions) return;
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    // The count must exceed the minimum: with 3, session 4 is the first to qualify. A dash, a
    // single space or nothing means there is no address.
    if (prefs->GetInt(kSessionNum, 0) <= *minSessions || *enabled == 0 || Link == "-" || Link.empty() || Link == " ")
        return;
    // A target the browser must not be given (not http(s), an option-like text) is never offered: the
    // panel's button would do nothing or worse.
    std::string why;
    if (!eng::UrlPolicy::Check(Link, &why)) {
        eng::DebugLogWarning("promotion not shown: its address is refused ({})", why);
        Link.clear();
        return;
    }
    // Only the last title is remembered, so A, B, A is shown three times. It is stored after the
    // other checks, so a refused promotion can still appear later.
    if (prefs->GetString(kTitleLast, "") == f[2]) return;
    prefs->SetString(kTitleLast, f[2]);
    SetText(button, f[3]);
    SetText(discription, f[4]);
    SetText(title, f[2]);
    if (PrormoPanel) PrormoPanel->SetActive(true);
    if (eng::Analytics* analytics = world().Service<eng::Analytics>())
        analytics->CustomEvent("Promoter", {{"Promote", false}});
}

void Remoter::TestCD() {
    const eng::RemoteSettings* remote = world().Service<eng::RemoteSettings>();
    const std::string cd = remote ? remote->GetString(kCDpromotion, "") : std::string();
    if (cd.empty()) return;
    const std::vector<std::string> f = OutreachRules::Split(cd, '|');
    if (f.size() < 2) return;
    const auto enabled = OutreachRules::ParseInt(f[0]);
    if (!enabled || *enabled == 0) return;
    // "1|Sale today" shows the notice with "Sale today"; an empty text or "-" leaves it hidden
    // even when enabled.
    if (!f[1].empty() && f[1] != "-") {
        if (PrormoCD) PrormoCD->SetActive(true);
        SetText(CDdiscription, f[1]);
    }
}

void Remoter::GoLink() {
    if (Link.empty()) return;
    // The same event is sent with false when the panel is shown, so true marks a click.
    if (eng::Analytics* analytics = world().Service<eng::Analytics>())
        analytics->CustomEvent("Promoter", {{"Promote", true}});
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->OpenURL(Link);
    if (PrormoPanel) PrormoPanel->SetActive(false);
}
