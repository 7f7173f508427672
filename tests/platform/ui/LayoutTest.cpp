// Rectangle layout: anchors, pivot, anchored position and size against hand-computed screen rectangles,
// canvas scaling, and the Transform kept in step with the rectangle.
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace {

using eng::Rect;
using eng::Vec2;

// One row of the layout table, in units of a 200 × 100 parent whose lower-left corner is at (100,
// 50). Size is the anchor span times the parent's size, plus sizeDelta. The pivot lies at its own
// fraction of the way between the anchors, moved by anchoredPosition. For "partial anchors" the
// width is 0.5 · 200 + 10 = 110 and the height 100 − 20 = 80; the pivot is at (200, 60), so the
// left edge is 200 − 0.5 · 110 = 145.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;  // screen pixels
};

class LayoutTest : public uitest::UiFixture {};

TEST_F(LayoutTest, AnchorsPivotPositionAndSizeGiveTheScreenRectangle) {
    // The parent panel covers screen (100, 50) .. (300, 150).
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* panel = MakeRect(canvas->gameObject(), "Panel", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {200, 100});
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, Rect(180, 90, 40, 20)},
        {"lower-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {40, 20}, Rect(110, 55, 40, 20)},
        {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -5}, {40, 20}, Rect(250, 125, 40, 20)},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, Rect(110, 55, 180, 90)},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {0, 30}, Rect(100, 115, 200, 30)},
        {"pivot at its top-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {40, 20}, Rect(200, 80, 40, 20)},
        {"partial anchors, pivot at the bottom", {0.25f, 0}, {0.75f, 1}, {0.5f, 0}, {0, 10}, {10, -20},
         Rect(145, 60, 110, 80)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds another child to the same panel; siblings do not affect each other's
        // rectangle, so the rows are independent.
        eng::RectTransform* rt = MakeRect(panel->gameObject(), c.name, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
        const Rect r = rt->ScreenRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
        // The local rectangle has the pivot at its origin.
        EXPECT_NEAR(rt->rect().x, -c.pivot.x * c.expected.width, 1e-3f);
        EXPECT_NEAR(rt->rect().y, -c.pivot.y * c.expected.height, 1e-3f);
        // The object's Transform sits at the pivot, in screen pixels on an overlay canvas.
        const eng::Vec3 p = rt->transform().position();
        // For "centred" this is 180 + 0.5 · 40 = 200, the middle of the panel.
        EXPECT_NEAR(p.x, c.expected.x + c.pivot.x * c.expected.width, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y + c.pivot.y * c.expected.height, 1e-3f);
    }
}

TEST_F(LayoutTest, CanvasScaleFactorMultipliesCanvasUnitsIntoPixels) {
    eng::Canvas* canvas = MakeCanvas(2.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    const Rect area = canvas->gameObject().GetComponent<eng::RectTransform>()->rect();
    EXPECT_FLOAT_EQ(area.width, 400.0f);  // 800 px / 2
    EXPECT_FLOAT_EQ(area.height, 300.0f);
    // Position and size are both doubled: (10, 20) becomes (20, 40) and 30 × 40 becomes 60 × 80.
    eng::RectTransform* box = MakeRect(canvas->gameObject(), "Box", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40});
    EXPECT_EQ(box->ScreenRect(), Rect(20, 40, 60, 80));
    // The pivot sits on the middle of the right screen edge, (800, 300). At 100 × 100 pixels the
    // box starts at 800 − 100 = 700 and 300 − 50 = 250.
    eng::RectTransform* right = MakeRect(canvas->gameObject(), "Right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {50, 50});
    EXPECT_EQ(right->ScreenRect(), Rect(700, 250, 100, 100));
}

// Matching blends the two ratios geometrically, not linearly: halfway between 2 and 1.5 is √(2 ·
// 1.5) ≈ 1.732, while a plain average would give 1.75 and fail the tolerance. Expand takes the
// smaller ratio, Shrink the larger.
TEST_F(LayoutTest, ScalerModesAgainstHandComputedFactors) {
    struct Case {
        eng::CanvasScaler::ScreenMatchMode mode;
        float match;
        float expected;
    };
    // Reference 800 × 600 on a 1600 × 900 screen: width ratio 2, height ratio 1.5.
    const Case cases[] = {
        {eng::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.0f, 2.0f},
        {eng::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1.0f, 1.5f},
        {eng::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(3.0f)},
        {eng::CanvasScaler::ScreenMatchMode::Expand, 0.0f, 1.5f},
        {eng::CanvasScaler::ScreenMatchMode::Shrink, 0.0f, 2.0f},
    };
    // The scaler is used on its own, without an object or canvas, because the factor is computed
    // from its settings and the size passed in.
    eng::CanvasScaler s;
    s.uiScaleMode = eng::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {800, 600};
    for (const Case& c : cases) {
        s.screenMatchMode = c.mode;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScaleFactor({1600, 900}), c.expected, 1e-5f) << static_cast<int>(c.mode) << " " << c.match;
    }
    s.referenceResolution = {0, -5};  // nonsense from content must not give a zero or infinite scale
    // Runs in the mode the last row left behind, Shrink. Plain division would give an infinite
    // width ratio and a height ratio of −180.
    const float f = s.ComputeScaleFactor({1600, 900});
    EXPECT_TRUE(std::isfinite(f) && f > 0.0f);
}

TEST_F(LayoutTest, ScreenResizeAndParentChangesReachTheChildrenAtOnce) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* panel = MakeRect(canvas->gameObject(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    eng::RectTransform* corner = MakeRect(panel->gameObject(), "Corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
    EXPECT_EQ(corner->ScreenRect(), Rect(790, 590, 10, 10));
    ui.SetScreenSize({1000, 500});
    ui.UpdateLayout();
    // The corner hangs from the panel's upper-right corner, now (1000, 500), so its 10 × 10 box
    // starts at (990, 490).
    EXPECT_EQ(corner->ScreenRect(), Rect(990, 490, 10, 10));
    EXPECT_FLOAT_EQ(corner->transform().position().x, 1000.0f);
    // Shrinking the parent moves the corner's Transform without another layout pass.
    panel->SetSizeDelta({-100, -100});
    // The panel is now 900 × 400 around the centre (500, 250), so its upper-right corner, where
    // the child's pivot sits, is (950, 450).
    EXPECT_FLOAT_EQ(corner->transform().position().x, 950.0f);
    EXPECT_FLOAT_EQ(corner->transform().position().y, 450.0f);
}

TEST_F(LayoutTest, OffsetsAndSizeWithCurrentAnchorsKeepTheAnchors) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* rt = MakeRect(canvas->gameObject(), "Bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40});
    // Offsets are measured from the anchor corners, here (0, 0) and (800, 0). The bar therefore
    // runs from (20, 10) to (800 − 30, 50) = (770, 50), which is 750 × 40.
    rt->SetOffsetMin({20, 10});
    rt->SetOffsetMax({-30, 50});
    EXPECT_EQ(rt->ScreenRect(), Rect(20, 10, 750, 40));
    // The anchors still span the full 800, so a width of 100 has to come from a horizontal
    // sizeDelta of 100 − 800 = −700.
    rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(rt->rect().width, 100.0f);
    EXPECT_EQ(rt->anchorMin(), Vec2(0, 0));
    EXPECT_EQ(rt->anchorMax(), Vec2(1, 0));
}

}  // namespace
