#include "menus/PrefsNotice.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextCatalog.h"

void PrefsNotice::Awake() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (prefs && prefs->IsPersistent()) {
        gameObject().SetActive(false);
        return;
    }
    if (eng::Text* text = gameObject().GetComponent<eng::Text>())
        // The reason names a file and the system's error, which stay as they are.
        text->text = prefs ? eng::TextCatalog::Tr("Settings are not being saved: {0}", {prefs->NotKeptReason()})
                           : eng::TextCatalog::Tr("Settings are not being saved: there is no store");
}
