#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Marks the tab of the page on show: the tabs are the children of this object in order, tab i
/// belongs to pages[i]. The tab whose page is shown takes `activeColor` with its label in
/// `activeTextColor`; the others `idleColor` and `idleTextColor`. The mark is read from the pages
/// themselves every frame, so it follows whatever changed the page: a click, a finger, a key, the
/// gamepad's press on a focused tab or a script.
class TabMarker : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> pages;
    eng::Vec4 activeColor{0.95f, 0.62f, 0.18f, 1.0f};
    eng::Vec4 idleColor{0.24f, 0.28f, 0.34f, 1.0f};
    eng::Vec4 activeTextColor{0.08f, 0.08f, 0.1f, 1.0f};
    eng::Vec4 idleTextColor{0.95f, 0.96f, 0.98f, 1.0f};

    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

    /// The number of the tab whose page is shown, -1 when none is.
    int selected() const;

    static void Reflect(eng::TypeBuilder<TabMarker>& t);

private:
    void Refresh();
};
