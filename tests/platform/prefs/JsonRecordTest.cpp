/*
 * Writes records to JSON text, reads them back and fetches typed members, checking that bad input
 * comes back as an empty optional and not as an exception. Read takes text to a record or to a
 * refusal with a reason; the Get functions then take a record and a member name and give a value
 * only if type and range fit.
 */
#include "platform/prefs/JsonRecord.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(JsonRecord, FirstRunRecordIsWrittenCompactlyAndReadBack) {
    JsonValue record;
    record["date"] = {2024, 3, 10, 9, 5, 41};
    const std::string text = JsonRecord::Write(record);
    EXPECT_EQ(text, R"({"date":[2024,3,10,9,5,41]})");

    // Starts non-empty to show that a successful Read clears the reason.
    std::string reason = "stale";
    auto back = JsonRecord::Read(text, &reason);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(reason.empty());
    EXPECT_EQ(JsonRecord::GetIntArray(*back, "date"), (std::vector<int>{2024, 3, 10, 9, 5, 41}));
    EXPECT_EQ(JsonRecord::Write(*back), text);
}

TEST(JsonRecord, MembersKeepTheirOrderAndStringsAreEscaped) {
    JsonValue record;
    record["zeta"] = 1;
    record["alpha"] = "a \"quoted\"\n line";
    record["mid"] = true;
    EXPECT_EQ(JsonRecord::Write(record), R"({"zeta":1,"alpha":"a \"quoted\"\n line","mid":true})");
}

TEST(JsonRecord, InvalidUtf8IsReplacedInsteadOfThrowing) {
    JsonValue record;
    // The literal is split because "b" is a hex digit and would otherwise be taken into the \xFF
    // escape. The lone byte 0xFF is never valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    record["s"] = std::string("a\xFF" "b");
    EXPECT_EQ(JsonRecord::Write(record), "{\"s\":\"a\xEF\xBF\xBD" "b\"}");
}

TEST(JsonRecord, MalformedTextIsRefusedWithAReason) {
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // The top level is an object here, so only the nesting, 71 levels, can be the reason for
    // refusal. In the text above, the top-level array alone would be enough.
    const std::string deepInObject = "{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}";
    // The quotes, braces and key add 8 bytes to the limit, so this valid JSON is refused for its
    // length alone.
    const std::string tooLong = "{\"a\":\"" + std::string(JsonRecord::kMaxTextBytes, 'x') + "\"}";
    for (const std::string& text : {std::string(), std::string("   "), std::string("{\"date\":[2024,3,"),
                                    std::string("{\"date\":1} trailing"), std::string("{'date':1}"),
                                    std::string("{\"a\":1,}"), std::string("[1,2,3]"), std::string("42"),
                                    std::string("\"text\""), std::string("null"), std::string("{\"a\":NaN}"),
                                    std::string("{\"a\":1 /* note */}"), deep, deepInObject, tooLong}) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string reason;
        EXPECT_FALSE(JsonRecord::Read(text, &reason).has_value());
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(JsonRecord::Read(text).has_value()) << "without a reason pointer too";
    }
}

TEST(JsonRecord, BracketsInsideStringsDoNotCountAsNesting) {
    const std::string text = "{\"a\":\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"}";
    auto record = JsonRecord::Read(text);
    ASSERT_TRUE(record.has_value());
    // 200 + 1 + 200: the escaped quote counts as one character. It also must not end the string
    // for the nesting check, or the 200 braces after it would count as levels.
    EXPECT_EQ(JsonRecord::GetString(*record, "a")->size(), 401u);
}

TEST(JsonRecord, TypedMembersAreCheckedWithoutThrowing) {
    auto r = JsonRecord::Read(
        R"({"i":7,"neg":-3,"big":3000000000,"f":2.5,"b":false,"s":"x","ints":[1,2],"mixed":[1,"a"],)"
        R"("floats":[1,2.5],"huge":1e300,"strs":["p","q"],"obj":{"i":1}})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(JsonRecord::GetInt(*r, "i"), 7);
    EXPECT_EQ(JsonRecord::GetInt(*r, "neg"), -3);
    // 3000000000 is above the int maximum of 2147483647 but fits 64 bits.
    EXPECT_EQ(JsonRecord::GetInt(*r, "big"), std::nullopt) << "out of int range";
    EXPECT_EQ(JsonRecord::GetInt64(*r, "big"), 3000000000LL);
    EXPECT_EQ(JsonRecord::GetInt(*r, "f"), std::nullopt) << "a fraction is not an integer";
    EXPECT_EQ(JsonRecord::GetFloat(*r, "f"), 2.5f);
    // An integer is accepted as a float, though a fraction is not accepted as an integer.
    EXPECT_EQ(JsonRecord::GetFloat(*r, "i"), 7.0f);
    EXPECT_EQ(JsonRecord::GetFloat(*r, "huge"), std::nullopt) << "does not fit a float";
    EXPECT_EQ(JsonRecord::GetFloat(*r, "s"), std::nullopt);
    EXPECT_EQ(JsonRecord::GetBool(*r, "b"), false);
    EXPECT_EQ(JsonRecord::GetBool(*r, "i"), std::nullopt);
    EXPECT_EQ(JsonRecord::GetString(*r, "s"), "x");
    EXPECT_EQ(JsonRecord::GetString(*r, "i"), std::nullopt);
    // One element of the wrong type refuses the whole array; no partial list is returned.
    EXPECT_EQ(JsonRecord::GetIntArray(*r, "mixed"), std::nullopt);
    EXPECT_EQ(JsonRecord::GetIntArray(*r, "floats"), std::nullopt);
    EXPECT_EQ(JsonRecord::GetFloatArray(*r, "floats"), (std::vector<float>{1.f, 2.5f}));
    EXPECT_EQ(JsonRecord::GetStringArray(*r, "strs"), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(JsonRecord::GetIntArray(*r, "missing"), std::nullopt);
    EXPECT_EQ(JsonRecord::GetInt(*r, "obj"), std::nullopt);
    EXPECT_EQ(JsonRecord::GetInt((*r)["ints"], "i"), std::nullopt) << "an array has no members";
}

}  // namespace
}  // namespace eng
