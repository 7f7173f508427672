/*
 * Shows a text element in the language chosen by index. At start the component caches the element
 * and, unless it is marked multilang, registers with the language manager and applies the
 * manager's current index at once; later switches come in through ChangeLanguage. SetLang enlarges
 * the table and refills entry 0 from the element.
 */
#include "localization/TextLanguage.h"

#include <algorithm>

#include "localization/LanguageManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/TextCatalog.h"

namespace {

bool CarriesControl(const eng::Transform* t) {
    if (!t) return false;
    const eng::GameObject& go = t->gameObject();
    return go.GetComponent<eng::Button>() || go.GetComponent<eng::Dropdown>();
}

}  // namespace

bool TextLanguage::InControl() const {
    const eng::Transform* parent = transform().parent();
    return CarriesControl(parent) || (parent && CarriesControl(parent->parent()));
}

void TextLanguage::Start() {
    eng::Text* text = gameObject().GetComponent<eng::Text>();
    if (!text) {
        scene().Destroy(this);
        return;
    }
    myTxt = text;
    // This runs before the multilang exit, so labels that are not switched turn white as well.
    // Text inside a button or drop-down keeps its colour.
    if (!keepColour && !InControl()) text->color = eng::Vec4(1.0f);
    if (multilang) {
        scene().Destroy(this);
        return;
    }
    if (LanguageManager* lm = LanguageManager::LM.Get()) {
        lm->AddText(this);
        ChangeLanguage(lm->langNum);
    }
}

void TextLanguage::ChangeLanguage(int langNum) {
    if (multilang || LanguageText.empty()) return;
    eng::Text* text = myTxt.Get();
    if (!text) return;
    const int last = static_cast<int>(LanguageText.size()) - 1;
    // With 8 entries, 12 becomes 7 and -1 becomes 0. The empty check above matters here, as a last
    // index of -1 would give clamp invalid bounds.
    const std::string& entry = LanguageText[static_cast<std::size_t>(std::clamp(langNum, 0, last))];
    // Code may have put another text in the element since (a status, a mode name): then the element
    // follows the string table instead of going back to the authored text.
    if (std::find(LanguageText.begin(), LanguageText.end(), text->text) == LanguageText.end()) {
        if (std::string other = eng::TextCatalog::Retranslate(text->text, langNum); !other.empty())
            text->text = std::move(other);
        return;
    }
    // An empty entry leaves the text shown so far in place.
    if (!entry.empty()) text->text = entry;
}

void TextLanguage::SetLang(int langs) {
    if (multilang) return;
    if (!myTxt) myTxt = gameObject().GetComponent<eng::Text>();
    eng::Text* text = myTxt.Get();
    if (langs < 1) return;
    if (static_cast<int>(LanguageText.size()) < langs) {
        std::vector<std::string> fresh(static_cast<std::size_t>(langs));
        for (std::size_t i = 1; i < LanguageText.size() && i < fresh.size(); ++i) fresh[i] = LanguageText[i];
        LanguageText = std::move(fresh);
    }
    // Entry 0 exists here, because langs is at least 1 and the table holds at least that many
    // entries.
    if (text) LanguageText[0] = text->text;
    if (langs >= 6 && text) text->fontStyle = eng::FontStyle::Normal;
}
