// Flow layout of fixed-size blocks at several widths against hand-placed rectangles, and the scroll view
// kept inside its range as the content or the viewport changes size.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"

namespace {

using eng::Rect;
using eng::Vec2;

class ScrollFlowTest : public uitest::UiFixture {
protected:
    /// A viewport of `width` × 300 at the screen's lower-left, its content anchored to the top, three
    /// blocks of 200 × 100, 200 × 150 and 200 × 50 (padding 10, spacing 20).
    void Build(float width) {
        eng::Canvas* canvas = MakeCanvas();
        view = MakeRect(canvas->gameObject(), "View", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {width, 300});
        view->gameObject().AddComponent<eng::Image>();
        view->gameObject().AddComponent<eng::RectMask2D>();
        scroll = view->gameObject().AddComponent<eng::ScrollRect>();
        content = MakeRect(view->gameObject(), "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 10});
        scroll->content = content;
        flow = content->gameObject().AddComponent<eng::FlowLayout>();
        flow->padding = 10;
        flow->spacing = 20;
        const float heights[] = {100, 150, 50};
        for (int i = 0; i < 3; ++i)
            blocks.push_back(MakeRect(content->gameObject(), "Block " + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f},
                                      {0.5f, 0.5f}, {0, 0}, {200, heights[i]}));
        Frame();
    }
    eng::RectTransform* view = nullptr;
    eng::RectTransform* content = nullptr;
    eng::ScrollRect* scroll = nullptr;
    eng::FlowLayout* flow = nullptr;
    std::vector<eng::RectTransform*> blocks;
};

TEST_F(ScrollFlowTest, BlocksFillRowsAsTheWidthAllowsCentredFromTheTop) {
    const struct {
        float width;
        float contentHeight;
        Rect expected[3];  // screen rectangles with the content at the top of the view
    } cases[] = {
        // Three in a row: 3 × 200 + 2 × 20 = 640, centred in 700; the row is as tall as its tallest.
        {700, 170, {Rect(30, 190, 200, 100), Rect(250, 140, 200, 150), Rect(470, 240, 200, 50)}},
        // Two fit in 500 (420 + padding), the third starts a row of its own.
        {500, 240, {Rect(40, 190, 200, 100), Rect(260, 140, 200, 150), Rect(150, 70, 200, 50)}},
        // Narrower than one block: one a row, kept at the padding.
        {150, 360, {Rect(10, 190, 200, 100), Rect(10, 20, 200, 150), Rect(10, -50, 200, 50)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        blocks.clear();
        Build(c.width);  // a canvas of its own each time
        EXPECT_FLOAT_EQ(content->rect().height, c.contentHeight);
        for (int i = 0; i < 3; ++i) {
            const Rect r = blocks[i]->ScreenRect();
            EXPECT_NEAR(r.x, c.expected[i].x, 1e-3f) << i;
            EXPECT_NEAR(r.y, c.expected[i].y, 1e-3f) << i;
        }
    }
}

TEST_F(ScrollFlowTest, ScrollStaysInsideTheContentAsSizesChange) {
    Build(150);  // 360 tall in a 300 view
    EXPECT_FLOAT_EQ(scroll->maxOffset(), 60.0f);
    scroll->ScrollBy(1000.0f);
    EXPECT_FLOAT_EQ(scroll->offset(), 60.0f);
    EXPECT_NEAR(blocks[2]->ScreenRect().y, 10.0f, 1e-3f) << "the last block's bottom at the padding above the view's";
    scroll->ScrollTo(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(scroll->offset(), 60.0f) << "not a number: no move";
    // A hidden block shortens the content; the offset follows into the new range.
    blocks[1]->gameObject().SetActive(false);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(content->rect().height, 190.0f);
    EXPECT_EQ(scroll->offset(), 0.0f);
    EXPECT_EQ(scroll->maxOffset(), 0.0f);
}

}  // namespace
