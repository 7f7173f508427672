#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

class TextLanguage;

/// For whoever prepares the translations (the game never calls it): collects every text under its
/// object, walks through them with an edit buffer and keeps a translation memory in the preference
/// store under the base text followed by the language index ("Play1" is Play in Russian).
class LanguageController : public eng::Component {
public:
    /// Font family given to every collected text.
    std::string mainFont;
    /// The collected texts, in collection order.
    std::vector<eng::Ref<TextLanguage>> langs;
    /// Index of the text being edited.
    int curtxt = 0;
    /// The object of the text being edited.
    eng::Ref<eng::GameObject> curGo;
    /// Number of languages the edit buffer covers.
    int langsAvailable = 7;
    /// The edit buffer, one entry per language index.
    std::vector<std::string> langTranslation = std::vector<std::string>(9);
    /// The buffer's copy of the current text's multilang.
    bool multilangtxt = false;

    /// Collects every text under this object (depth first, each node before its children).
    void SwapAll();
    /// Loads the current text into the edit buffer.
    void Refresh();
    /// Stores the edit buffer into the current text and the memory, and moves to the next text.
    void SetText();

    static void Reflect(eng::TypeBuilder<LanguageController>& t) {
        t.Field("mainFont", &LanguageController::mainFont)
            .Field("curtxt", &LanguageController::curtxt)
            .Field("langsAvailable", &LanguageController::langsAvailable)
            .Field("langTranslation", &LanguageController::langTranslation)
            .Field("multilangtxt", &LanguageController::multilangtxt)
            .Op("SwapAll", &LanguageController::SwapAll)
            .Op("Refresh", &LanguageController::Refresh)
            .Op("SetText", &LanguageController::SetText);
    }

private:
    TextLanguage* Current() const;
};
