/*
 * Follows an address through AppServices::OpenURL: UrlPolicy judges it first, and only an accepted
 * one goes on to the installed opener or, with none installed, to an xdg-open process found on
 * PATH. A recording opener shows what passes the policy, and a fake xdg-open script shows what a
 * real child process receives. Failure at either stage has to come back as false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/app/AppServices.h"
#include "platform/app/LogCapture.h"
#include "platform/app/UrlPolicy.h"
#include "platform/prefs/EnvGuard.h"
#include "platform/prefs/TempDir.h"

namespace eng {
namespace {

// Records what reaches the browser instead of starting one.
struct RecordingOpener {
    std::vector<std::string> opened;
    bool result = true;
    // The returned function points at this object, so the recorder must outlive the AppServices
    // holding it; the tests declare it first for that reason.
    AppServices::UrlOpener Fn() {
        return [this](const std::string& url) {
            opened.push_back(url);
            return result;
        };
    }
};

TEST(OpenURL, RefusedAddressesNeverReachTheOpenerAndAreLogged) {
    // An address needs http or https, "//" and a non-empty host. The table also covers blanks,
    // control and non-ASCII bytes, bad ports, unclosed brackets and broken percent escapes. The
    // explicit length 21 keeps the NUL after 20 ordinary characters; without it the string would
    // stop early and become a valid address. The last entry is 12 characters longer than
    // kMaxLength.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "data:text/html,hi",
        "mailto:someone@example.com",
        "ftp://example.com/",
        "www.example.com",
        "example.com/path",
        "-https://example.com",
        "--help",
        "http://",
        "https://",
        "http:///path",
        "http://:80/",
        "https://user@/path",
        "http:example.com",
        "HTTPS//example.com",
        "https:\\\\example.com",
        "https://example.com\\@evil.example",
        "https://exa mple.com",
        "https://example.com/a b",
        "https://example.com/\t",
        "https://example.com/x\n--flag",
        "https://example.com\r\n",
        "https://example.com/\x7f",
        "https://example.com/\x01",
        std::string("https://example.com/\0x", 21),
        "https://example.com/\xC2\xA0",
        "https://example.com/\xE2\x80\xAE",
        "https://exa<mple.com",
        "https://example.com/\"quoted\"",
        "https://example.com/{x}",
        "https://example.com:99999/",
        "https://example.com:8a/",
        "https://[::1/",
        "https://[]/",
        "https://ex%zzample.com",
        "http://%",
        "https://example.com/%4",
        "https://" + std::string(UrlPolicy::kMaxLength, 'a') + ".com",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(UrlPolicy::ForLog(url, 60));
        RecordingOpener opener;
        AppServices app;
        app.SetUrlOpener(opener.Fn());
        // Created anew for each address, so a matching line cannot come from an earlier one.
        LogCapture log(LogChannel::Engine);
        std::string reason;
        EXPECT_FALSE(UrlPolicy::Check(url, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(app.OpenURL(url));
        EXPECT_TRUE(opener.opened.empty());
        // The logged reason must be the same text that Check reported for this address.
        EXPECT_TRUE(log.Contains("address refused (" + reason + ")"));
    }
}

TEST(OpenURL, AcceptedAddressesReachTheOpenerExactly) {
    // Includes the less obvious permitted forms: an empty port after the colon, a user name before
    // a real host, and a query or fragment directly after the host.
    const std::string accepted[] = {
        "https://example.com",
        "http://example.com/",
        "HTTPS://Example.COM/Path?q=1&r=2#frag",
        "https://play.example.com/store/apps/details?id=QuarryWorks.RubbleSandbox",
        "https://example.com:8443/a",
        "https://example.com:/a",
        "http://127.0.0.1:8080/x",
        "https://[::1]:443/",
        "https://www.example.com/p/a%20b",
        "https://user@example.com/",
        "https://example.com?x",
        "https://example.com#f",
        "https://example.com/$(id)'x';&y=*!,+",
    };
    for (const std::string& url : accepted) {
        SCOPED_TRACE(url);
        RecordingOpener opener;
        AppServices app;
        app.SetUrlOpener(opener.Fn());
        EXPECT_TRUE(UrlPolicy::Check(url));
        EXPECT_TRUE(app.OpenURL(url));
        EXPECT_EQ(opener.opened, std::vector<std::string>{url});
    }
}

TEST(OpenURL, AFailingOpenerIsReportedAsFailure) {
    RecordingOpener opener;
    opener.result = false;
    AppServices app;
    app.SetUrlOpener(opener.Fn());
    EXPECT_FALSE(app.OpenURL("https://example.com"));
    // The address passed the policy and was tried once; a failing opener is not called again.
    EXPECT_EQ(opener.opened.size(), 1u);
}

// A stand-in xdg-open on PATH that writes its argument count and arguments to a file.
class FakeXdgOpen : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = m_dir.File("xdg-open");
        // Writes to a temporary name and renames it at the end, so Report() cannot find a
        // half-written file. The argument count comes first, then one argument per line.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "out='"
                              << m_dir.File("args") << "'\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                                 "mv \"$out.tmp\" \"$out\"\n";
        // Without the execute bit the script could not be started from PATH.
        chmod(script.c_str(), 0755);
    }

    // Waits for the child to write its report; the limit only bounds a broken run.
    std::string Report() {
        const std::string file = m_dir.File("args");
        // 1000 polls of 10 ms give the child about ten seconds.
        for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return test::ReadAll(file);
    }

    test::TempDir m_dir;
    test::EnvGuard m_env;
};

TEST_F(FakeXdgOpen, ReceivesTheAddressAsOneUninterpretedArgument) {
    // The fake's folder comes first so that it is found before an installed xdg-open; the system
    // folders stay because the script needs mv.
    m_env.Set("PATH", m_dir.Path().string() + ":/usr/bin:/bin");
    // Characters a shell would act on, all of them allowed in an address.
    const std::string url = "https://example.com/$(touch%20x)';&y=$HOME*";
    AppServices app;
    ASSERT_TRUE(app.OpenURL(url));
    // A count of 1 shows the address was not split, and $HOME and $(...) arriving literally show
    // that no shell expanded it.
    EXPECT_EQ(Report(), "1\n" + url + "\n");
}

TEST_F(FakeXdgOpen, MissingOpenerIsReportedAsFailure) {
    // Nothing exists at this path, so no opener can be found. The failed start has to reach the
    // caller both from the direct call and through OpenURL.
    m_env.Set("PATH", m_dir.File("empty"));
    EXPECT_FALSE(AppServices::SpawnXdgOpen("https://example.com"));
    AppServices app;
    EXPECT_FALSE(app.OpenURL("https://example.com"));
}

}  // namespace
}  // namespace eng
