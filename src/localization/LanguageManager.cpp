#include "localization/LanguageManager.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "localization/TextLanguage.h"
#include "platform/app/AppServices.h"
#include "platform/app/SystemLanguage.h"
#include "platform/content/ContentStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/TextCatalog.h"

eng::Ref<LanguageManager> LanguageManager::LM;

namespace {

// The toolkit's colour for a text the layout gave none.
bool DefaultColour(const eng::Vec4& c) {
    const eng::Vec4 d = eng::Text().color;
    return c == d;
}

}  // namespace

void LanguageManager::Awake() {
    LM = this;
    std::string error;
    if (!EnsureTable(error)) {
        spdlog::warn("localization: {}; texts stay as authored", error);
        return;
    }
    const int attached = AttachTranslations(scene()) + AttachTranslations(world().templates());
    spdlog::debug("localization: {} texts translated", attached);
}

void LanguageManager::Start() { Invoke("LangApply", 0.05f); }

void LanguageManager::OnDestroy() {
    if (LM.Get() == this) LM = nullptr;
}

bool LanguageManager::EnsureTable(std::string& error) {
    if (!eng::TextCatalog::Keys().empty()) return true;
    const eng::ContentStore* content = world().Service<eng::ContentStore>();
    if (!content) {
        error = "no content to read the string table from";
        return false;
    }
    nlohmann::json doc;
    if (!content->ReadJson(kTableFile, doc, error)) return false;
    return eng::TextCatalog::Load(doc, error);
}

int LanguageManager::AttachTranslations(eng::Scene& scene) {
    int added = 0;
    for (eng::Text* text : scene.FindObjectsOfType<eng::Text>(true)) {
        eng::GameObject& go = text->gameObject();
        if (go.GetComponent<TextLanguage>()) continue;
        const std::vector<std::string>* row = eng::TextCatalog::Row(text->text);
        if (!row) continue;
        auto* tl = go.AddComponent<TextLanguage>();
        tl->LanguageText = *row;
        tl->keepColour = !DefaultColour(text->color);
        // A translation may be longer than the English the box was drawn for: let best fit shrink it
        // (down to about 60 %) rather than wrap it out of the box. English still shows at its size.
        if (!text->resizeTextForBestFit) {
            text->resizeTextForBestFit = true;
            text->resizeTextMaxSize = text->fontSize;
            text->resizeTextMinSize = std::min(text->fontSize, std::max(10, text->fontSize * 3 / 5));
        }
        ++added;
    }
    return added;
}

int LanguageManager::StartLanguage(int stored, int systemIndex) {
    // An index outside the table (a damaged store) counts as no choice: it would otherwise show the
    // last entry of every list for ever.
    if (stored >= 0 && stored < eng::SystemLanguage::kCount) return stored;
    return systemIndex >= 0 && systemIndex < eng::SystemLanguage::kCount ? systemIndex : 0;
}

void LanguageManager::LangApply() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    const int stored = prefs ? prefs->GetInt(kLangNum, -1) : -1;
    int system = 0;
    if (stored < 0 || stored >= eng::SystemLanguage::kCount) {
        const eng::AppServices* app = world().Service<eng::AppServices>();
        system = app ? app->SystemLanguageIndex() : eng::SystemLanguage::FromEnvironment().index;
    }
    ChangeLanguage(StartLanguage(stored, system));
}

void LanguageManager::ChangeLanguage(int lng) {
    if (lng < 0 || lng >= eng::SystemLanguage::kCount) {
        spdlog::warn("localization: language index {} refused (0..{})", lng, eng::SystemLanguage::kCount - 1);
        return;
    }
    langNum = lng;
    eng::TextCatalog::SetLanguage(lng);
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) prefs->SetInt(kLangNum, lng);
    for (const eng::Ref<TextLanguage>& t : textes)
        if (TextLanguage* tl = t.Get()) tl->ChangeLanguage(lng);
    // Texts without translations of their own that code filled with a table text (a copied weapon
    // name, say) follow the table.
    for (eng::Text* text : scene().FindObjectsOfType<eng::Text>(true)) {
        if (text->text.empty() || text->gameObject().GetComponent<TextLanguage>()) continue;
        if (std::string other = eng::TextCatalog::Retranslate(text->text, lng); !other.empty()) text->text = std::move(other);
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (eng::Image* img = marks[i].Get()) img->color = static_cast<int>(i) == lng ? markColor : idleColor;
}

void LanguageManager::AddText(TextLanguage* TL) {
    if (!TL) return;
    for (const auto& t : textes)
        if (t.Get() == TL) return;
    textes.push_back(TL);
}
