/*
 * Looks up the first active page and colours the child tab at the same index as selected and the
 * others as idle.
 */
#include "menus/TabMarker.h"

#include "platform/core/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void TabMarker::Reflect(eng::TypeBuilder<TabMarker>& t) {
    t.Field("pages", &TabMarker::pages)
        .Field("activeColor", &TabMarker::activeColor)
        .Field("idleColor", &TabMarker::idleColor)
        .Field("activeTextColor", &TabMarker::activeTextColor)
        .Field("idleTextColor", &TabMarker::idleTextColor);
}

int TabMarker::selected() const {
    // Empty references are skipped but keep their index; when several pages are active, the lowest
    // index wins.
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (const eng::GameObject* page = pages[i].Get(); page && page->activeSelf()) return static_cast<int>(i);
    return -1;
}

void TabMarker::Refresh() {
    const int on = selected();
    int i = 0;
    for (eng::Transform* child : transform().children()) {
        // With no page shown, on is -1 and matches no child, so every tab goes idle, as do
        // children beyond the end of the page list.
        const bool mark = i++ == on;
        eng::GameObject& tab = child->gameObject();
        if (eng::Image* img = tab.GetComponent<eng::Image>()) img->color = mark ? activeColor : idleColor;
        for (eng::Text* label : tab.GetComponentsInChildren<eng::Text>(true)) label->color = mark ? activeTextColor : idleTextColor;
    }
}
