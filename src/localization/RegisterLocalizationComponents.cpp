/*
 * Adds the three localization components to the shared type registry, each under a string equal to
 * its class name.
 */
#include "localization/RegisterLocalizationComponents.h"

#include "localization/LanguageController.h"
#include "localization/LanguageManager.h"
#include "localization/TextLanguage.h"
#include "platform/core/Reflect.h"

void RegisterLocalizationComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<LanguageManager>("LanguageManager");
    r.Add<TextLanguage>("TextLanguage");
    r.Add<LanguageController>("LanguageController");
}
