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
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        std::string_view v(value);
        // LANGUAGE is a colon-separated priority list; its first entry is the user's language.
        if (std::string_view(name) == "LANGUAGE") v = v.substr(0, v.find(':'));
        LanguageInfo info = FromLocale(v);
        if (!info.code.empty()) return info;
    }
    return LanguageInfo{0, "en"};
}

}  // namespace eng
