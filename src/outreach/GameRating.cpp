/*
 * Decides at start whether to open the rating prompt, then handles the choice of stars and the
 * answer. RateTheGame passes a chain of gates (no stored answer, a connection, a remote rule, the
 * rule's minimums), and the first that fails leaves the prompt unopened. SetRating keeps the
 * choice in rank, which ApplyRating stores and uses to pick between the store page and an
 * analytics event. A stored answer keeps the prompt from opening at later starts.
 */
#include "outreach/GameRating.h"

#include "menus/StoreAddress.h"
#include "outreach/OutreachRules.h"
#include "platform/app/Analytics.h"
#include "platform/app/AppServices.h"
#include "platform/app/DebugLog.h"
#include "platform/app/RemoteSettings.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Image.h"

namespace {

void Show(const eng::Ref<eng::GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}

}  // namespace

GameRating::GameRating() : storePrefix(StoreAddress::kDefaultStorePrefix) {}

void GameRating::Start() { RateTheGame(); }

void GameRating::Rated() { Show(prize, true); }

void GameRating::RateTheGame() {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    // The key's presence alone counts as an answer, so the -1 stored by NeverRate also ends here,
    // with the prize shown.
    if (prefs->HasKey(kRated)) {
        Rated();
        return;
    }
    const eng::AppServices* app = world().Service<eng::AppServices>();
    if (!app || !app->InternetReachable()) return;
    const eng::RemoteSettings* remote = world().Service<eng::RemoteSettings>();
    const std::string rule = remote ? remote->GetString(kRateGame, "") : std::string();
    if (rule.empty()) return;
    const std::vector<std::string> parts = OutreachRules::Split(rule, '/');
    // A part that does not parse is logged and stays 0: "1/x/3" becomes 1, 0, 3, which is mode 1
    // with a session minimum of 0.
    std::vector<int> fields(parts.size(), 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (const auto v = OutreachRules::ParseInt(parts[i]))
            fields[i] = *v;
        else
            eng::DebugLog("BUG " + std::to_string(i) + " " + parts[i]);
    }
    // Split returns at least one part, so index 0 exists.
    if (fields[0] == -1) return;
    const int sessions = prefs->GetInt(kSessionNum, 0);
    const int days = prefs->GetInt(kDaysPlay, 0);
    if (!OutreachRules::RatingDue(fields, sessions, days)) return;
    if (!prefs->HasKey(kShowed)) {
        prefs->SetString(kShowed, "");
        Show(prizeD, true);
    } else {
        Show(prizeD, false);
    }
    // Must be read before SetRating paints any star, because that colour is what unchosen stars
    // are set back to.
    if (!stars.empty() && stars[0])
        if (const eng::Image* img = stars[0]->GetComponent<eng::Image>()) defC = img->color;
    Show(rateObj, true);
    Rated();
}

void GameRating::StarColor(size_t index, const eng::Vec4& c) {
    if (index >= stars.size() || !stars[index]) return;
    if (eng::Image* img = stars[index]->GetComponent<eng::Image>()) img->color = c;
}

void GameRating::SetRating(int rate) {
    rank = rate;
    const int count = static_cast<int>(stars.size());
    // Going from 4 stars to 2 out of 5, indices 1 to 4 return to the default first, then 0 and 1
    // take colors[1].
    for (int i = std::max(rate - 1, 0); i < count; ++i) StarColor(static_cast<size_t>(i), defC);
    // A colour list shorter than the stars is a content error; the chosen stars then keep the default colour.
    const bool haveColor = rate >= 1 && rate <= static_cast<int>(colors.size());
    for (int i = 0; i < std::min(rate, count); ++i) {
        Show(stars[static_cast<size_t>(i)], true);
        if (haveColor) StarColor(static_cast<size_t>(i), colors[static_cast<size_t>(rate - 1)]);
    }
    // This limit and the one in ApplyRating (4 and above opens the store page) complement each
    // other and must change together.
    Show(textTab, rank <= 3);
    Show(applyBut, true);
}

void GameRating::ApplyRating() {
    Rated();
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt(kRated, rank);
    Show(rateObj, false);
    if (rank >= 4) {
        if (eng::AppServices* app = world().Service<eng::AppServices>())
            app->OpenURL(StoreAddress::StorePage(storePrefix, *app));
        return;
    }
    // The rating is the parameter's name and the comment its value; without a comment field the
    // value is empty.
    if (eng::Analytics* analytics = world().Service<eng::Analytics>())
        analytics->CustomEvent("Review", {{std::to_string(rank), revTxt ? revTxt->text : std::string()}});
}

void GameRating::NeverRate() {
    Rated();
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt(kRated, -1);
    Show(rateObj, false);
}
