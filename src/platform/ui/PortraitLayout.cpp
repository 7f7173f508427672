/*
 * Switches a rectangle between its wide-screen and portrait placements. Awake registers the
 * component with the UiSystem, if the world has one, and Apply does the switch, remembering in
 * m_applied which placement is in force.
 */
#include "platform/ui/PortraitLayout.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void PortraitLayout::Reflect(TypeBuilder<PortraitLayout>& t) {
    t.Field("anchorMin", &PortraitLayout::anchorMin)
        .Field("anchorMax", &PortraitLayout::anchorMax)
        .Field("pivot", &PortraitLayout::pivot)
        .Field("anchoredPosition", &PortraitLayout::anchoredPosition)
        .Field("sizeDelta", &PortraitLayout::sizeDelta);
}

void PortraitLayout::Awake() {
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->RegisterPortraitLayout(*this);
}

void PortraitLayout::Apply(bool portrait) {
    RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (!rt || *m_applied == (portrait ? 2 : 1)) return;
    // Saved on the first switch only, before anything is written: later the rectangle may hold
    // portrait values, and saving those would lose the wide placement.
    if (*m_applied == 0)
        *m_wide = {rt->anchorMin(), rt->anchorMax(), rt->pivot(), rt->anchoredPosition(), rt->sizeDelta()};
    const Placement p = portrait ? Placement{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta} : *m_wide;
    rt->SetAnchors(p.anchorMin, p.anchorMax);
    rt->SetPivot(p.pivot);
    rt->SetSizeDelta(p.sizeDelta);
    rt->SetAnchoredPosition(p.anchoredPosition);
    *m_applied = portrait ? 2 : 1;
}

}  // namespace eng
