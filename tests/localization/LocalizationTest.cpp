// The language manager, the translation components and the authoring component on small scenes.
#include "LocalizationWorld.h"
#include "localization/LanguageController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"

namespace {

using l10ntest::LocalizationWorld;
using l10ntest::ScopedLocale;
using nlohmann::json;

// One entry per language index, 0 to 7, in the order English, Russian, German, French, Spanish,
// Portuguese, Japanese, Chinese. Entry 6 is empty on purpose: the tests use it to see what a
// missing translation does.
const json kPlay = {"Play", "Играть", "Spielen", "Jouer", "Jugar", "Jogar", "", "开始"};

// Every pass is a first start of its own: the key is removed, the locale set, and a scene loaded
// whose manager has to choose an index and write it back.
TEST_F(LocalizationWorld, FirstStartFollowsTheSystemLanguageAndStoresIt) {
    // The region part does not matter: de_AT gives German and both zh_CN and zh_TW give 7. A
    // language outside the eight, such as it_IT, and the bare C and POSIX locales fall to 0,
    // English.
    const struct {
        const char* locale;
        int index;
    } cases[] = {{"en_US.UTF-8", 0}, {"ru_RU.UTF-8", 1}, {"de_AT.UTF-8", 2}, {"fr_CA.UTF-8", 3}, {"es_MX.UTF-8", 4},
                 {"pt_BR.UTF-8", 5}, {"ja_JP.UTF-8", 6}, {"zh_CN.UTF-8", 7}, {"zh_TW.UTF-8", 7}, {"it_IT.UTF-8", 0},
                 {"C", 0},           {"POSIX", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The pass before has stored its own index, and a stored index wins over the locale, so
        // without this line only the first case would test anything.
        prefs.DeleteKey(LanguageManager::kLangNum);
        // Must be alive before Load, because the manager looks at the locale while the scene
        // starts.
        ScopedLocale locale(c.locale);
        Load(json::array({Label("Label", "Play", kPlay)}));
        EXPECT_EQ(Manager()->langNum, c.index);
        EXPECT_EQ(prefs.GetInt(LanguageManager::kLangNum, -1), c.index);
        // The Japanese entry of kPlay is empty, so there is no translated text to compare for
        // index 6.
        if (c.index != 6) {
            EXPECT_EQ(TextOf("Label")->text, kPlay[static_cast<std::size_t>(c.index)].get<std::string>());
        }
    }
}

TEST_F(LocalizationWorld, LaterStartsKeepTheStoredChoice) {
    {
        // The first load stores 2 for German; the block then ends, so the German locale is gone
        // before the next load.
        ScopedLocale german("de_DE.UTF-8");
        Load(json::array({Label("Label", "Play", kPlay)}));
    }
    // The locale now asks for 0, but the stored 2 has to win.
    ScopedLocale english("en_US.UTF-8");
    Load(json::array({Label("Label", "Play", kPlay)}));
    EXPECT_EQ(Manager()->langNum, 2);
    EXPECT_EQ(TextOf("Label")->text, "Spielen");
    // The next Load builds the scene anew, so "Jouer" can appear there only if ChangeLanguage also
    // wrote 3 to the preferences.
    Manager()->ChangeLanguage(3);
    Load(json::array({Label("Label", "Play", kPlay)}));
    EXPECT_EQ(TextOf("Label")->text, "Jouer");
}

TEST_F(LocalizationWorld, AStoredIndexOutOfRangeCountsAsNoChoice) {
    ScopedLocale russian("ru_RU.UTF-8");
    // Valid indices are 0 to 7, so 8 is the first one past the end; 42 is far outside and -7
    // checks the lower bound.
    for (int damaged : {8, 42, -7}) {
        SCOPED_TRACE(damaged);
        prefs.SetInt(LanguageManager::kLangNum, damaged);
        Load(json::array({Label("Label", "Play", kPlay)}));
        EXPECT_EQ(Manager()->langNum, 1);
        // The damaged number is replaced in the store as well, by the Russian index from the
        // locale, so the next start finds a valid choice.
        EXPECT_EQ(prefs.GetInt(LanguageManager::kLangNum), 1);
        EXPECT_EQ(TextOf("Label")->text, "Играть");
    }
    // Refused from the controls too, with nothing changed.
    Manager()->ChangeLanguage(8);
    EXPECT_EQ(Manager()->langNum, 1);
    EXPECT_EQ(prefs.GetInt(LanguageManager::kLangNum), 1);
}

// Checks the short time in which a freshly loaded scene still shows its authored texts. Load
// cannot be used for the look itself, since it runs frames past that moment.
TEST_F(LocalizationWorld, TextsShowTheFirstLanguageOnlyAfterTheDelayedApplication) {
    prefs.SetInt(LanguageManager::kLangNum, 1);
    Load(json::array({Label("Label", "Play", kPlay)}));
    Load(json::array({Label("Label", "Play", kPlay)}));  // reload, then look before 0.05 s have passed
    // The loader installed by the last Load is still in place, so this builds the same scene again
    // without running any frames.
    world.LoadSceneNow(1);
    world.Frame(0.02f);
    EXPECT_EQ(TextOf("Label")->text, "Play");
    // The stored 1 is not taken over yet either: langNum keeps 0 until the delay has passed.
    EXPECT_EQ(Manager()->langNum, 0);
    // One frame of 0.02 s has run; these three bring the total to 0.08 s, beyond the 0.05 s delay.
    world.Frame(0.02f);
    world.Frame(0.02f);
    world.Frame(0.02f);
    EXPECT_EQ(TextOf("Label")->text, "Играть");
}

// Follows one set of texts through several language changes, with lists of different lengths, a
// gap, a multilang text and an object that has no text at all.
TEST_F(LocalizationWorld, ChangeLanguageSwitchesRegisteredTexts) {
    prefs.SetInt(LanguageManager::kLangNum, 1);
    // The text in the button is multilang: it has a Russian entry, yet must go on showing its
    // base.
    json button = {{"name", "Button"},
                   {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Button"}}}},
                   {"children", json::array({Label("Brand", "Rubble", {"Rubble", "Руббл"}, true)})}};
    // Three entries, fewer than the eight languages, so the higher indices lie beyond the end of
    // this list.
    json dropdown = {{"name", "Dropdown"},
                     {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Dropdown"}}}},
                     {"children", json::array({Label("Choice", "Low", {"Low", "Низкая", "Niedrig"})})}};
    json bare = {{"name", "No text"},
                 {"components", {{{"type", "RectTransform"}}, {{"type", "TextLanguage"}, {"LanguageText", kPlay}}}}};
    Load(json::array({Label("Label", "Play", kPlay), Label("Short", "Yes", {"Yes", "Да"}), button, dropdown, bare}));
    // A translation component on an object without a text removes itself and is not registered.
    EXPECT_FALSE(Object("No text")->GetComponent<TextLanguage>());
    // Five translation components are authored. The one without a text and the multilang one drop
    // out, which leaves three for ChangeLanguage to update.
    EXPECT_EQ(Manager()->textes.size(), 3u) << "Label, Short and Choice; the multilang brand leaves too";

    EXPECT_EQ(TextOf("Label")->text, "Играть");
    EXPECT_EQ(TextOf("Short")->text, "Да");
    EXPECT_EQ(TextOf("Choice")->text, "Низкая");
    EXPECT_EQ(TextOf("Brand")->text, "Rubble") << "multilang never switches";

    // Japanese has no entry for Play: it stays in Russian (no fall-back to English).
    Manager()->ChangeLanguage(6);
    EXPECT_EQ(TextOf("Label")->text, "Играть");
    // An index beyond a list shows its last entry.
    EXPECT_EQ(TextOf("Short")->text, "Да");
    // The list ends at index 2, so index 6 is held to 2 and shows the German word. Being too short
    // differs from having an empty entry, which changes nothing.
    EXPECT_EQ(TextOf("Choice")->text, "Niedrig");
    Manager()->ChangeLanguage(7);
    // The gap at 6 did not detach the label; the next filled entry is shown again.
    EXPECT_EQ(TextOf("Label")->text, "开始");
    // Going back to 0 works because the base is kept as entry 0 of the list, not read from the
    // text on screen.
    Manager()->ChangeLanguage(0);
    EXPECT_EQ(TextOf("Label")->text, "Play");
    EXPECT_EQ(TextOf("Short")->text, "Yes");
    EXPECT_EQ(TextOf("Brand")->text, "Rubble");
    EXPECT_EQ(prefs.GetInt(LanguageManager::kLangNum), 0);
}

TEST_F(LocalizationWorld, PlainLabelsTurnWhiteTextsInControlsKeepTheirColour) {
    // The colour of a newly made Text. Label sets no colour, so a text that nobody recolours still
    // has this one after loading.
    const eng::Vec4 authored = eng::Text().color;
    json button = {{"name", "Button"},
                   {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Button"}}}},
                   {"children", json::array({Label("Brand", "Rubble", {"Rubble"}, true)})}};
    // The text sits two levels below the drop-down, with a plain frame between them, so looking
    // only at the direct parent would miss the control and turn the text white.
    json dropdown = {{"name", "Dropdown"},
                     {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Dropdown"}}}},
                     {"children", json::array({{{"name", "Frame"},
                                                {"components", {{{"type", "RectTransform"}}}},
                                                {"children", json::array({Label("Choice", "Low", {"Low", "Низкая"})})}}})}};
    json coloured = Label("Coloured", "Quit", {"Quit", "Выход"});
    // Label puts RectTransform at 0, Text at 1 and TextLanguage at 2. Index 2 exists only because
    // a list was passed; a null list adds no third component.
    coloured["components"][2]["keepColour"] = true;
    Load(json::array({Label("Label", "Play", kPlay), button, dropdown, coloured}));
    // Only the canvas is above this label and it has no keepColour, so it is the one text here
    // that turns white.
    EXPECT_EQ(TextOf("Label")->color, eng::Vec4(1.0f));
    EXPECT_EQ(TextOf("Brand")->color, authored) << "multilang inside a button";
    EXPECT_EQ(TextOf("Choice")->color, authored) << "grandchild of a drop-down";
    EXPECT_EQ(TextOf("Coloured")->color, authored);
}

TEST_F(LocalizationWorld, TextsStartingLaterShowTheCurrentLanguage) {
    prefs.SetInt(LanguageManager::kLangNum, 4);
    // The page is inactive while Load runs, so its text has not started when the language is first
    // applied and must fetch the language by itself later.
    json page = {{"name", "Page"}, {"active", false}, {"components", {{{"type", "RectTransform"}}}},
                 {"children", json::array({Label("Later", "Play", kPlay)})}};
    Load(json::array({page}));
    EXPECT_EQ(Manager()->langNum, 4);
    Object("Page")->SetActive(true);
    // A frame has to run after the activation before the text can be expected to have started and
    // translated itself.
    Frames(1);
    EXPECT_EQ(TextOf("Later")->text, "Jugar");
    // Instances made afterwards from a template come up translated too.
    eng::GameObject* copy = world.Instantiate(*Object("Later"), &Object("Page")->transform());
    // The copy carries its template's name, and Object returns the first match, so it needs a name
    // of its own to be looked up.
    copy->name = "Copy";
    Manager()->ChangeLanguage(5);
    Frames(1);
    EXPECT_EQ(TextOf("Copy")->text, "Jogar");
}

TEST_F(LocalizationWorld, WithoutAManagerTextsStayAsAuthored) {
    // The list is present but no manager is in the scene, so the component has to cope without one
    // and leave the text alone.
    Load(json::array({Label("Label", "Play", kPlay)}), false);
    EXPECT_EQ(TextOf("Label")->text, "Play");
}

TEST_F(LocalizationWorld, TheTableTranslatesLayoutTextsAndTextsSetByCode) {
    // German is stored beforehand, so the table texts are expected in column 2 right after
    // loading.
    prefs.SetInt(LanguageManager::kLangNum, 2);
    // No translation component: the manager attaches one from the string table; numbers stay as they are.
    Load(json::array({Label("Continue", "Continue", nullptr), Label("Count", "140", nullptr),
                      Label("Mode", "PLACED", nullptr)}));
    EXPECT_EQ(TextOf("Continue")->text, "Weiter");
    EXPECT_EQ(TextOf("Count")->text, "140");
    EXPECT_FALSE(Object("Count")->GetComponent<TextLanguage>());
    EXPECT_EQ(TextOf("Mode")->text, "PLATZIERT");
    // Code puts another text of the table in the element; a change of language then follows it.
    TextOf("Mode")->text = eng::TextCatalog::Tr("FIRED");
    EXPECT_EQ(TextOf("Mode")->text, "GESCHOSSEN");
    Manager()->ChangeLanguage(1);
    // The change starts from the text on screen. Had it kept to the row found at load time, the
    // Russian for "PLACED" would appear here.
    EXPECT_EQ(TextOf("Mode")->text, "ВЫСТРЕЛ");
    EXPECT_EQ(eng::TextCatalog::Tr("Slot {0} is damaged", {"3"}), "Слот 3 повреждён");
    // A text code set that is not in the table is left alone.
    TextOf("Mode")->text = "12/30";
    Manager()->ChangeLanguage(3);
    // No row matches "12/30", so the old "PLACED" row must not overwrite it, while "Continue" in
    // the same scene still switches.
    EXPECT_EQ(TextOf("Mode")->text, "12/30");
    EXPECT_EQ(TextOf("Continue")->text, "Continuer");
}

// Adds a panel for the authoring component to the scene fixture. These tests load without a
// manager, so no language change interferes with the lists being edited.
class AuthoringTest : public LocalizationWorld {
protected:
    // Three texts without translation components. The second is nested in a group, so collecting
    // them has to go below the direct children, and the third, "12", is a short text that needs no
    // translating.
    json Panel() {
        return {{"name", "Panel"},
                {"components", {{{"type", "RectTransform"}}, {{"type", "LanguageController"}, {"mainFont", "DejaVu Sans"}}}},
                {"children", json::array({Label("First", "Play", nullptr),
                                          {{"name", "Group"},
                                           {"components", {{{"type", "RectTransform"}}}},
                                           {"children", json::array({Label("Second", "Wreck it", nullptr)})}},
                                          Label("Third", "12", nullptr)})}};
    }
    // The pointer belongs to the scene now loaded; fetch it again after every Load.
    LanguageController* Controller() { return Object("Panel")->GetComponent<LanguageController>(); }
};

TEST_F(AuthoringTest, RoundTripThroughTheTranslationMemory) {
    Load(json::array({Panel()}), false);
    LanguageController* lc = Controller();
    // Collects the panel's texts in hierarchy order, First, Second, Third, applies the main font
    // and selects the first for editing.
    lc->SwapAll();
    ASSERT_EQ(lc->langs.size(), 3u);
    EXPECT_EQ(lc->curtxt, 0);
    EXPECT_EQ(lc->curGo.Get(), Object("First"));
    EXPECT_EQ(lc->langTranslation[0], "Play");
    EXPECT_EQ(TextOf("Second")->font, "DejaVu Sans");
    EXPECT_EQ(lc->langs[1]->LanguageText.size(), 8u) << "an existing list is kept when it is long enough";

    lc->langTranslation[1] = "Играть";
    lc->langTranslation[2] = "Spielen";
    // Saves the edited row under keys made of base text and language index, "Play" + 1 giving
    // "Play1", and then moves on to the next text.
    lc->SetText();
    EXPECT_EQ(prefs.GetString("Play0"), "Play");
    EXPECT_EQ(prefs.GetString("Play1"), "Играть");
    EXPECT_EQ(prefs.GetString("Play2"), "Spielen");
    // An empty field writes no key, so a missing translation stays distinguishable from a stored
    // one.
    EXPECT_FALSE(prefs.HasKey("Play3"));
    EXPECT_EQ(lc->curtxt, 1);
    EXPECT_EQ(lc->curGo.Get(), Object("Second"));
    EXPECT_EQ(lc->langTranslation[0], "Wreck it");
    EXPECT_EQ(lc->langTranslation[1], "") << "no memory for this text";

    lc->SetText();
    EXPECT_EQ(lc->curtxt, 2);
    EXPECT_EQ(lc->langTranslation[3], "12") << "short texts pass into every language";
    lc->SetText();
    EXPECT_EQ(lc->curtxt, 0) << "past the last text it wraps to the first";
    EXPECT_EQ(lc->langTranslation[1], "Играть");

    // The memory fills a fresh text with the same base in a later session; a gap goes to the clipboard.
    Load(json::array({Panel()}), false);
    // The new scene has new components with no translations in them; what Refresh fills in can
    // only come from prefs, which outlives the reload.
    lc = Controller();
    lc->SwapAll();
    lc->Refresh();
    EXPECT_EQ(lc->langTranslation[1], "Играть");
    EXPECT_EQ(lc->langTranslation[2], "Spielen");
    EXPECT_EQ(lc->langTranslation[3], "");
    // French, index 3, is the first gap, and what lands on the clipboard is the base text that
    // needs translating.
    EXPECT_EQ(app.GetClipboard(), "Play");
}

TEST_F(AuthoringTest, MultilangTextsKeepOnlyTheirBase) {
    Load(json::array({Panel()}), false);
    LanguageController* lc = Controller();
    lc->SwapAll();
    // Has to be set before SetText, which takes the flag over into the current text.
    lc->multilangtxt = true;
    lc->langTranslation[0] = "Rubble";
    lc->SetText();
    // SetText has already moved on to the next text, so the edited one is fetched by name and not
    // through curGo.
    TextLanguage* first = Object("First")->GetComponent<TextLanguage>();
    EXPECT_TRUE(first->multilang);
    EXPECT_EQ(first->LanguageText[0], "Rubble");
    // Multilang texts leave no trace in the translation memory.
    EXPECT_FALSE(prefs.HasKey("Rubble0"));
    // SetLang leaves a multilang text alone.
    first->SetLang(8);
    EXPECT_EQ(first->LanguageText[0], "Rubble");
}

TEST_F(AuthoringTest, SetLangGrowsTheListKeepingTranslationsAndResetsTheStyle) {
    // Entry 0 of the list, "Old", differs from the shown text on purpose, to see which of the two
    // SetLang keeps.
    Load(json::array({Label("Label", "Play", {"Old", "Играть"})}), false);
    TextLanguage* tl = Object("Label")->GetComponent<TextLanguage>();
    TextOf("Label")->fontStyle = eng::FontStyle::Bold;
    tl->SetLang(5);
    ASSERT_EQ(tl->LanguageText.size(), 5u);
    // Entry 0 is taken from the text on screen, entry 1 is kept, and the list grows from two
    // entries to five.
    EXPECT_EQ(tl->LanguageText[0], "Play");
    EXPECT_EQ(tl->LanguageText[1], "Играть");
    EXPECT_EQ(TextOf("Label")->fontStyle, eng::FontStyle::Bold);
    // The style depends on the count: bold survives a call with 5 and is reset by a call with 6.
    tl->SetLang(6);
    EXPECT_EQ(TextOf("Label")->fontStyle, eng::FontStyle::Normal);
}

}  // namespace
