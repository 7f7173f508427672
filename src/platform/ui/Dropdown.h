#pragma once

#include <string>
#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/Transient.h"
#include "platform/ui/UiEvent.h"

namespace eng {

class Text;

/// A choice among text options. A click opens a list of the options over the canvas (under a
/// transparent blocker that closes it on a click elsewhere; a long list scrolls by dragging or with the
/// mouse wheel); choosing an option sets the value. Every change of the value, by the player or by code
/// through SetValue, runs `onValueChanged` with the new index once.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    std::vector<std::string> options;
    /// Shows the chosen option's text.
    Ref<Text> captionText;
    UiEvent onValueChanged;
    /// Look of the opened list (canvas units and colours); the item texts take the caption's font,
    /// size and colour.
    float itemHeight = 30.0f;
    float maxListHeight = 240.0f;
    Vec4 listColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 itemHighlightColor{0.78f, 0.86f, 1.0f, 1.0f};

    int value() const { return m_value; }
    /// Clamped to the options; with no options the value is 0.
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    /// Puts the chosen option's text into the caption.
    void RefreshShownValue();
    void AddOptions(const std::vector<std::string>& more);
    void ClearOptions();

    /// Opens the list (when interactable and there are options).
    void Show();
    /// Closes the list.
    void Hide();
    bool expanded() const { return static_cast<bool>(m_state->list); }
    /// The opened list's object (null while closed).
    GameObject* listObject() const { return m_state->list.Get(); }

    void OnPointerClick(PointerEventData& eventData) override;

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<Dropdown>& t);

private:
    class Blocker;
    class Item;
    class List;

    void Set(int v, bool notify);
    void Choose(int index);

    struct State {
        Ref<GameObject> blocker;
        Ref<GameObject> list;
        Ref<GameObject> content;
    };
    int m_value = 0;
    Transient<State> m_state;
};

}  // namespace eng
