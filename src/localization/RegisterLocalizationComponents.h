#pragma once

/// Registers the localization components (language manager, translations, authoring) by name.
void RegisterLocalizationComponents();
