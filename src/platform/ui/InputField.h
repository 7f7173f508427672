#pragma once

#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Transient.h"
#include "platform/ui/UiDrawHook.h"
#include "platform/ui/UiEvent.h"

namespace eng {

class Graphic;
class Text;

/// A one-line text entry. Pressing it selects it and starts editing (all text selected; further
/// presses place the caret, drags select); typed text arrives through the platform's text input.
/// Keys: Backspace, Delete, Left, Right, Home, End (with Shift to select), Ctrl+A, Ctrl+C, Ctrl+X,
/// Ctrl+V (paste from the clipboard), Return ends the edit, Escape ends it restoring the text from
/// before the edit. Ending the edit (also by pressing elsewhere) runs `onEndEdit` with the text; each
/// change of the text (an edit, a paste, or code through SetText) runs `onValueChanged` once.
class InputField : public Selectable,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IKeyboardHandler,
                   public IUiDrawHook {
public:
    enum class ContentType : int {
        Standard = 0,
        /// Digits with an optional leading minus.
        IntegerNumber = 1,
        /// Digits, one decimal point and an optional leading minus.
        DecimalNumber = 2,
        /// Letters and digits.
        Alphanumeric = 3,
    };

    /// Shows the text (the field writes its text into it).
    Ref<Text> textComponent;
    /// Shown while the text is empty.
    Ref<Graphic> placeholder;
    /// Most characters the text may hold; 0 for no limit.
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    /// Blinks per second of the caret; 0 keeps it on.
    float caretBlinkRate = 0.85f;
    /// Caret width in canvas units.
    float caretWidth = 1.0f;
    Vec4 caretColor{0.196f, 0.196f, 0.196f, 1.0f};
    Vec4 selectionColor{0.659f, 0.808f, 1.0f, 0.753f};
    bool onFocusSelectAll = true;
    UiEvent onValueChanged;
    UiEvent onEndEdit;

    const std::string& text() const { return m_text; }
    /// Replaces the text (cut to the limit and the content type); notifies when it changes.
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }
    bool isFocused() const { return m_edit->focused; }
    /// Caret and selection anchor, in characters.
    int caretPosition() const { return m_edit->caret; }
    int selectionAnchor() const { return m_edit->anchor; }
    /// Sets the caret (and collapses the selection).
    void SetCaretPosition(int index);
    /// Selects the field and starts editing.
    void ActivateInputField();
    /// Ends editing (running onEndEdit) and gives up the selection.
    void DeactivateInputField();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData&) override {}
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnTextInput(const std::string& text) override;
    void OnKey(const UiKeyEvent& key) override;
    void DrawBeforeChildren(UiDrawBuilder& builder, const Rect& rect) override;
    void DrawAfterChildren(UiDrawBuilder& builder, const Rect& rect) override;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<InputField>& t);

private:
    void Set(const std::string& text, bool notify);
    void EndEdit();
    /// Replaces the selection with `insert` (already filtered); false when nothing changed.
    bool ReplaceSelection(const std::u32string& insert);
    bool DeleteSelection();
    std::u32string Filter(const std::u32string& in, const std::u32string& before, std::size_t at) const;
    std::u32string Chars() const;
    void SetChars(const std::u32string& chars);
    void Changed();
    int CharAt(const PointerEventData& e) const;
    void SyncLabel();
    void ResetBlink();
    std::string Selected() const;

    std::string m_text;
    // Editing state (not content).
    struct Edit {
        std::string before;  // the text when the edit began (Escape restores it)
        int caret = 0;
        int anchor = 0;
        bool focused = false;
        bool ending = false;
        double blinkStart = 0.0;
    };
    Transient<Edit> m_edit;
};

}  // namespace eng
