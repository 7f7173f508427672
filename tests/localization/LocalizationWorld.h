/*
 * Builds small scenes from JSON and plays them frame by frame, so that tests can look at the
 * resulting texts. Label describes one text, Load wraps such nodes in a canvas, hands them to the
 * world through a scene loader and runs frames; the lookup helpers then search the scene now
 * loaded. The preference store lives as long as the test, so a stored language carries over from
 * one Load to the next. The text catalogue is shared by the whole process and is therefore reset
 * around each test. A ScopedLocale has to exist before the Load it should affect.
 */
#pragma once

// A headless scene with a language manager and texts described inline, an in-memory preference store
// and the locale set per test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "localization/LanguageManager.h"
#include "localization/RegisterLocalizationComponents.h"
#include "localization/TextLanguage.h"
#include "platform/app/AppServices.h"
#include "platform/content/ContentStore.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextCatalog.h"
#include "platform/ui/UiSystem.h"

namespace l10ntest {

/// Sets the messages locale for one test and puts the old one back.
class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& locale) {
        // All four can decide the messages locale, so they are all removed and only the wanted
        // LC_ALL is left.
        for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* v = std::getenv(n);
            // The value is copied because changing the environment can invalidate the pointer. An
            // empty optional means the variable was not set, which is not the same as set to an
            // empty string.
            m_saved.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(n);
        }
        setenv("LC_ALL", locale.c_str(), 1);
    }
    ~ScopedLocale() {
        for (const auto& [n, v] : m_saved) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class LocalizationWorld : public ::testing::Test {
protected:
    LocalizationWorld() {
        eng::RegisterUiComponents();
        eng::RegisterRenderComponents();
        RegisterLocalizationComponents();
        eng::TextCatalog::Clear();
        eng::TextCatalog::SetLanguage(0);
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::AppServices>(&app);
        world.SetService<eng::ContentStore>(&content);
        // The real assets folder, so tests can use the content that ships with the game.
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
    }
    ~LocalizationWorld() override {
        eng::TextCatalog::Clear();
        eng::TextCatalog::SetLanguage(0);
    }

    /// Loads a scene of `objects` (a canvas is put around them) and runs frames past the first
    /// application of the language.
    void Load(const nlohmann::json& objects, bool withManager = true) {
        nlohmann::json all = nlohmann::json::array();
        if (withManager) all.push_back({{"name", "Language Manager"}, {"components", {{{"type", "LanguageManager"}}}}});
        all.push_back({{"name", "Canvas"},
                       {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}}},
                       {"children", objects}});
        const nlohmann::json scene = {{"name", "test"}, {"objects", all}};
        // The scene is captured by value since the loader stays installed after Load returns, and
        // a test may call LoadSceneNow again.
        world.SetSceneLoader([this, scene](eng::World&, eng::Scene& target, int, std::string& err) {
            return content.BuildScene(target, scene, "test.json", err);
        });
        ASSERT_TRUE(world.LoadSceneNow(1)) << world.lastSceneError();
        // Six frames of 1/60 s make 0.1 s, twice the 0.05 s delay before the language is applied.
        Frames(6);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(1.0f / 60.0f);
    }
    eng::GameObject* Object(const std::string& name) {
        // Inactive objects are found too; those being removed are skipped. With equal names the
        // first one wins.
        for (const auto& o : world.scene().objects())
            if (o->name == name && !o->removing()) return o.get();
        return nullptr;
    }
    eng::Text* TextOf(const std::string& name) {
        eng::GameObject* o = Object(name);
        return o ? o->GetComponent<eng::Text>() : nullptr;
    }
    LanguageManager* Manager() { return LanguageManager::LM.Get(); }

    /// A text object with a translation list (null for none).
    static nlohmann::json Label(const std::string& name, const std::string& text, const nlohmann::json& langs,
                                bool multilang = false) {
        nlohmann::json comps = {{{"type", "RectTransform"}, {"sizeDelta", {300, 40}}}, {{"type", "Text"}, {"text", text}}};
        // A null list leaves the component out altogether, and the multilang flag with it.
        if (!langs.is_null())
            comps.push_back({{"type", "TextLanguage"}, {"LanguageText", langs}, {"multilang", multilang}});
        return {{"name", name}, {"components", comps}};
    }

    // Members are destroyed in reverse order: prefs and app come before world so that they outlive
    // it, while ui and content need world to exist first.
    eng::PrefStore prefs{""};
    eng::AppServices app;
    eng::World world;
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::ContentStore content{world};
};

}  // namespace l10ntest
