#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Game-controller navigation of the menus: while one of the panels is shown (the pause menu always
/// counts; the scene adds the browsers), the d-pad moves the focus through the panel's controls in
/// reading order (top to bottom, left to right, wrapping), left and right move a focused slider
/// instead, A presses the focused control (a button's press, a toggle's switch, a drop-down's next
/// option) and B goes back as Escape does. Controls on hidden pages are skipped, and while a
/// confirmation covers the panel only its own controls are reached; the focused control shows its
/// selected tint. A scrolled page counts as one block in the reading order (its controls follow each
/// other, wherever the page is scrolled to) and scrolls to show the focused control.
class GamepadNavigator : public eng::Component {
public:
    /// Panels navigated while shown, first shown wins; the pause menu is added at start.
    std::vector<eng::Ref<eng::GameObject>> panels;
    /// Steps of a slider's range per press.
    int sliderSteps = 20;

    /// The panel being navigated, its number of controls and the focused control's name (for scripts).
    std::string panelName;
    int controls = 0;
    std::string focusName;
    /// The focused control can be seen (it is not scrolled out of its page), and its page's offset.
    bool focusVisible = true;
    float scrollOffset = 0.0f;
    bool inScroll = false;  ///< the focused control lies on a scrolled page

    void Start() override;
    void Update() override;

    /// Moves the focus by `delta` controls in reading order; returns the focused object or null.
    eng::GameObject* Move(int delta);
    /// Presses the focused control.
    void Activate();

    static void Reflect(eng::TypeBuilder<GamepadNavigator>& t) {
        t.Field("panels", &GamepadNavigator::panels)
            .Field("sliderSteps", &GamepadNavigator::sliderSteps)
            .Field("panelName", &GamepadNavigator::panelName)
            .Field("controls", &GamepadNavigator::controls)
            .Field("focusName", &GamepadNavigator::focusName)
            .Field("focusVisible", &GamepadNavigator::focusVisible)
            .Field("scrollOffset", &GamepadNavigator::scrollOffset)
            .Field("inScroll", &GamepadNavigator::inScroll)
            .Op("Next", &GamepadNavigator::Next)
            .Op("Previous", &GamepadNavigator::Previous)
            .Op("Activate", &GamepadNavigator::Activate);
    }

private:
    void Next() { Move(1); }
    void Previous() { Move(-1); }
    eng::GameObject* ActivePanel() const;
    std::vector<eng::GameObject*> Controls(eng::GameObject& panel) const;
    eng::GameObject* Focused() const;
    void Focus(eng::GameObject* go);
};
