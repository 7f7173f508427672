#include "menus/PrefsNotice.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Text.h"

void PrefsNotice::Awake() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (prefs && prefs->IsPersistent()) {
        gameObject().SetActive(false);
        return;
    }
    if (eng::Text* text = gameObject().GetComponent<eng::Text>())
        text->text = std::string(kPrefix) + (prefs ? prefs->NotKeptReason() : std::string("there is no store"));
}
