/*
 * Runs the remote settings and the analytics queue against a local HTTP server that can be slow,
 * failing or gone. Both clients are driven by Poll, which starts network work and later takes in
 * its result, so the tests poll until a visible state changes and do not wait for fixed times.
 * Data that has to outlive a client goes through a store file in a temporary directory, and a
 * restart is played by building a second client on the same file.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/online/LoopbackServer.h"
#include "platform/online/OnlineRemoteSettings.h"
#include "platform/online/QueuedAnalytics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/TempDir.h"

namespace eng {
namespace {

using test::LoopbackServer;
using test::PollUntil;

TEST(OnlineRemoteSettings, FetchesCachesAndServesTheCacheWhileTheServerIsDown) {
    test::TempDir dir;
    const std::string storePath = dir.File("prefs.sqlite3");
    LoopbackServer server;
    server.SetDocument(R"({"RateGame":"9/0/0","ExplosionMult":2.5,"FollowerSessions":4})");
    {
        // The inner scope closes the client and its store before the same file is opened again
        // below, as a restart would.
        PrefStore store(storePath);
        OnlineRemoteSettings remote(&store, server.Url("/doc"));
        // With nothing fetched or cached yet, lookups give the caller's default.
        EXPECT_FALSE(remote.Reachable());
        EXPECT_EQ(remote.GetString("RateGame", "none"), "none");
        ASSERT_TRUE(PollUntil([&] { remote.Poll(); }, [&] { return remote.Applied() == 1; }));
        EXPECT_TRUE(remote.Reachable());
        EXPECT_EQ(remote.GetString("RateGame"), "9/0/0");
        EXPECT_FLOAT_EQ(remote.GetFloat("ExplosionMult"), 2.5f);
        EXPECT_EQ(remote.GetInt("FollowerSessions", 2), 4);
        EXPECT_TRUE(store.HasKey(OnlineRemoteSettings::kCacheKey));
    }
    server.Stop();
    PrefStore store(storePath);
    // The second client gets an address where nothing listens, so its values can only come from
    // the store file.
    OnlineRemoteSettings remote(&store, test::DeadUrl("/doc"));
    // The cached values are in force before any frame runs.
    EXPECT_EQ(remote.GetString("RateGame"), "9/0/0");
    EXPECT_EQ(remote.GetInt("FollowerSessions", 2), 4);
    // This starts the fetch; the wait that follows is for its failure, which must leave the cached
    // values in force.
    remote.Poll();
    ASSERT_TRUE(PollUntil([&] { remote.Poll(); }, [&] { return !remote.Fetching(); }));
    EXPECT_FALSE(remote.Reachable());
    EXPECT_EQ(remote.GetString("RateGame"), "9/0/0");
}

TEST(OnlineRemoteSettings, ADamagedDocumentChangesNothing) {
    // The third document has a valid RateGame before its bad member. The value 1/1/1 must not get
    // in, because a document is applied as a whole or not at all.
    const char* damaged[] = {
        "<html>maintenance</html>",
        R"({"RateGame":5})" "garbage",
        R"({"RateGame":"1/1/1","ExplosionMult":true})",
        R"({"RateGame":"1/1/1","FollowerSessions":)",
        R"(["RateGame","1/1/1"])",
    };
    for (const char* doc : damaged) {
        SCOPED_TRACE(doc);
        // Each row gets its own directory and server, so the cache and the count of applied
        // documents start afresh.
        test::TempDir dir;
        LoopbackServer server;
        PrefStore store(dir.File("prefs.sqlite3"));
        server.SetDocument(R"({"RateGame":"0/5/3","ExplosionMult":1.5})");
        OnlineRemoteSettings remote(&store, server.Url("/doc"));
        ASSERT_TRUE(PollUntil([&] { remote.Poll(); }, [&] { return remote.Applied() == 1; }));
        const std::string cached = store.GetString(OnlineRemoteSettings::kCacheKey);
        server.SetDocument(doc);
        remote.FetchNow();
        // The wait is for the end of the fetch, since the count of applied documents is expected
        // to stay at 1.
        ASSERT_TRUE(PollUntil([&] { remote.Poll(); }, [&] { return !remote.Fetching(); }));
        EXPECT_EQ(remote.Applied(), 1);
        EXPECT_EQ(remote.GetString("RateGame"), "0/5/3");
        EXPECT_FLOAT_EQ(remote.GetFloat("ExplosionMult"), 1.5f);
        EXPECT_EQ(store.GetString(OnlineRemoteSettings::kCacheKey), cached);
    }
}

TEST(OnlineRemoteSettings, ASlowServerTimesOutWhileFramesGoOn) {
    LoopbackServer server;
    server.SetDocument(R"({"RateGame":"9/0/0"})");
    // The answer takes 800 ms and the client gives up after 200 ms, so the document comes too late
    // to be used.
    server.SetDelayMs(800);
    OnlineRemoteSettings remote(nullptr, server.Url("/doc"));
    remote.SetTimeoutMs(200);
    remote.Poll();
    // The fetch runs on its own thread: the frame that started it has returned while it is still waiting.
    EXPECT_TRUE(remote.Fetching());
    int frames = 0;
    ASSERT_TRUE(PollUntil([&] { remote.Poll(); ++frames; }, [&] { return !remote.Fetching(); }));
    // Polls are about 5 ms apart, so many fit into the 200 ms wait; had Poll blocked until the
    // timeout, there would be only one.
    EXPECT_GT(frames, 1);
    EXPECT_FALSE(remote.Reachable());
    EXPECT_FALSE(remote.HasKey("RateGame"));
}

TEST(OnlineRemoteSettings, RefusedAddressesMakeNoRequest) {
    LoopbackServer server;
    OnlineRemoteSettings remote(nullptr, "http://example.org/doc");
    // A refused address leaves Url() empty, and Poll then starts no fetch, just as when no address
    // is given.
    remote.Poll();
    EXPECT_FALSE(remote.Fetching());
    EXPECT_TRUE(remote.Url().empty());
    OnlineRemoteSettings none(nullptr, "");
    none.Poll();
    EXPECT_FALSE(none.Fetching());
    EXPECT_FALSE(none.Reachable());
    EXPECT_EQ(server.Gets(), 0);
}

// Every event name from every received batch, in arrival order.
std::vector<std::string> ReceivedEvents(LoopbackServer& server, std::vector<std::string>* batchIds = nullptr) {
    std::vector<std::string> names;
    for (const std::string& body : server.Posts()) {
        const nlohmann::json batch = nlohmann::json::parse(body);
        EXPECT_EQ(batch.at("version"), 1);
        if (batchIds) batchIds->push_back(batch.at("batch").get<std::string>());
        for (const auto& e : batch.at("events")) {
            EXPECT_TRUE(e.contains("time"));
            EXPECT_EQ(e.size(), 3u) << "an event carries its name, parameters and time only";
            // An event with a number n gets it added to its name, such as E with n = 7 giving E7,
            // so order and repeats show up in a plain list of names.
            names.push_back(e.at("params").contains("n") ? e.at("name").get<std::string>() + std::to_string(e["params"]["n"].get<int>())
                                                          : e.at("name").get<std::string>());
        }
    }
    return names;
}

TEST(QueuedAnalytics, BatchesArriveOnceEachAndSurviveARestartWhileTheServerIsDown) {
    test::TempDir dir;
    const std::string queuePath = dir.File("prefs.sqlite3");
    {
        QueuedAnalytics analytics(queuePath, test::DeadUrl("/events"));
        for (int i = 0; i < 120; ++i) ASSERT_TRUE(analytics.CustomEvent("E", {{"n", i}}));
        // A backoff above 0 means that an upload has failed. All 120 events must still be queued
        // then, because they leave the queue only once the server has acknowledged them.
        ASSERT_TRUE(PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Backoff() > 0; }));
        EXPECT_EQ(analytics.Queued(), 120u);
    }
    LoopbackServer server;
    QueuedAnalytics analytics(queuePath, server.Url("/events"));
    EXPECT_EQ(analytics.Queued(), 120u);
    // Both conditions are needed to say that nothing is waiting and nothing is still on its way.
    ASSERT_TRUE(PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Queued() == 0 && !analytics.Sending(); }));
    std::vector<std::string> batchIds;
    const std::vector<std::string> names = ReceivedEvents(server, &batchIds);
    ASSERT_EQ(names.size(), 120u);
    // The names must run from E0 to E119, which shows that order is kept across batches and across
    // the restart.
    for (int i = 0; i < 120; ++i) EXPECT_EQ(names[i], "E" + std::to_string(i));
    EXPECT_EQ(batchIds.size(), 3u);  // 50 + 50 + 20
    // Nothing is sent twice once acknowledged.
    for (int i = 0; i < 20; ++i) analytics.Poll();
    EXPECT_EQ(server.Posts().size(), 3u);
}

TEST(QueuedAnalytics, FailedUploadsBackOffAndRetry) {
    LoopbackServer server;
    // The server does not record bodies it answers with 500, so the failed tries below leave
    // nothing in Posts().
    server.SetStatus(500);
    // The pause is measured on this variable, so the test moves time by hand. The clock holds a
    // reference to it, so it is declared before analytics and outlives it.
    double now = 100;
    QueuedAnalytics analytics("", server.Url("/events"));
    analytics.SetClock([&] { return now; });
    analytics.CustomEvent("Review", {{"3", std::string("too loud")}});
    ASSERT_TRUE(PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Backoff() > 0; }));
    EXPECT_DOUBLE_EQ(analytics.Backoff(), QueuedAnalytics::kFirstBackoff);
    // The clock has not moved since the failure, so this Poll falls inside the pause.
    analytics.Poll();
    EXPECT_FALSE(analytics.Sending()) << "no retry before the pause is over";
    // Moving on by exactly the pause is enough for a retry, which fails again and doubles the
    // pause.
    now += QueuedAnalytics::kFirstBackoff;
    ASSERT_TRUE(PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Backoff() > QueuedAnalytics::kFirstBackoff; }));
    EXPECT_DOUBLE_EQ(analytics.Backoff(), 2 * QueuedAnalytics::kFirstBackoff);
    for (int i = 0; i < 20; ++i) {  // the pause stops doubling at its cap
        now += 1000;
        const double before = analytics.Backoff();
        // Each round waits for one more failure. The second condition matters at the cap, where
        // the pause no longer changes and the wait would otherwise run for its full ten seconds.
        PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Backoff() != before || analytics.Backoff() == QueuedAnalytics::kMaxBackoff; });
    }
    EXPECT_DOUBLE_EQ(analytics.Backoff(), QueuedAnalytics::kMaxBackoff);
    server.SetStatus(200);
    now += 1000;
    ASSERT_TRUE(PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Queued() == 0 && !analytics.Sending(); }));
    // A successful upload resets the pause to 0.
    EXPECT_EQ(analytics.Backoff(), 0);
    const auto posts = server.Posts();
    // Several tries were made, but the event was accepted once and is in one batch.
    ASSERT_EQ(posts.size(), 1u);
    const auto batch = nlohmann::json::parse(posts[0]);
    EXPECT_EQ(batch["events"][0]["name"], "Review");
    EXPECT_EQ(batch["events"][0]["params"]["3"], "too loud");
}

TEST(QueuedAnalytics, SwitchedOffNothingIsQueuedOrSent) {
    LoopbackServer server;
    QueuedAnalytics analytics("", server.Url("/events"));
    analytics.SetClock([] { return 0.0; });
    ASSERT_TRUE(analytics.CustomEvent("Follower", {{"AskToFollow", false}}));
    // There was no Poll since the event was queued, so it is still waiting when the switch is
    // turned off.
    analytics.SetEnabled(false);
    EXPECT_EQ(analytics.Queued(), 0u) << "switching off drops what was waiting";
    EXPECT_FALSE(analytics.CustomEvent("Follower", {{"AskToFollow", true}}));
    for (int i = 0; i < 50; ++i) analytics.Poll();
    EXPECT_FALSE(analytics.Sending());
    EXPECT_TRUE(server.Posts().empty());
    analytics.SetEnabled(true);
    ASSERT_TRUE(analytics.CustomEvent("Promoter", {{"Promote", true}}));
    ASSERT_TRUE(PollUntil([&] { analytics.Poll(); }, [&] { return analytics.Queued() == 0 && !analytics.Sending(); }));
    // Only the event queued after switching on again arrives, neither the dropped one nor the
    // refused one.
    EXPECT_EQ(ReceivedEvents(server), std::vector<std::string>{"Promoter"});
}

TEST(QueuedAnalytics, PastTheBoundTheOldestAreDropped) {
    test::TempDir dir;
    QueuedAnalytics analytics(dir.File("prefs.sqlite3"), "");
    // n runs from 0 to kCapacity + 6, which is seven events too many. Those with n from 0 to 6 are
    // dropped, so the oldest one left has n = 7.
    const int total = static_cast<int>(QueuedAnalytics::kCapacity) + 7;
    for (int i = 0; i < total; ++i) ASSERT_TRUE(analytics.CustomEvent("E", {{"n", i}}));
    EXPECT_EQ(analytics.Queued(), QueuedAnalytics::kCapacity);
    EXPECT_EQ(analytics.Dropped(), 7u);
    // A second queue on the same file shows that the dropping has reached the stored data and not
    // just the counters.
    EventQueue queue(dir.File("prefs.sqlite3"));
    const auto first = queue.Peek(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(first[0].body)["params"]["n"], 7);
}

TEST(QueuedAnalytics, RefusesBadNamesAndKeepsLongCommentsBounded) {
    QueuedAnalytics analytics("", "");
    EXPECT_FALSE(analytics.CustomEvent("", {}));
    EXPECT_FALSE(analytics.CustomEvent("has space", {}));
    // Neither the length nor the byte 0xff, which no valid UTF-8 text contains, may cause a
    // parameter's event to be refused; names are held to a stricter rule.
    EXPECT_TRUE(analytics.CustomEvent("Review", {{"2", std::string(50000, 'x') + "\xff"}}));
    EXPECT_EQ(analytics.Queued(), 1u);
}

}  // namespace
}  // namespace eng
