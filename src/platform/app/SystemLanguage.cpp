#include "platform/app/SystemLanguage.h"

#include <algorithm>
#include <cstdlib>

namespace eng {

namespace {

constexpr const char* kCodes[SystemLanguage::kCount] = {"en", "ru", "de", "fr", "es", "pt", "ja", "zh"};

}  // namespace

const char* SystemLanguage::CodeOf(int index) {
    return index >= 0 && index < kCount ? kCodes[index] : kCodes[0];
}

int SystemLanguage::IndexOfCode(std::string_view code) {
    for (int i = 0; i < kCount; ++i)
        if (code == kCodes[i]) return i;
    return -1;
}

LanguageInfo SystemLanguage::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; BCP 47 style "pt-BR" is accepted too.
    const std::string_view lang = locale.substr(0, locale.find_first_of("_-.@"));
    LanguageInfo info;
    if (lang.size() < 2 || lang.size() > 3) return info;
    for (char c : lang) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return LanguageInfo{};
        info.code += c;
    }
    info.index = std::max(IndexOfCode(info.code), 0);
    return info;
}

LanguageInfo SystemLanguage::FromEnvironment() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string_view(v ? v : "");
    };
    // The messages locale: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = env(name);
        if (!locale.empty()) break;
    }
    const LanguageInfo english{0, "en"};
    // An explicit C or POSIX locale means untranslated text, whatever LANGUAGE says.
    if (!locale.empty() && FromLocale(locale).code.empty()) return english;
    // LANGUAGE is a colon-separated priority list; its first entry is the user's language.
    const std::string_view list = env("LANGUAGE");
    if (LanguageInfo info = FromLocale(list.substr(0, list.find(':'))); !info.code.empty()) return info;
    if (LanguageInfo info = FromLocale(locale); !info.code.empty()) return info;
    return english;
}

}  // namespace eng
