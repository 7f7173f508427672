/*
 * Edits one line of text through key, text and pointer events, and shows it in a separate Text
 * component. The string is stored as UTF-8, but caret and anchor count decoded characters; the
 * selection is what lies between them, and equal values mean none. OnSelect starts an edit and
 * EndEdit finishes it, with the selection kept by UiSystem normally driving both. Edits made while
 * focused pass through DeleteSelection, ReplaceSelection or a single-character erase, followed by
 * Changed, which updates the label and tells listeners. LateUpdate then scrolls the label to the
 * caret, and the two draw methods add the selection behind the children and the caret in front.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiDrawBuilder.h"
#include "platform/ui/UiSystem.h"

namespace eng {

namespace {

std::u32string Decode(const std::string& s) {
    std::vector<char32_t> cps;
    std::vector<std::size_t> offsets;
    DecodeUtf8(s, cps, offsets);
    return std::u32string(cps.begin(), cps.end());
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

void InputField::Reflect(TypeBuilder<InputField>& t) {
    ReflectSelectable(t);
    // Bound to the member itself and not to SetText, so a loaded value has not been filtered yet;
    // Awake does that.
    t.Field("text", &InputField::m_text)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("contentType", &InputField::contentType)
        .Field("readOnly", &InputField::readOnly)
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Field("caretWidth", &InputField::caretWidth)
        .Field("caretColor", &InputField::caretColor)
        .Field("selectionColor", &InputField::selectionColor)
        .Field("onFocusSelectAll", &InputField::onFocusSelectAll)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Op("SetText", &InputField::SetText)
        .Op("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
        .Op("ActivateInputField", &InputField::ActivateInputField)
        .Op("DeactivateInputField", &InputField::DeactivateInputField);
}

// Decoding first makes indices safe to use on accented text: "é" takes two bytes but is one caret
// position.
std::u32string InputField::Chars() const { return Decode(m_text); }
void InputField::SetChars(const std::u32string& chars) { m_text = Encode(chars); }

// Returns the part of `in` that may be inserted at index `at` of `before`, the text with any
// selection already removed. Characters that do not fit the content type are dropped one by one,
// while reaching the limit ends the loop: with a limit of 5 and "abcd" present, "xy" yields "x".
std::u32string InputField::Filter(const std::u32string& in, const std::u32string& before, std::size_t at) const {
    std::u32string out;
    // Looks at the accepted characters as well, so pasting "1.2.3" into an empty decimal field
    // gives "1.23".
    auto has = [&](char32_t c) {
        return before.find(c) != std::u32string::npos || out.find(c) != std::u32string::npos;
    };
    for (char32_t c : in) {
        if (characterLimit > 0 && before.size() + out.size() >= static_cast<std::size_t>(characterLimit)) break;
        if (c < 0x20 || c == 0x7F) continue;  // one line: no newlines, tabs or control characters
        const std::size_t pos = at + out.size();
        switch (contentType) {
            case ContentType::IntegerNumber:
                if (!(IsDigit(c) || (c == U'-' && pos == 0 && !has(U'-')))) continue;
                break;
            case ContentType::DecimalNumber:
                // A decimal comma is turned into a point before the test, so it also counts as the
                // one point allowed.
                if (c == U',') c = U'.';
                if (!(IsDigit(c) || (c == U'-' && pos == 0 && !has(U'-')) || (c == U'.' && !has(U'.')))) continue;
                break;
            case ContentType::Alphanumeric:
                if (!IsDigit(c) && !IsAsciiLetter(c)) continue;
                break;
            case ContentType::Standard: break;
        }
        // A leading minus must stay in front.
        if ((contentType == ContentType::IntegerNumber || contentType == ContentType::DecimalNumber) && pos == 0 &&
            c != U'-' && !before.empty() && before[0] == U'-' && out.empty() && at == 0)
            continue;
        out.push_back(c);
    }
    return out;
}

// Replaces the whole text after filtering it. The caret and anchor are clamped even when the text
// turns out equal; listeners hear only of a real change.
void InputField::Set(const std::string& text, bool notify) {
    const std::u32string filtered = Filter(Decode(text), std::u32string(), 0);
    const std::string next = Encode(filtered);
    const int n = static_cast<int>(filtered.size());
    m_edit->caret = std::clamp(m_edit->caret, 0, n);
    m_edit->anchor = std::clamp(m_edit->anchor, 0, n);
    if (next == m_text) return;
    m_text = next;
    // During an edit the clamped caret stays where the user left it; otherwise it goes to the end.
    if (!m_edit->focused) m_edit->caret = m_edit->anchor = n;
    SyncLabel();
    if (notify) onValueChanged.Invoke(m_text);
}

void InputField::Awake() {
    Selectable::Awake();
    m_text = Encode(Filter(Decode(m_text), std::u32string(), 0));
    m_edit->caret = m_edit->anchor = static_cast<int>(Chars().size());
    if (Text* t = textComponent.Get()) {
        // The label must stay on one line and be cut at its rectangle, because LateUpdate scrolls
        // it sideways to follow the caret.
        t->horizontalOverflow = HorizontalWrapMode::Overflow;
        t->verticalOverflow = VerticalWrapMode::Overflow;
        t->SetClipToRect(true);
    }
    SyncLabel();
}

void InputField::Start() {
    onValueChanged.Validate("input field '" + gameObject().name + "'");
    onEndEdit.Validate("input field '" + gameObject().name + "'");
}

void InputField::OnDisable() {
    if (m_edit->focused) {
        // An inactive object gets no deselect call: end the edit here, then give up the selection.
        EndEdit();
        UiSystem* ui = world().GetSystem<UiSystem>();
        if (ui && ui->selectedGameObject() == &gameObject()) ui->SetSelectedGameObject(nullptr);
    }
    Selectable::OnDisable();
}

// Makes the label follow m_text, never the reverse, and shows the placeholder only while the text
// is empty. LateUpdate repeats it, so text written directly into the label is replaced.
void InputField::SyncLabel() {
    if (Text* t = textComponent.Get(); t && t->text != m_text) t->text = m_text;
    if (Graphic* p = placeholder.Get()) p->SetEnabled(m_text.empty());
}

// Restarts the blink at its visible half, so the caret can be seen right after it moves.
void InputField::ResetBlink() { m_edit->blinkStart = world().time.realtimeSinceStartup; }

void InputField::SetCaretPosition(int index) {
    m_edit->caret = m_edit->anchor = std::clamp(index, 0, static_cast<int>(Chars().size()));
    ResetBlink();
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // Selecting the object through UiSystem keeps its selection and this field's focus in step;
    // OnSelect is called directly only in a world without that system.
    if (UiSystem* ui = world().GetSystem<UiSystem>())
        ui->SetSelectedGameObject(&gameObject());
    else
        OnSelect();
}

void InputField::DeactivateInputField() {
    UiSystem* ui = world().GetSystem<UiSystem>();
    if (ui && ui->selectedGameObject() == &gameObject())
        ui->SetSelectedGameObject(nullptr);  // deselecting ends the edit
    else
        EndEdit();
}

void InputField::OnSelect() {
    // A second call during an edit must not run on, or it would overwrite the text that Escape
    // goes back to.
    if (m_edit->focused || !IsInteractable()) return;
    m_edit->focused = true;
    m_edit->before = m_text;
    const int n = static_cast<int>(Chars().size());
    m_edit->anchor = onFocusSelectAll ? 0 : n;
    m_edit->caret = n;
    ResetBlink();
    ApplyTint();
}

void InputField::OnDeselect() { EndEdit(); }

// Ends the edit once, whichever way it was reached. The focus is cleared and the selection
// collapsed before listeners run, so they see a finished edit, and the ending flag stops a
// listener from entering here again.
void InputField::EndEdit() {
    if (!m_edit->focused || m_edit->ending) return;
    m_edit->ending = true;
    m_edit->focused = false;
    m_edit->anchor = m_edit->caret;
    if (Text* t = textComponent.Get()) t->SetScrollX(0.0f);
    ApplyTint();
    onEndEdit.Invoke(m_text);
    m_edit->ending = false;
}

// Gives the caret index nearest to the pointer. Layout stops are caret positions in unscrolled
// text, so the scroll is added first: with stops at 0, 10 and 20, a pointer at 12 and a scroll of
// 4, 16 is closest to 20 and the result is 2. A tie goes to the earlier stop. If the point cannot
// be converted, the caret stays put.
int InputField::CharAt(const PointerEventData& e) const {
    Text* t = textComponent.Get();
    if (!t || !t->rectTransform()) return m_edit->caret;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*t->rectTransform(), e.position, e.pressEventCamera, local))
        return m_edit->caret;
    const TextLayoutResult& r = t->Layout();
    if (r.stops.empty()) return 0;
    local.x += t->scrollX();
    std::size_t best = 0;
    float bestD = 1e30f;
    for (std::size_t i = 0; i < r.stops.size(); ++i) {
        const float d = std::fabs(r.stops[i].x - local.x);
        if (d < bestD) bestD = d, best = i;
    }
    return static_cast<int>(best);
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    // The first press only starts the edit and keeps the selection OnSelect has set; a press
    // during the edit places the caret.
    if (!m_edit->focused) {
        ActivateInputField();
        return;
    }
    m_edit->caret = m_edit->anchor = CharAt(e);
    ResetBlink();
}

void InputField::OnBeginDrag(PointerEventData& e) {
    if (!m_edit->focused) return;
    PointerEventData at = e;
    // The pointer may have moved since the press, so the selection is anchored where the button
    // went down.
    at.position = e.pressPosition;
    m_edit->anchor = CharAt(at);
    m_edit->caret = CharAt(e);
    ResetBlink();
}

void InputField::OnDrag(PointerEventData& e) {
    if (!m_edit->focused) return;
    m_edit->caret = CharAt(e);
    ResetBlink();
}

// Removes the selected characters and leaves the caret at their start: "abcdef" with 1 and 4
// becomes "aef", caret 1. Returns false without a selection, which tells OnKey to erase a single
// character instead. Calling Changed is left to the caller.
bool InputField::DeleteSelection() {
    if (m_edit->caret == m_edit->anchor) return false;
    std::u32string chars = Chars();
    const int lo = std::min(m_edit->caret, m_edit->anchor), hi = std::max(m_edit->caret, m_edit->anchor);
    chars.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    SetChars(chars);
    m_edit->caret = m_edit->anchor = lo;
    return true;
}

// Puts the filtered text in place of the selection: "X" over 1 to 4 of "abcdef" gives "aXef" with
// the caret at 2. The result is false when the text ends up the same, so the callers raise no
// change event, though the caret may have moved.
bool InputField::ReplaceSelection(const std::u32string& insert) {
    const std::u32string old = Chars();
    const int lo = std::min(m_edit->caret, m_edit->anchor), hi = std::max(m_edit->caret, m_edit->anchor);
    std::u32string before = old;
    before.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    // Filtering against the text without the selection lets a selected minus or point be replaced
    // by a new one, and frees the selected characters for the limit.
    const std::u32string add = Filter(insert, before, static_cast<std::size_t>(lo));
    if (add.empty()) return false;  // nothing typed survives the filter: the selection stays
    before.insert(static_cast<std::size_t>(lo), add);
    SetChars(before);
    m_edit->caret = m_edit->anchor = lo + static_cast<int>(add.size());
    return before != old;
}

void InputField::Changed() {
    SyncLabel();
    ResetBlink();
    onValueChanged.Invoke(m_text);
}

std::string InputField::Selected() const {
    const std::u32string chars = Chars();
    const int lo = std::min(m_edit->caret, m_edit->anchor), hi = std::max(m_edit->caret, m_edit->anchor);
    return Encode(chars.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
}

void InputField::OnTextInput(const std::string& text) {
    if (!m_edit->focused || readOnly) return;
    if (ReplaceSelection(Decode(text))) Changed();
}

void InputField::OnKey(const UiKeyEvent& k) {
    if (!m_edit->focused) return;
    const int n = static_cast<int>(Chars().size());
    // The sorted ends are needed because the caret lies before the anchor after selecting
    // backwards.
    const int lo = std::min(m_edit->caret, m_edit->anchor), hi = std::max(m_edit->caret, m_edit->anchor);
    UiSystem* ui = world().GetSystem<UiSystem>();
    switch (k.key) {
        case UiKey::Backspace:
            if (readOnly) break;
            if (DeleteSelection()) {
                Changed();
            } else if (m_edit->caret > 0) {
                std::u32string chars = Chars();
                chars.erase(static_cast<std::size_t>(m_edit->caret - 1), 1);
                SetChars(chars);
                m_edit->caret = m_edit->anchor = m_edit->caret - 1;
                Changed();
            }
            break;
        case UiKey::Delete:
            if (readOnly) break;
            if (DeleteSelection()) {
                Changed();
            } else if (m_edit->caret < n) {
                std::u32string chars = Chars();
                chars.erase(static_cast<std::size_t>(m_edit->caret), 1);
                SetChars(chars);
                Changed();
            }
            break;
        // Shift moves the caret alone and so grows or shrinks the selection. Without it, an
        // existing selection collapses to its left end with no further step; Right does the same
        // towards the right end.
        case UiKey::Left:
            if (k.shift) m_edit->caret = std::max(0, m_edit->caret - 1);
            else m_edit->caret = m_edit->anchor = (lo != hi ? lo : std::max(0, m_edit->caret - 1));
            ResetBlink();
            break;
        case UiKey::Right:
            if (k.shift) m_edit->caret = std::min(n, m_edit->caret + 1);
            else m_edit->caret = m_edit->anchor = (lo != hi ? hi : std::min(n, m_edit->caret + 1));
            ResetBlink();
            break;
        case UiKey::Home:
            m_edit->caret = 0;
            if (!k.shift) m_edit->anchor = 0;
            ResetBlink();
            break;
        case UiKey::End:
            m_edit->caret = n;
            if (!k.shift) m_edit->anchor = n;
            ResetBlink();
            break;
        case UiKey::Return: DeactivateInputField(); break;
        case UiKey::Escape:
            // The old text is put back before the edit ends, so onEndEdit receives the restored
            // value.
            if (m_text != m_edit->before) Set(m_edit->before, true);
            DeactivateInputField();
            break;
        case UiKey::A:
            if (k.ctrl) m_edit->anchor = 0, m_edit->caret = n;
            break;
        case UiKey::C:
            if (k.ctrl && lo != hi && ui) ui->SetClipboard(Selected());
            break;
        case UiKey::X:
            if (k.ctrl && lo != hi && ui) {
                ui->SetClipboard(Selected());
                // A read-only field still copies on cut but keeps its text.
                if (!readOnly && DeleteSelection()) Changed();
            }
            break;
        case UiKey::V:
            if (k.ctrl && !readOnly && ui && ReplaceSelection(Decode(ui->GetClipboard()))) Changed();
            break;
        default: break;
    }
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    SyncLabel();
    Text* t = textComponent.Get();
    if (!t || !t->rectTransform()) return;
    if (!m_edit->focused) {
        t->SetScrollX(0.0f);
        return;
    }
    // Scroll the text so the caret stays inside the rectangle.
    const TextLayoutResult& r = t->Layout();
    const Rect rect = t->rectTransform()->rect();
    // Text that fits is shown from its start, whatever scroll was left from a longer text.
    if (r.stops.empty() || r.preferredWidth <= rect.width) {
        t->SetScrollX(0.0f);
        return;
    }
    const float x = r.stops[static_cast<std::size_t>(std::clamp(m_edit->caret, 0, static_cast<int>(r.stops.size()) - 1))].x;
    float scroll = t->scrollX();
    // The scroll changes only when the caret would leave the rectangle. With a rectangle from -50
    // to 50 and the caret at 110, it becomes 60; moving back to -50 brings it to 0.
    if (x - scroll > rect.xMax()) scroll = x - rect.xMax();
    if (x - scroll < rect.x) scroll = x - rect.x;
    // Stops the text from scrolling further than its last caret position, so no gap opens at the
    // right after characters are deleted.
    const float maxScroll = r.stops.back().x - rect.xMax();
    t->SetScrollX(std::clamp(scroll, 0.0f, std::max(0.0f, maxScroll)));
}

// Draws the selection beneath the children. It and the caret exclude each other: this method needs
// caret and anchor to differ, DrawAfterChildren needs them equal.
void InputField::DrawBeforeChildren(UiDrawBuilder& b, const Rect&) {
    Text* t = textComponent.Get();
    if (!m_edit->focused || m_edit->caret == m_edit->anchor || !t || !t->rectTransform() || !t->isActiveAndEnabled()) return;
    const TextLayoutResult& r = t->Layout();
    if (r.stops.empty() || r.lines.empty()) return;
    const int last = static_cast<int>(r.stops.size()) - 1;
    const int lo = std::clamp(std::min(m_edit->caret, m_edit->anchor), 0, last), hi = std::clamp(std::max(m_edit->caret, m_edit->anchor), 0, last);
    const Rect tr = t->rectTransform()->rect();
    // The stops are in the label's own space, so drawing switches from the field's transform to
    // the label's.
    b.SetElement(t->rectTransform()->localToWorld());
    // Cut to the label's rectangle: with 0 to 100 visible and a scroll of 30, stops at 20 and 150
    // give -10 and 120, drawn as 0 to 100.
    const float x0 = std::max(r.stops[static_cast<std::size_t>(lo)].x - t->scrollX(), tr.x);
    const float x1 = std::min(r.stops[static_cast<std::size_t>(hi)].x - t->scrollX(), tr.xMax());
    const LaidLine& line = r.lines.front();
    if (x1 > x0) b.AddSolid(Rect(x0, line.top - line.height, x1 - x0, line.height), selectionColor);
}

void InputField::DrawAfterChildren(UiDrawBuilder& b, const Rect&) {
    Text* t = textComponent.Get();
    if (!m_edit->focused || m_edit->caret != m_edit->anchor || !t || !t->rectTransform() || !t->isActiveAndEnabled()) return;
    if (caretBlinkRate > 0.0f) {
        // The caret shows during the first half of each period: a rate of 2 gives 0.5 s, of which
        // 0.25 s is visible. A rate of 0 or less keeps it steady.
        const double period = 1.0 / caretBlinkRate;
        const double phase = std::fmod(world().time.realtimeSinceStartup - m_edit->blinkStart, period);
        if (phase >= period * 0.5) return;
    }
    const TextLayoutResult& r = t->Layout();
    if (r.stops.empty() || r.lines.empty()) return;
    const std::size_t i = static_cast<std::size_t>(std::clamp(m_edit->caret, 0, static_cast<int>(r.stops.size()) - 1));
    const Rect tr = t->rectTransform()->rect();
    const float x = r.stops[i].x - t->scrollX();
    // Half a unit of tolerance keeps a caret that sits right on the edge after scrolling from
    // vanishing through rounding.
    if (x < tr.x - 0.5f || x > tr.xMax() + 0.5f) return;
    const LaidLine& line = r.lines.front();
    b.SetElement(t->rectTransform()->localToWorld());
    // A minimum width keeps the caret from disappearing when caretWidth is 0 or negative.
    const float w = std::max(caretWidth, 0.5f);
    b.AddSolid(Rect(x - w * 0.5f, line.top - line.height, w, line.height), caretColor);
}

}  // namespace eng
