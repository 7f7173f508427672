/*
 * Plays game starts against settable remote values, preferences and an online flag, then checks
 * which prompts appear, what is stored, which events are sent and which pages are opened. The
 * first two tests call the parsing and rating rules directly; the others set their inputs, call
 * Load() as one start, and read the result. Preferences, events and opened URLs carry over from
 * one Load() to the next, so repeated loads act as successive sessions. Cases that must not affect
 * each other therefore clear that state by hand.
 */
#include <gtest/gtest.h>

#include "outreach/OutreachRules.h"
#include "outreach/OutreachWorld.h"
#include "platform/app/LogCapture.h"
#include "platform/ui/Image.h"

namespace outreachtest {
namespace {

TEST(OutreachRules, IntegersWithSignAndSpaceOnly) {
    // The whole text must be one integer once outer whitespace is dropped, with at most one sign.
    // 2147483647 still fits, while 2147483648 gives no value instead of wrapping.
    struct Case {
        const char* text;
        std::optional<int> value;
    } const cases[] = {
        {"5", 5},          {" 5 ", 5},       {"-3", -3},        {"+2", 2},          {"\t-1\n", -1},
        {"0", 0},          {"x", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"1.5", std::nullopt},
        {"5x", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt}, {"2147483647", 2147483647},
        {"2147483648", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(OutreachRules::ParseInt(c.text), c.value) << '"' << c.text << '"';
    // Empty fields are kept, so positions stay fixed: "a|b||c" gives four fields. Empty text gives
    // one empty field, never an empty list, which is why a later test can call back() on the
    // result.
    EXPECT_EQ(OutreachRules::Split("a|b||c", '|'), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(OutreachRules::Split("", '/'), (std::vector<std::string>{""}));
}

TEST(OutreachRules, RatingModes) {
    // The fields are mode, sessions needed and days needed, and reaching a threshold is enough.
    // Mode 0 needs both: with 5 and 3, 5 sessions on day 2 fail and on day 3 pass. Mode 1 looks at
    // sessions alone, mode 2 at days alone. Modes 7 and 9 are due whatever the thresholds, -1 is
    // never due, and fewer than three fields are never due.
    struct Case {
        std::vector<int> fields;
        int sessions, days;
        bool due;
    } const cases[] = {
        {{0, 5, 3}, 5, 2, false}, {{0, 5, 3}, 5, 3, true},  {{0, 5, 3}, 4, 9, false}, {{1, 5, 3}, 5, 0, true},
        {{1, 5, 3}, 4, 9, false}, {{2, 0, 3}, 0, 3, true},  {{2, 0, 3}, 99, 2, false}, {{9, 0, 0}, 0, 0, true},
        {{7, 99, 99}, 0, 0, true}, {{1, 5}, 99, 99, false}, {{-1, 0, 0}, 9, 9, false},  {{3}, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutreachRules::RatingDue(c.fields, c.sessions, c.days), c.due)
            << c.fields.size() << " fields, mode " << c.fields[0] << ", " << c.sessions << " sessions, " << c.days << " days";
}

using RatingPrompt = OutreachWorld;

TEST_F(RatingPrompt, AppearsWhenTheRemoteRuleAllowsItAndShowsTheFirstTimeObjectOnce) {
    remote.SetString("RateGame", "0/5/3");
    prefs.SetInt("SessionNum", 4);  // the follow prompt's wake makes it 5
    prefs.SetInt("DaysPlay", 2);
    Load();
    EXPECT_FALSE(Shown("Rating Prompt"));
    EXPECT_FALSE(prefs.HasKey("Showed"));
    EXPECT_FALSE(Shown("Supporter Badge")) << "an early stop leaves the prize as it was";

    // Only the day count is changed by hand: the session count already meets its threshold of 5,
    // so moving from 2 days to 3 is what makes the prompt due.
    prefs.SetInt("DaysPlay", 3);
    Load();
    EXPECT_TRUE(Shown("Rating Prompt"));
    EXPECT_TRUE(Shown("First Time Thanks"));
    EXPECT_TRUE(prefs.HasKey("Showed"));
    EXPECT_TRUE(Shown("Supporter Badge"));

    // The prompt is still unanswered, so it returns, but the "Showed" key from the previous load
    // now holds back the thanks object.
    Load();
    EXPECT_TRUE(Shown("Rating Prompt"));
    EXPECT_FALSE(Shown("First Time Thanks"));
}

TEST_F(RatingPrompt, StaysHiddenOfflineWithoutAValueForModeMinusOneAndWithTooFewFields) {
    struct Case {
        const char* rule;
        bool online;
    } const cases[] = {{"9/0/0", false}, {"", true}, {"-1/0/0", true}, {"-1", true}, {"1/5", true}, {"9/0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        prefs.DeleteAll();
        // Fifty sessions and days would pass every threshold listed, so a hidden prompt must come
        // from the rule or from being offline. For instance "1/5" fails only for want of a third
        // field.
        prefs.SetInt("SessionNum", 50);
        prefs.SetInt("DaysPlay", 50);
        remote.SetString("RateGame", c.rule);
        online = c.online;
        Load();
        EXPECT_FALSE(Shown("Rating Prompt"));
        EXPECT_FALSE(prefs.HasKey("Showed"));
        EXPECT_FALSE(prefs.HasKey("Rated"));
    }
}

TEST_F(RatingPrompt, AFieldThatDoesNotParseCountsAsZeroAndIsLogged) {
    eng::LogCapture log;
    // The unreadable field is the session threshold, which mode 2 does not use, so the day
    // threshold of 3 still decides: hidden on day 2, shown on day 3.
    remote.SetString("RateGame", "2/x/3");
    prefs.SetInt("DaysPlay", 2);
    Load();
    EXPECT_FALSE(Shown("Rating Prompt"));
    EXPECT_EQ(log.Count("BUG 1 x"), 1u);
    prefs.SetInt("DaysPlay", 3);
    Load();
    EXPECT_TRUE(Shown("Rating Prompt"));
}

TEST_F(RatingPrompt, ChosenStarsShareTheColourOfTheirCountAndFewerReturnToTheDefault) {
    remote.SetString("RateGame", "9/0/0");
    Load();
    GameRating* rating = Find<GameRating>();
    ASSERT_NE(rating, nullptr);
    ASSERT_EQ(rating->stars.size(), 5u);
    ASSERT_GE(rating->colors.size(), 5u);
    // Reads the component afresh on each call, so the same helper serves before and after every
    // SetRating.
    auto color = [&](int i) { return rating->stars[static_cast<size_t>(i)]->GetComponent<eng::Image>()->color; };
    const eng::Vec4 def = rating->defC;
    EXPECT_EQ(color(0), def);
    EXPECT_FALSE(Shown("Send Rating"));
    rating->SetRating(5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(color(i), rating->colors[4]) << i;
    EXPECT_FALSE(Shown("Comment"));
    EXPECT_TRUE(Shown("Send Rating"));
    // Going down from 5 to 2 checks both halves: stars 0 and 1 take colors[1], the entry for a
    // count of two, and stars 2 to 4 must lose the colors[4] they had.
    rating->SetRating(2);
    EXPECT_EQ(color(0), rating->colors[1]);
    EXPECT_EQ(color(1), rating->colors[1]);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(color(i), def) << i;
    EXPECT_TRUE(Shown("Comment"));
    EXPECT_EQ(rating->rank, 2);
}

TEST_F(RatingPrompt, HighRatingsOpenTheStorePageLowOnesSendTheComment) {
    remote.SetString("RateGame", "9/0/0");
    Load();
    GameRating* rating = Find<GameRating>();
    // Four is the lowest rating that opens the store page and sends no event; the second half uses
    // 3, the highest that sends the comment instead.
    rating->SetRating(4);
    rating->ApplyRating();
    EXPECT_EQ(prefs.GetInt("Rated"), 4);
    EXPECT_FALSE(Shown("Rating Prompt"));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], std::string(rating->storePrefix) + "QuarryWorks.RubbleSandbox");
    EXPECT_TRUE(analytics.events.empty());
    Load();
    EXPECT_FALSE(Shown("Rating Prompt")) << "answered: never again";
    EXPECT_TRUE(Shown("Supporter Badge"));

    // The stored "Rated" answer would keep the prompt hidden, and the URL already opened would
    // spoil the later check that none was.
    prefs.DeleteAll();
    urls.clear();
    Load();
    rating = Find<GameRating>();
    rating->SetRating(3);
    ASSERT_NE(rating->revTxt.Get(), nullptr);
    rating->revTxt->text = "The tower fell too slowly";
    rating->ApplyRating();
    EXPECT_EQ(prefs.GetInt("Rated"), 3);
    EXPECT_TRUE(urls.empty());
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "Review");
    ASSERT_EQ(analytics.events[0].params.size(), 1u);
    // The rating travels as the parameter's name, in text form, and the comment as its value.
    EXPECT_EQ(analytics.events[0].params[0].first, "3");
    EXPECT_EQ(std::get<std::string>(analytics.events[0].params[0].second), "The tower fell too slowly");
}

TEST_F(RatingPrompt, DecliningIsForGood) {
    remote.SetString("RateGame", "9/0/0");
    Load();
    Find<GameRating>()->NeverRate();
    // Declining uses the same key as a rating, with -1 as the answer. Mode 9 is due at every
    // start, so only this stored value can hide the prompt on the next load.
    EXPECT_EQ(prefs.GetInt("Rated"), -1);
    EXPECT_FALSE(Shown("Rating Prompt"));
    Load();
    EXPECT_FALSE(Shown("Rating Prompt"));
    EXPECT_TRUE(Shown("Supporter Badge"));
}

using FollowPrompt = OutreachWorld;

TEST_F(FollowPrompt, CountsEverySessionAndShowsOnceAboveTheRemoteThreshold) {
    std::vector<bool> shown;
    for (int session = 1; session <= 5; ++session) {
        Load();
        EXPECT_EQ(prefs.GetInt("SessionNum"), session);
        shown.push_back(Shown("Follow Prompt"));
    }
    // Session 3 is the first to pass the threshold in force here. Showing sets "AskSub", which
    // keeps sessions 4 and 5 quiet even though their counts are higher.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_TRUE(prefs.HasKey("AskSub"));
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "Follower");
    // False marks a showing; following a link sends the same event name with true.
    EXPECT_EQ(std::get<bool>(analytics.events[0].params.at(0).second), false);

    prefs.DeleteAll();
    analytics.events.clear();
    remote.SetInt("FollowerSessions", 0);
    // An offline start must not use up the single showing: "AskSub" stays unset, so the next
    // online start can still show the prompt.
    online = false;
    Load();
    EXPECT_EQ(prefs.GetInt("SessionNum"), 1) << "sessions count offline too";
    EXPECT_FALSE(Shown("Follow Prompt"));
    EXPECT_FALSE(prefs.HasKey("AskSub"));
    online = true;
    Load();
    EXPECT_TRUE(Shown("Follow Prompt"));
}

TEST_F(FollowPrompt, LinksOpenTheirPagesAndAnyOtherIndexOpensTheSecond) {
    Load();
    Promote* p = Find<Promote>();
    ASSERT_NE(p, nullptr);
    // Indexes 0 to 4 each have their own page; 7 and -1 fall outside and open the same one as
    // index 1. Each call sends one event, fallbacks included.
    for (int web : {0, 1, 2, 3, 4, 7, -1}) p->Link(web);
    EXPECT_EQ(urls, (std::vector<std::string>{p->VK, p->FB, p->TW, p->IN, p->DC, p->FB, p->FB}));
    ASSERT_EQ(analytics.events.size(), 7u);
    for (const auto& e : analytics.events) {
        EXPECT_EQ(e.name, "Follower");
        EXPECT_EQ(std::get<bool>(e.params.at(0).second), true);
    }
}

using Promotion = OutreachWorld;

TEST_F(Promotion, ShownAfterEnoughSessionsAndNeverTwiceWithTheSameTitle) {
    // Keeps the follow prompt below its threshold, so that its events do not mix with the
    // promotion's in the checks below.
    remote.SetInt("FollowerSessions", 1000);
    remote.SetString("Promotion", "1|3|Title|Go|Text|https://example.com/promo");
    prefs.SetInt("SessionNum", 2);  // 3 with this session
    Load();
    EXPECT_FALSE(Shown("Promotion"));
    // The session count must exceed the second field: 3 sessions against 3 stay hidden, 4 show it.
    Load();  // session 4
    EXPECT_TRUE(Shown("Promotion"));
    EXPECT_EQ(prefs.GetString("TitleLast"), "Title");
    EXPECT_EQ(Object("Promotion Title")->GetComponent<eng::Text>()->text, "Title");
    EXPECT_EQ(Object("Promotion Text")->GetComponent<eng::Text>()->text, "Text");
    EXPECT_EQ(Object("Promotion Go Label")->GetComponent<eng::Text>()->text, "Go");
    EXPECT_EQ(EventNames(), std::vector<std::string>{"Promoter"});
    Load();
    EXPECT_FALSE(Shown("Promotion"));
    // Only the title differs from the value before, and that is enough to get past the stored
    // "TitleLast".
    remote.SetString("Promotion", "1|3|New title|Go|Text|https://example.com/promo");
    Load();
    EXPECT_TRUE(Shown("Promotion"));
    Remoter* r = Find<Remoter>();
    r->GoLink();
    EXPECT_EQ(urls, std::vector<std::string>{"https://example.com/promo"});
    EXPECT_FALSE(Shown("Promotion"));
    // Two showings and one followed link; the load with the repeated title added nothing.
    ASSERT_EQ(analytics.events.size(), 3u);
    EXPECT_EQ(std::get<bool>(analytics.events.back().params.at(0).second), true);
}

TEST_F(Promotion, NeverShownForBadValuesOrUnsafeTargets) {
    // Apart from the last row, the threshold is 0 or unreadable, so the session count is not what
    // hides a promotion. The rows vary the target, flag, threshold, field count and title; the
    // last is well formed but asks for more than 99 sessions.
    const char* values[] = {
        "1|0|Title|Go|Text|-",           "1|0|Title|Go|Text| ",         "1|0|Title|Go|Text|",
        "0|0|Title|Go|Text|https://example.com/promo",  "x|0|Title|Go|Text|https://example.com/promo",
        "1|y|Title|Go|Text|https://example.com/promo",  "1|0|Title|Go|https://example.com/promo",
        "1|0||Go|Text|https://example.com/promo",       "1|0|Title|Go|Text|javascript:alert(1)",
        "1|0|Title|Go|Text|file:///etc/passwd",         "1|0|Title|Go|Text|-e x",
        "1|99|Title|Go|Text|https://example.com/promo",
    };
    for (const char* v : values) {
        SCOPED_TRACE(v);
        // Also restarts the session count, so each row loads as session 1. Without that the follow
        // prompt would come due after a few rows and send an event of its own.
        prefs.DeleteAll();
        analytics.events.clear();
        urls.clear();
        remote.SetString("Promotion", v);
        Load();
        EXPECT_FALSE(Shown("Promotion"));
        EXPECT_FALSE(prefs.HasKey("TitleLast"));
        EXPECT_TRUE(analytics.events.empty());
        // An unsafe target is forgotten, so nothing can hand it to the browser later.
        const std::string target = OutreachRules::Split(v, '|').back();
        // Rows with an https target were refused for another reason, so GoLink is not tried on
        // them. The file target does contain "://" and is caught by the second condition.
        if (target.find("://") == std::string::npos || target.rfind("https", 0) != 0) {
            Find<Remoter>()->GoLink();
            EXPECT_TRUE(urls.empty());
        }
    }
}

TEST_F(Promotion, TheShortNoticeShowsAtEveryStartWhileItIsSet) {
    // The notice needs a flag of 1, a text other than empty or "-", and a connection. Fields after
    // the text are ignored, so "1|Soon|extra" still shows "Soon".
    struct Case {
        const char* value;
        bool online;
        bool shown;
    } const cases[] = {{"1|Soon", true, true}, {"1|Soon|extra", true, true}, {"0|Soon", true, false},
                       {"1|-", true, false},   {"1|", true, false},          {"1", true, false},
                       {"x|Soon", true, false}, {"1|Soon", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        remote.SetString("CDpromotion", c.value);
        online = c.online;
        Load();
        EXPECT_EQ(Shown("Notice"), c.shown);
        if (c.shown) {
            EXPECT_EQ(Object("Notice Text")->GetComponent<eng::Text>()->text, "Soon");
        }
        Load();
        EXPECT_EQ(Shown("Notice"), c.shown) << "not remembered: shown again at the next start";
    }
}

}  // namespace
}  // namespace outreachtest
