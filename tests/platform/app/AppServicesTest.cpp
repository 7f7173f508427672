/*
 * Checks the application services through the callbacks an engine would install, and the in-memory
 * remote settings through their read interface. The AppServices tests each start from a fresh
 * object, so defaults can be checked before a loader, handler, provider or value is set. The
 * clipboard tests depend on process-wide SDL state: one needs video to be off, the other starts it
 * and shuts it down again.
 */
#include "platform/app/AppServices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/app/LogCapture.h"
#include "platform/app/MemoryRemoteSettings.h"
#include "platform/prefs/EnvGuard.h"

namespace eng {
namespace {

TEST(AppServices, SceneLoadsAndQuitGoThroughTheEngineHooks) {
    AppServices app;
    LogCapture log(LogChannel::Engine);
    // With no loader the call fails and leaves a line on the engine channel instead of crashing.
    EXPECT_FALSE(app.LoadScene(1)) << "no loader yet";
    EXPECT_TRUE(log.Contains("no scene loader"));

    std::vector<int> loads;
    app.SetSceneLoader([&](int index) {
        loads.push_back(index);
        return index < 3;  // the build list has three scenes
    });
    EXPECT_TRUE(app.LoadScene(1));
    EXPECT_TRUE(app.LoadScene(0));
    EXPECT_FALSE(app.LoadScene(7)) << "the loader's refusal is passed on";
    EXPECT_FALSE(app.LoadScene(-1));
    // 7 is in the list because the loader itself turned it down (7 < 3 is false), while -1 was
    // rejected before the loader was called.
    EXPECT_EQ(loads, (std::vector<int>{1, 0, 7})) << "a negative index never reaches the loader";

    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested()) << "without a handler the request is still recorded";
    int quits = 0;
    app.SetQuitHandler([&] { ++quits; });
    app.Quit();
    // The count is 1, not 2: the request made before the handler existed is not replayed when one
    // is installed.
    EXPECT_EQ(quits, 1);
}

TEST(AppServices, NamesHaveNeutralDefaultsAndCanBeSet) {
    AppServices app;
    EXPECT_EQ(app.CompanyName(), "QuarryWorks");
    EXPECT_EQ(app.ProductName(), "Rubble Sandbox");
    app.SetCompanyName("Other");
    app.SetProductName("Thing");
    EXPECT_EQ(app.CompanyName(), "Other");
    EXPECT_EQ(app.ProductName(), "Thing");
}

TEST(AppServices, TargetFrameRateKeepsValidValuesOnly) {
    AppServices app;
    EXPECT_EQ(app.TargetFrameRate(), 60);
    // The accepted values are -1 and the range 1 to 1000; the refused ones sit just outside those
    // limits.
    struct Case {
        int fps;
        bool accepted;
    } const cases[] = {{30, true}, {60, true}, {-1, true}, {1, true}, {1000, true},
                       {0, false}, {-2, false}, {1001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        // Resets to a known value before each case, so a refused 0 must leave 45 and cannot pass
        // on a leftover from the previous case.
        app.SetTargetFrameRate(45);
        EXPECT_EQ(app.SetTargetFrameRate(c.fps), c.accepted);
        EXPECT_EQ(app.TargetFrameRate(), c.accepted ? c.fps : 45);
    }
}

TEST(AppServices, ReachabilityIsFalseUntilAProviderSaysOtherwise) {
    AppServices app;
    EXPECT_FALSE(app.InternetReachable());
    bool online = true;
    app.SetReachabilityProvider([&] { return online; });
    EXPECT_TRUE(app.InternetReachable());
    // Changes only the captured variable, which shows that the provider is asked on each call and
    // its answer is not cached.
    online = false;
    EXPECT_FALSE(app.InternetReachable());
}

TEST(AppServices, ClipboardIsKeptInMemoryWithoutVideo) {
    // With video running the text would go to the system clipboard, and this test would no longer
    // exercise the in-memory copy.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    AppServices app;
    EXPECT_EQ(app.GetClipboard(), "");
    app.SetClipboard("Play");
    EXPECT_EQ(app.GetClipboard(), "Play");
    // Non-ASCII bytes must come back unchanged.
    app.SetClipboard("\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
    EXPECT_EQ(app.GetClipboard(), "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
}

TEST(AppServices, ClipboardUsesTheSystemOneWhileVideoRuns) {
    test::EnvGuard env;
    // Has to be set before the subsystem starts, since SDL picks its video driver then; the dummy
    // driver needs no display.
    env.Set("SDL_VIDEODRIVER", "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    AppServices app;
    app.SetClipboard("to the system");
    // SDL allocates the returned text and the caller must release it with SDL_free.
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "to the system");
    SDL_free(text);
    // Writes behind the back of AppServices, so the next read can only succeed by asking SDL. That
    // read does not replace the application's own copy, which is why the older text returns once
    // video is off.
    SDL_SetClipboardText("from the system");
    EXPECT_EQ(app.GetClipboard(), "from the system");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(app.GetClipboard(), "to the system") << "falls back to the application's own copy";
}

TEST(MemoryRemoteSettings, LookupsAreTypedWithDefaults) {
    MemoryRemoteSettings remote;
    // Lookups go through the const base interface, as a consumer would make them, while writes
    // need the concrete class.
    const RemoteSettings& r = remote;
    EXPECT_FALSE(r.HasKey("ExplosionMult"));
    EXPECT_EQ(r.GetFloat("ExplosionMult", 2.0f), 2.0f);
    EXPECT_EQ(r.GetString("RateGame"), "");

    remote.SetFloat("ExplosionMult", 10.f);
    remote.SetInt("FollowerSessions", 4);
    remote.SetString("RateGame", "0/5/3");
    EXPECT_TRUE(r.HasKey("ExplosionMult"));
    EXPECT_EQ(r.GetFloat("ExplosionMult", 2.0f), 10.f);
    EXPECT_EQ(r.GetInt("FollowerSessions", 2), 4);
    EXPECT_EQ(r.GetFloat("FollowerSessions"), 4.f) << "an integer is a number to a float lookup";
    // Conversion works one way only: the integer 4 reads as 4.0, but the float 10.0 yields the
    // caller's default even though it is a whole number.
    EXPECT_EQ(r.GetInt("ExplosionMult", -1), -1) << "a float is not an integer";
    EXPECT_EQ(r.GetString("FollowerSessions", "d"), "d");
    EXPECT_EQ(r.GetInt("RateGame", -1), -1);
    EXPECT_EQ(r.GetString("RateGame"), "0/5/3");
    EXPECT_EQ(r.Keys(), (std::vector<std::string>{"ExplosionMult", "FollowerSessions", "RateGame"}));

    // Replaces the whole set, so the three keys stored above disappear rather than being merged.
    remote.ReplaceAll({{"Promotion", std::string("a/b")}});
    EXPECT_EQ(r.Keys(), std::vector<std::string>{"Promotion"});
    remote.Remove("Promotion");
    EXPECT_FALSE(r.HasKey("Promotion"));
}

}  // namespace
}  // namespace eng
