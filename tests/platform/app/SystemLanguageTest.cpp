/*
 * Checks how a locale name becomes a language index and code, and which environment variable gets
 * to supply that name. Index 0 serves both English and languages without an index of their own, so
 * the code is what tells them apart. The environment cases are read both directly and through
 * AppServices, which must agree.
 */
#include "platform/app/SystemLanguage.h"

#include <gtest/gtest.h>

#include "platform/app/AppServices.h"
#include "platform/prefs/EnvGuard.h"

namespace eng {
namespace {

TEST(SystemLanguage, LocaleNamesMapToTheGameLanguages) {
    struct Case {
        const char* locale;
        int index;
        const char* code;
    } const cases[] = {
        {"en_US.UTF-8", 0, "en"}, {"EN_gb", 0, "en"},       {"ru_RU.UTF-8", 1, "ru"}, {"de_DE@euro", 2, "de"},
        {"de", 2, "de"},          {"fr_CA.ISO-8859-1", 3, "fr"}, {"es_MX", 4, "es"}, {"pt_BR.UTF-8", 5, "pt"},
        {"pt-PT", 5, "pt"},       {"ja_JP.eucJP", 6, "ja"}, {"zh_TW.Big5", 7, "zh"},  {"zh-Hans", 7, "zh"},
        {"it_IT.UTF-8", 0, "it"}, {"fil_PH", 0, "fil"},     {"C", 0, ""},             {"C.UTF-8", 0, ""},
        {"POSIX", 0, ""},         {"", 0, ""},              {"r", 0, ""},             {"de1_DE", 0, ""},
        {"_DE", 0, ""},           {"d\xC3\xA9", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const LanguageInfo info = SystemLanguage::FromLocale(c.locale);
        EXPECT_EQ(info.index, c.index);
        EXPECT_EQ(info.code, c.code);
    }
}

TEST(SystemLanguage, CodesAndIndicesAgree) {
    // A code's position is its index. A new language has to be added here as well, because the
    // loop runs to kCount and would read past the end of a shorter array.
    const char* codes[] = {"en", "ru", "de", "fr", "es", "pt", "ja", "zh"};
    for (int i = 0; i < SystemLanguage::kCount; ++i) {
        EXPECT_STREQ(SystemLanguage::CodeOf(i), codes[i]);
        EXPECT_EQ(SystemLanguage::IndexOfCode(codes[i]), i);
    }
    EXPECT_STREQ(SystemLanguage::CodeOf(8), "en");
    EXPECT_STREQ(SystemLanguage::CodeOf(-1), "en");
    // An unknown code gives -1 rather than 0, so it can be told from English, whereas an index out
    // of range falls back to "en".
    EXPECT_EQ(SystemLanguage::IndexOfCode("it"), -1);
}

TEST(SystemLanguage, EnvironmentFollowsLocalePrecedence) {
    using Opt = std::optional<std::string>;
    // Empty braces leave a variable unset, while "" sets it to nothing; both must be treated
    // alike. Only the first LANGUAGE entry counts: "it:de" gives "it" with index 0 and does not
    // move on to German. With LC_ALL set to "C", LANGUAGE is ignored and the code is "en", not the
    // empty one FromLocale gives for "C".
    struct Case {
        const char* name;
        Opt language, lcAll, lcMessages, lang;
        int index;
        const char* code;
    } const cases[] = {
        {"nothing set", {}, {}, {}, {}, 0, "en"},
        {"LANG", {}, {}, {}, "de_DE.UTF-8", 2, "de"},
        {"LC_MESSAGES over LANG", {}, {}, "fr_FR", "de_DE", 3, "fr"},
        {"LC_ALL over LC_MESSAGES", {}, "ja_JP.UTF-8", "fr_FR", "de_DE", 6, "ja"},
        {"LANGUAGE first entry", "pt_BR:de", "ja_JP", {}, {}, 5, "pt"},
        {"LANGUAGE unknown first entry", "it:de", {}, {}, "ru_RU", 0, "it"},
        {"empty variables are unset", "", "", "", "ru_RU.UTF-8", 1, "ru"},
        {"LANGUAGE without a locale", "es", {}, {}, {}, 4, "es"},
        {"C locale ignores LANGUAGE", "de", "C", {}, "ru_RU", 0, "en"},
        {"C.UTF-8 locale", {}, {}, {}, "C.UTF-8", 0, "en"},
        {"unknown language", {}, {}, {}, "sv_SE.UTF-8", 0, "sv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four variables are set in each case, so the locale of the machine running the tests
        // cannot leak in.
        test::EnvGuard env;
        env.Set("LANGUAGE", c.language);
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        const LanguageInfo info = SystemLanguage::FromEnvironment();
        EXPECT_EQ(info.index, c.index);
        EXPECT_EQ(info.code, c.code);
        // Created after the variables are set, so the check holds whether the language is read at
        // construction or on the call.
        AppServices app;
        EXPECT_EQ(app.SystemLanguageIndex(), c.index);
        EXPECT_EQ(app.SystemLanguageCode(), c.code);
    }
}

}  // namespace
}  // namespace eng
