// GridAnchors: children fill equal cells, three by two on a wide rectangle and two by three on a tall
// one, following the rectangle when it changes shape; children past the last cell keep their place.
#include "UiFixture.h"
#include "platform/ui/GridAnchors.h"

namespace {

class GridAnchorsTest : public uitest::UiFixture {};

TEST_F(GridAnchorsTest, CellsFollowTheShapeOfTheRectangle) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* area = MakeRect(canvas->gameObject(), "Area", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {600, 400});
    std::vector<eng::RectTransform*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(MakeRect(area->gameObject(), "Cell " + std::to_string(i), {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}));
    cells[4]->gameObject().SetActive(false);
    auto* grid = area->gameObject().AddComponent<eng::GridAnchors>();
    grid->spacing = 10;
    Frame();
    ui.UpdateLayout();
    // Wide: 3 columns of 200 and 2 rows of 200, 10 of gap shared between neighbours.
    const auto corner = [&](int i) { return cells[i]->GetWorldCorners()[0]; };  // bottom-left
    EXPECT_FLOAT_EQ(corner(0).x, 5.0f);
    EXPECT_FLOAT_EQ(corner(0).y, 205.0f);
    EXPECT_FLOAT_EQ(corner(2).x, 405.0f);
    EXPECT_FLOAT_EQ(corner(3).y, 5.0f);
    EXPECT_FLOAT_EQ(cells[5]->rect().width, 190.0f);
    EXPECT_EQ(cells[4]->anchorMin(), eng::Vec2(1.0f / 3.0f, 0.0f)) << "an inactive child keeps its cell";
    EXPECT_EQ(cells[6]->anchoredPosition(), eng::Vec2(5, 5)) << "no seventh cell";

    area->SetSizeDelta({300, 600});
    Frame();
    ui.UpdateLayout();
    // Tall: 2 columns of 150 and 3 rows of 200.
    EXPECT_FLOAT_EQ(corner(1).x, 155.0f);
    EXPECT_FLOAT_EQ(corner(1).y, 405.0f);
    EXPECT_FLOAT_EQ(corner(2).x, 5.0f);
    EXPECT_FLOAT_EQ(corner(2).y, 205.0f);
    EXPECT_FLOAT_EQ(corner(5).y, 5.0f);
    EXPECT_FLOAT_EQ(cells[5]->rect().height, 190.0f);
}

}  // namespace
