#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

/// The translations of the text element on its object, by language index. It registers with the
/// scene's language manager when it starts and shows the language the manager asks for.
class TextLanguage : public eng::Component {
public:
    /// The text is the same in every language and is never switched.
    bool multilang = false;
    /// The text by language index; entry 0 is the authored text, an empty entry means no translation.
    std::vector<std::string> LanguageText = std::vector<std::string>(8);
    /// Keeps the authored colour of a plain label (the layout chose one) instead of turning it white.
    bool keepColour = false;
    /// The text element on the same object (set at start).
    eng::Ref<eng::Text> myTxt;

    void Start() override;
    /// Shows the text in language `langNum`; an index past the list shows its last entry.
    void ChangeLanguage(int langNum);
    /// Prepares the list for `langs` languages with entry 0 taken from the text element.
    void SetLang(int langs);

    /// True when the text sits in a control: its parent or grandparent carries a button or a drop-down.
    bool InControl() const;

    static void Reflect(eng::TypeBuilder<TextLanguage>& t) {
        t.Field("multilang", &TextLanguage::multilang)
            .Field("LanguageText", &TextLanguage::LanguageText)
            .Field("keepColour", &TextLanguage::keepColour)
            .Op("ChangeLanguage", &TextLanguage::ChangeLanguage)
            .Op("SetLang", &TextLanguage::SetLang);
    }
};
