#pragma once

#include <string>
#include <string_view>

namespace eng {

/// A language as the game indexes it, with the two-letter code it came from.
struct LanguageInfo {
    /// Language index: 0 English, 1 Russian, 2 German, 3 French, 4 Spanish, 5 Portuguese, 6 Japanese,
    /// 7 Chinese; 0 for any other language.
    int index = 0;
    /// Lower-case ISO 639 code as found (e.g. "it" for Italian, which maps to index 0); empty when none.
    std::string code;
};

/// Maps POSIX locale names to the game's language index.
class SystemLanguage {
public:
    /// Number of languages the game has.
    static constexpr int kCount = 8;

    /// Code of a language index ("en" for indices out of range).
    static const char* CodeOf(int index);
    /// Index of a language code, or -1 when the game does not have it.
    static int IndexOfCode(std::string_view code);
    /// Parses a locale name such as "ru_RU.UTF-8", "pt-BR" or "de_DE@euro"; "C", "POSIX" and malformed
    /// names give an empty code and index 0.
    static LanguageInfo FromLocale(std::string_view locale);
    /// The user's language: the first entry of LANGUAGE, else the messages locale (LC_ALL, LC_MESSAGES,
    /// LANG, first set wins). An explicit C/POSIX locale, or none at all, gives English ("en", 0).
    static LanguageInfo FromEnvironment();
};

}  // namespace eng
