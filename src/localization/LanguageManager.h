#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"

class TextLanguage;
namespace eng {
class Scene;
}

/// Picks the language at scene start (the stored choice, else the system language) and switches every
/// registered text when the player chooses another. On waking it also gives every text of the scene and
/// of the loaded templates whose authored text is in the string table its translations.
class LanguageManager : public eng::Component {
public:
    /// The published manager.
    static eng::Ref<LanguageManager> LM;
    /// Preference key of the chosen language index.
    static constexpr const char* kLangNum = "LangNum";
    /// Where the string table lives among the content.
    static constexpr const char* kTableFile = "localization/strings.json";

    /// Current language index; 0 until the first application.
    int langNum = 0;
    /// Registered texts, in order of registration.
    std::vector<eng::Ref<TextLanguage>> textes;
    /// Backgrounds of the language controls by index; the one of the current language is marked.
    std::vector<eng::Ref<eng::Image>> marks;
    eng::Vec4 markColor{0.95f, 0.62f, 0.18f, 1.0f};
    eng::Vec4 idleColor{0.24f, 0.28f, 0.34f, 1.0f};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// Switches every registered text to language `lng` (0..7) and stores the choice.
    void ChangeLanguage(int lng);
    /// Registers a text.
    void AddText(TextLanguage* TL);
    /// First application: the stored choice, else the system language mapped to an index.
    void LangApply();

    /// The language index to start with: the stored "LangNum" when it is 0..7, else `systemIndex`.
    static int StartLanguage(int stored, int systemIndex);
    /// Adds a translation component, filled from the string table, to every text under `scene`
    /// (inactive objects included) whose authored text has a row; returns how many were added.
    static int AttachTranslations(eng::Scene& scene);
    /// Loads the string table from the content when it is not loaded yet; false with a reason.
    bool EnsureTable(std::string& error);

    static void Reflect(eng::TypeBuilder<LanguageManager>& t) {
        t.Field("langNum", &LanguageManager::langNum)
            .Field("marks", &LanguageManager::marks)
            .Field("markColor", &LanguageManager::markColor)
            .Field("idleColor", &LanguageManager::idleColor)
            .Op("ChangeLanguage", &LanguageManager::ChangeLanguage)
            .Op("LangApply", &LanguageManager::LangApply);
    }
};
