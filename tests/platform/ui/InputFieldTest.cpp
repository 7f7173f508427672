// Editing an input field with the pointer, typed text and editing keys; what onEndEdit delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace {

using eng::UiKey;
using eng::UiKeyEvent;
using eng::Vec2;

class InputFieldTest : public uitest::UiFixture {
protected:
    // End any edit while the logs the listeners write into still exist.
    void TearDown() override { ui.SetSelectedGameObject(nullptr); }

    // A field at screen (100, 100), 200 × 30, with a text child inset by 10 px.
    eng::InputField* MakeField(const std::string& initial) {
        eng::Canvas* canvas = MakeCanvas();
        eng::Image* bg = MakeBox(canvas->gameObject(), "Power", {100, 100}, {200, 30});
        auto* f = bg->gameObject().AddComponent<eng::InputField>();
        eng::RectTransform* tr = MakeRect(bg->gameObject(), "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, 0});
        label = tr->gameObject().AddComponent<eng::Text>();
        label->raycastTarget = false;
        f->textComponent = label;
        f->SetTextWithoutNotify(initial);
        f->onValueChanged.AddListener([this](const eng::OpArg& a) { changed.push_back(std::get<std::string>(a)); });
        f->onEndEdit.AddListener([this](const eng::OpArg& a) { ended.push_back(std::get<std::string>(a)); });
        Frame();
        return f;
    }
    void Type(const std::string& s) {
        ui.QueueText(s);
        Frame();
    }
    void Key(UiKey k, bool ctrl = false, bool shift = false) {
        ui.QueueKey(UiKeyEvent{k, ctrl, shift});
        Frame();
    }

    eng::Text* label = nullptr;
    std::vector<std::string> changed;
    std::vector<std::string> ended;
};

TEST_F(InputFieldTest, EditedTextArrivesOnEndOfEdit) {
    eng::InputField* f = MakeField("100");
    EXPECT_FALSE(ui.textInputActive());
    Tap({150, 115});
    ASSERT_TRUE(f->isFocused());
    EXPECT_TRUE(ui.textInputActive());
    EXPECT_EQ(f->selectionAnchor(), 0);  // focusing selects everything, so typing replaces it
    EXPECT_EQ(f->caretPosition(), 3);
    Type("2");
    Type("5");
    Key(UiKey::Backspace);
    Type(".5");
    EXPECT_EQ(f->text(), "2.5");
    EXPECT_EQ(label->text, "2.5");
    EXPECT_TRUE(ended.empty());
    Key(UiKey::Return);
    EXPECT_FALSE(f->isFocused());
    EXPECT_FALSE(ui.textInputActive());
    EXPECT_EQ(ended, (std::vector<std::string>{"2.5"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"2", "25", "2", "2.5"}));
    Type("9");  // not focused any more: ignored
    EXPECT_EQ(f->text(), "2.5");
}

TEST_F(InputFieldTest, PressingElsewhereEndsTheEditAndEscapeRestoresTheText) {
    eng::InputField* f = MakeField("abc");
    Tap({150, 115});
    Key(UiKey::End);
    Type("d");
    Tap({600, 400});  // on nothing
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"abcd"}));

    Tap({150, 115});
    Type("zzz");
    Key(UiKey::Escape);
    EXPECT_EQ(f->text(), "abcd");
    EXPECT_EQ(ended, (std::vector<std::string>{"abcd", "abcd"}));
    EXPECT_EQ(changed.back(), "abcd");  // the restore is a change of the text

    // Hiding the field while editing also ends the edit.
    Tap({150, 115});
    Type("x");
    f->gameObject().SetActive(false);
    EXPECT_EQ(ended.back(), "x");
}

TEST_F(InputFieldTest, CaretKeysSelectionClipboardAndLimits) {
    eng::InputField* f = MakeField("hello");
    f->characterLimit = 8;
    Tap({150, 115});
    Key(UiKey::Home);
    Key(UiKey::Right);
    Key(UiKey::Right, false, true);
    Key(UiKey::Right, false, true);
    Key(UiKey::C, true);  // copies "el"
    Key(UiKey::End);
    Key(UiKey::V, true);
    EXPECT_EQ(f->text(), "helloel");
    ui.SetClipboard("line one\nline two");
    Key(UiKey::A, true);
    Key(UiKey::V, true);  // replaces all; newlines dropped, cut at 8 characters
    EXPECT_EQ(f->text(), "line one");
    Key(UiKey::Left);
    Key(UiKey::Left);
    Key(UiKey::Delete);
    EXPECT_EQ(f->text(), "line oe");
    Key(UiKey::Home, false, true);  // selects back to the start
    Key(UiKey::X, true);
    EXPECT_EQ(f->text(), "e");
    EXPECT_EQ(ui.GetClipboard(), "line o");
    f->readOnly = true;
    Type("q");
    Key(UiKey::Backspace);
    EXPECT_EQ(f->text(), "e");
}

TEST_F(InputFieldTest, ContentTypesRefuseCharactersThatCannotBelong) {
    struct Case {
        eng::InputField::ContentType type;
        std::vector<std::string> typed;
        std::string expected;
    };
    const Case cases[] = {
        {eng::InputField::ContentType::IntegerNumber, {"-1", "2a", "-", "3.5"}, "-1235"},
        {eng::InputField::ContentType::DecimalNumber, {"1", ".", "5", ".", ",", "2"}, "1.52"},
        {eng::InputField::ContentType::DecimalNumber, {"1,5"}, "1.5"},
        {eng::InputField::ContentType::Alphanumeric, {"ab 1_2!c"}, "ab12c"},
        {eng::InputField::ContentType::Standard, {"a\tb\x01", "\xE6\x97\xA5"}, "ab\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        eng::InputField* f = MakeField("");
        f->contentType = c.type;
        Tap({150, 115});
        for (const std::string& t : c.typed) Type(t);
        EXPECT_EQ(f->text(), c.expected) << static_cast<int>(c.type);
        Key(UiKey::Return);
        world.scene().DestroyImmediate(&f->transform().root().gameObject());
    }
}

TEST_F(InputFieldTest, SettingTheTextFromCodeNotifiesOnceAndDoesNotEndAnEdit) {
    eng::InputField* f = MakeField("1");
    f->SetText("1");
    f->SetText("2");
    f->SetTextWithoutNotify("3");
    EXPECT_EQ(changed, (std::vector<std::string>{"2"}));
    EXPECT_TRUE(ended.empty());
    Frame();
    EXPECT_EQ(label->text, "3");
    f->contentType = eng::InputField::ContentType::IntegerNumber;
    f->SetText("4x2");  // code goes through the same filter as typing
    EXPECT_EQ(f->text(), "42");
}

TEST_F(InputFieldTest, ClicksPlaceTheCaretAndDrawTheCaretWhileFocused) {
    eng::InputField* f = MakeField("WWWW");
    Tap({150, 115});
    // Press at the left edge of the text, then at the right: caret at the start, then at the end.
    Tap({111, 115});
    EXPECT_EQ(f->caretPosition(), 0);
    Tap({289, 115});
    EXPECT_EQ(f->caretPosition(), 4);
    // A caret quad is drawn just right of the last glyph, inside the text rectangle.
    const eng::UiDrawList& dl = ui.BuildDrawList();
    float rightmostGlyph = 0.0f;
    for (const eng::UiVertex& v : dl.vertices)
        if (v.mode == 1.0f) rightmostGlyph = std::max(rightmostGlyph, v.position.x);
    bool caret = false;
    for (std::size_t i = 0; i + 3 < dl.vertices.size(); i += 4) {
        const eng::UiVertex& v = dl.vertices[i];
        const float w = dl.vertices[i + 3].position.x - v.position.x;
        if (v.mode == 0.0f && v.color == f->caretColor && w > 0.0f && w < 3.0f) {
            caret = true;
            EXPECT_NEAR(v.position.x, rightmostGlyph, 3.0f);
        }
    }
    EXPECT_TRUE(caret);
}

}  // namespace
