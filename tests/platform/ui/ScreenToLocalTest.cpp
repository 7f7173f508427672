// Screen points to points in a rectangle and back, on overlay canvases and on a canvas placed in front
// of a camera, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "platform/ui/RectTransformUtility.h"

namespace {

using eng::RectTransformUtility;
using eng::Vec2;
using eng::Vec3;

class ScreenToLocalTest : public uitest::UiFixture {};

TEST_F(ScreenToLocalTest, OverlayCanvasAgainstHandComputedPoints) {
    // Scale 2: the canvas is 400 × 300 units on the 800 × 600 screen.
    eng::Canvas* canvas = MakeCanvas(2.0f);
    // Lower-left corner at canvas (50, 40), 100 × 80 units, pivot at its centre: pivot at canvas (100, 80),
    // screen (200, 160).
    eng::RectTransform* r = MakeRect(canvas->gameObject(), "R", {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 80}, {100, 80});
    // A child with its pivot at its lower-left corner, anchored at r's upper-right corner.
    eng::RectTransform* c = MakeRect(r->gameObject(), "C", {1, 1}, {1, 1}, {0, 0}, {10, 0}, {20, 20});
    struct Case {
        eng::RectTransform* rect;
        Vec2 screen;
        Vec2 local;
        bool inside;
    };
    const Case cases[] = {
        {r, {200, 160}, {0, 0}, true},        // the pivot
        {r, {300, 240}, {50, 40}, true},      // upper-right corner: (+100 px, +80 px) / 2
        {r, {100, 80}, {-50, -40}, true},     // lower-left corner
        {r, {0, 0}, {-100, -80}, false},
        {c, {320, 240}, {0, 0}, true},        // c's pivot: canvas (150 + 10, 120) → screen (320, 240)
        {c, {330, 250}, {5, 5}, true},
        {c, {310, 240}, {-5, 0}, false},
    };
    for (const Case& k : cases) {
        Vec2 local(-999.0f);
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*k.rect, k.screen, nullptr, local));
        EXPECT_NEAR(local.x, k.local.x, 1e-3f) << k.rect->gameObject().name << " " << k.screen.x << "," << k.screen.y;
        EXPECT_NEAR(local.y, k.local.y, 1e-3f);
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*k.rect, k.screen, nullptr), k.inside);
    }
    const Vec2 back = RectTransformUtility::WorldToScreenPoint(nullptr, c->position());
    EXPECT_NEAR(back.x, 320.0f, 1e-3f);
    EXPECT_NEAR(back.y, 240.0f, 1e-3f);
}

TEST_F(ScreenToLocalTest, TurnedRectangleOnAnOverlay) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* r = MakeRect(canvas->gameObject(), "Turned", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    r->transform().SetLocalEulerAngles({0, 0, 90});  // a quarter turn in the screen plane
    Vec2 local;
    // 10 px right of the pivot (400, 300) lies along the turned rectangle's −y axis.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, {410, 300}, nullptr, local));
    EXPECT_NEAR(local.x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(local.y), 10.0f, 1e-3f);
    // Turned edge-on to the viewer (about y), the plane holds the view direction: no point.
    r->transform().SetLocalEulerAngles({0, 90, 0});
    local = Vec2(7.0f);
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, {410, 300}, nullptr, local));
    EXPECT_EQ(local, Vec2(7.0f)) << "a failed conversion leaves the output alone";
}

TEST_F(ScreenToLocalTest, CameraCanvasThroughThePerspective) {
    // Camera at the origin looking along +z with a 90° field of view on a 200 × 100 screen; the canvas
    // 10 in front: the view is 20 high there, so one canvas unit (of 100) is 0.2.
    ui.SetScreenSize({200, 100});
    ui.SetLensProvider([](const eng::GameObject&, eng::CameraLens& lens) {
        lens.fieldOfView = 90.0f;
        lens.nearClip = 0.5f;
        return true;
    });
    eng::GameObject* cam = world.scene().CreateObject("Camera");
    eng::Canvas* canvas = MakeCanvas();
    canvas->renderMode = eng::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10.0f;
    ui.UpdateLayout();
    EXPECT_NEAR(canvas->transform().position().z, 10.0f, 1e-4f);
    EXPECT_NEAR(canvas->transform().localScale().x, 0.2f, 1e-5f);

    eng::RectTransform* flat = MakeRect(canvas->gameObject(), "Flat", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
    Vec2 local;
    // In the canvas plane the perspective cancels: (150, 75) is 50 and 25 px from the centre.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*flat, {150, 75}, cam, local));
    EXPECT_NEAR(local.x, 50.0f, 1e-3f);
    EXPECT_NEAR(local.y, 25.0f, 1e-3f);
    const Vec2 s = RectTransformUtility::WorldToScreenPoint(cam, flat->position());
    EXPECT_NEAR(s.x, 100.0f, 1e-3f);
    EXPECT_NEAR(s.y, 50.0f, 1e-3f);

    // Turned 60° about y, the plane meets the ray through (150, 50), direction (1, 0, 1), at
    // t = 5 / (sin 60° + cos 60°); along the rectangle's x axis (cos 60°, 0, −sin 60°) that is
    // t cos 60° + (10 − t) sin 60° = 7.3205 world units = 36.6025 canvas units.
    flat->transform().SetLocalEulerAngles({0, 60, 0});
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*flat, {150, 50}, cam, local));
    const float t = 5.0f / (std::sin(glm::radians(60.0f)) + std::cos(glm::radians(60.0f)));
    const float expected = (t * std::cos(glm::radians(60.0f)) + (10.0f - t) * std::sin(glm::radians(60.0f))) / 0.2f;
    EXPECT_NEAR(expected, 36.6025f, 1e-3f);
    EXPECT_NEAR(local.x, expected, 1e-2f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);

    // Edge-on (90°): the rays from the camera never reach the plane in front of them.
    flat->transform().SetLocalEulerAngles({0, 90, 0});
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*flat, {150, 50}, cam, local));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*flat, {100, 50}, cam));

    // Pointer events on this canvas carry the camera.
    flat->transform().SetLocalEulerAngles({0, 0, 0});
    flat->gameObject().AddComponent<eng::Image>();
    ui.PointerDown(0, {105, 55});
    Frame();
    ASSERT_EQ(ui.RaycastAll({105, 55}).size(), 1u);
    EXPECT_EQ(ui.RaycastAll({105, 55})[0].gameObject.Get(), &flat->gameObject());
}

}  // namespace
