/*
 * Checks the two gates that online data passes: which addresses may be contacted, and which
 * documents are accepted as settings. Both are table tests, and in both a refusal must come with a
 * reason.
 */
#include "platform/online/OnlineEndpoint.h"

#include <gtest/gtest.h>

#include "platform/online/RemoteDocument.h"

namespace eng {
namespace {

TEST(OnlineEndpoint, HttpsAnywhereAndPlainHttpOnlyOnLoopback) {
    struct Case {
        const char* url;
        bool ok;
    } const cases[] = {
        {"https://settings.example.org/rubble.json", true},
        {"HTTPS://settings.example.org:8443/a?b=c", true},
        {"http://127.0.0.1:8080/doc", true},
        {"http://127.3.2.1/doc", true},
        {"http://localhost:9/doc", true},
        {"http://[::1]:8080/doc", true},
        {"http://settings.example.org/doc", false},
        {"http://127.0.0.1.example.org/doc", false},
        {"http://128.0.0.1/doc", false},
        {"http://127.0.0.256/doc", false},
        {"http://user@127.0.0.1/doc", false},
        {"https://127.0.0.1@evil.example/doc", false},
        {"ftp://127.0.0.1/doc", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-e x", false},
        {"", false},
        {"https://", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(OnlineEndpoint::Check(c.url, &why), c.ok) << c.url << " (" << why << ")";
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.url;
        }
    }
}

TEST(RemoteDocument, FlatObjectsOfNumbersAndStringsOnly) {
    MemoryRemoteSettings::Values v;
    std::string why;
    // The JSON form picks the stored type: quoted text becomes a string, 1.5 a float and 2 an int.
    // -2147483648 is the smallest 32-bit int; one less is among the refused documents below.
    ASSERT_TRUE(RemoteDocument::Parse(R"({"RateGame":"0/5/3","ExplosionMult":1.5,"FollowerSessions":2,"Big":-2147483648})",
                                      v, why))
        << why;
    EXPECT_EQ(std::get<std::string>(v.at("RateGame")), "0/5/3");
    EXPECT_FLOAT_EQ(std::get<float>(v.at("ExplosionMult")), 1.5f);
    EXPECT_EQ(std::get<int>(v.at("FollowerSessions")), 2);
    EXPECT_EQ(std::get<int>(v.at("Big")), -2147483648);
    // Parsing into the same map again replaces its contents, so the earlier entries are gone.
    ASSERT_TRUE(RemoteDocument::Parse("{}", v, why));
    EXPECT_TRUE(v.empty());

    const char* refused[] = {
        "",
        "not json",
        R"({"RateGame":"0/5/3")",           // truncated
        R"({"RateGame":"0/5/3",)",
        R"({"a":1}{"b":2})",                // trailing document
        R"(["RateGame"])",
        R"("RateGame")",
        "5",
        R"({"a":true})",
        R"({"a":null})",
        R"({"a":[1,2]})",
        R"({"a":{"b":1}})",
        R"({"a":4294967296})",
        R"({"a":-2147483649})",
        R"({"a":1e300})",
        R"({"a":1,"a":2})",
        R"({"":1})",
    };
    for (const char* doc : refused) {
        // This entry is planted to show that a failed parse empties the map and leaves no old
        // values behind.
        v["stale"] = 1;
        EXPECT_FALSE(RemoteDocument::Parse(doc, v, why)) << doc;
        EXPECT_FALSE(why.empty()) << doc;
        EXPECT_TRUE(v.empty()) << doc;
    }
    // Deep nesting is refused at its first level, without recursion.
    EXPECT_FALSE(RemoteDocument::Parse(std::string(100000, '[') + std::string(100000, ']'), v, why));
    // Here the nesting begins inside a member's value, past the check of the outermost bracket.
    EXPECT_FALSE(RemoteDocument::Parse("{\"a\":" + std::string(100000, '{'), v, why));
}

}  // namespace
}  // namespace eng
