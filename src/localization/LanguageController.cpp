/*
 * Gathers the texts below an object and steps through them with one edit buffer. SwapAll has to
 * run first, because Refresh and SetText return at once while no current text exists. Refresh
 * copies the current text's entries into langTranslation and fills gaps from the preference store.
 * SetText writes the buffer back, stores it, advances curtxt and calls Refresh for the next text.
 */
#include "localization/LanguageController.h"

#include <algorithm>

#include "localization/TextLanguage.h"
#include "platform/app/AppServices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Text.h"

namespace {

// Looks at children only, so a text on the starting object itself is not collected.
void Collect(eng::Transform& node, const std::string& font, int langs, std::vector<eng::Ref<TextLanguage>>& out) {
    for (eng::Transform* child : node.children()) {
        eng::GameObject& go = child->gameObject();
        if (eng::Text* text = go.GetComponent<eng::Text>()) {
            text->font = font;
            TextLanguage* tl = go.GetComponent<TextLanguage>();
            if (!tl) tl = go.AddComponent<TextLanguage>();
            tl->SetLang(langs);
            out.push_back(tl);
        }
        Collect(*child, font, langs, out);
    }
}

// An index past the end reads as empty, so lists shorter than langsAvailable need no padding.
std::string Entry(const TextLanguage& t, int i) {
    return i >= 0 && i < static_cast<int>(t.LanguageText.size()) ? t.LanguageText[static_cast<std::size_t>(i)] : std::string();
}

}  // namespace

TextLanguage* LanguageController::Current() const {
    if (curtxt < 0 || curtxt >= static_cast<int>(langs.size())) return nullptr;
    return langs[static_cast<std::size_t>(curtxt)].Get();
}

void LanguageController::SwapAll() {
    langs.clear();
    Collect(transform(), mainFont, langsAvailable, langs);
    curtxt = 0;
    // Only a buffer that is too short is replaced; a longer one keeps its surplus slots.
    if (static_cast<int>(langTranslation.size()) < langsAvailable)
        langTranslation.assign(static_cast<std::size_t>(std::max(langsAvailable, 0)), std::string());
    TextLanguage* first = Current();
    if (!first) return;
    for (int i = 0; i < langsAvailable; ++i) langTranslation[static_cast<std::size_t>(i)] = Entry(*first, i);
    curGo = &first->gameObject();
}

void LanguageController::Refresh() {
    TextLanguage* t = Current();
    if (!t) return;
    // One slot is the minimum, because the multilang branch writes slot 0 whatever langsAvailable
    // is.
    if (static_cast<int>(langTranslation.size()) < std::max(langsAvailable, 1))
        langTranslation.resize(static_cast<std::size_t>(std::max(langsAvailable, 1)));
    multilangtxt = t->multilang;
    if (multilangtxt) {
        langTranslation[0] = Entry(*t, 0);
    } else {
        eng::PrefStore* prefs = world().Service<eng::PrefStore>();
        for (int i = 0; i < langsAvailable; ++i) {
            std::string& slot = langTranslation[static_cast<std::size_t>(i)];
            slot = Entry(*t, i);
            if (!slot.empty()) continue;
            const std::string base = Entry(*t, 0);
            // The index 0 key tells whether the memory knows this base text: "Play0" must exist
            // before "Play1" is read for slot 1.
            if (prefs && prefs->HasKey(base + "0")) {
                langTranslation[0] = base;
                slot = prefs->GetString(base + std::to_string(i), "");
                if (slot.empty())
                    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->SetClipboard(langTranslation[0]);
            } else if (base.size() <= 4) {
                // Short texts such as numbers pass unchanged into every language.
                slot = base;
            }
        }
    }
    curGo = &t->gameObject();
}

void LanguageController::SetText() {
    TextLanguage* t = Current();
    if (!t) return;
    t->multilang = multilangtxt;
    if (t->LanguageText.empty()) t->LanguageText.resize(1);
    if (t->multilang) {
        t->LanguageText[0] = langTranslation.empty() ? std::string() : langTranslation[0];
    } else {
        if (static_cast<int>(t->LanguageText.size()) < langsAvailable)
            t->LanguageText.resize(static_cast<std::size_t>(langsAvailable));
        eng::PrefStore* prefs = world().Service<eng::PrefStore>();
        for (int i = 0; i < langsAvailable && i < static_cast<int>(langTranslation.size()); ++i) {
            const std::string& e = langTranslation[static_cast<std::size_t>(i)];
            t->LanguageText[static_cast<std::size_t>(i)] = e;
            // The first pass has already replaced entry 0, so the keys use the edited base text: a
            // buffer of "Start", "X" writes "Start0" and "Start1".
            if (!e.empty() && prefs) prefs->SetString(t->LanguageText[0] + std::to_string(i), e);
        }
    }
    // Wraps after the last text: with three texts, index 2 is followed by 0.
    curtxt = curtxt + 1 >= static_cast<int>(langs.size()) ? 0 : curtxt + 1;
    Refresh();
}
