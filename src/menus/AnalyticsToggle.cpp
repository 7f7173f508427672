/*
 * Keeps a toggle and a stored flag in step, where only the key's presence counts; without a
 * preference store the toggle shows on.
 */
#include "menus/AnalyticsToggle.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Toggle.h"

void AnalyticsToggle::OnEnable() {
    const eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    // Set without notifying, so that showing the stored state does not count as a new choice.
    if (eng::Toggle* toggle = gameObject().GetComponent<eng::Toggle>())
        toggle->SetIsOnWithoutNotify(!(prefs && prefs->HasKey(kNoAnalytics)));
}

void AnalyticsToggle::SetAnalytics(bool on) {
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) return;
    if (!on)
        prefs->SetString(kNoAnalytics, "");
    else if (prefs->HasKey(kNoAnalytics))
        prefs->DeleteKey(kNoAnalytics);
}
