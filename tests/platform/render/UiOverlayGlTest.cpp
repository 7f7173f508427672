// The interface toolkit's draw list drawn over the 3D view through a real GLES 3 context.
#include <gtest/gtest.h>

#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/ui/UiOverlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"

using namespace eng;

// Draws one red image over the 3D view and proves it by pixels rather than by state. A world with
// a camera and a canvas runs two frames, the result is saved as a PNG, and the file is decoded
// again to sample one point inside the image's rectangle and one outside. The overlay is installed
// between the renderer's Init and the first frame.
TEST(UiOverlayGlTest, InterfaceImageIsDrawnOverTheSceneWhereItsRectangleIs) {
    RegisterUiComponents();
    World world;
    RenderSettings s;
    s.headless = false;
    s.window.width = 400;
    s.window.height = 300;
    s.window.vsync = false;
    s.window.resizable = false;
    s.window.highDpi = false;
    s.window.allowOffscreen = true;
    auto& render = world.AddSystem<RenderSystem>(s);
    auto& ui = world.AddSystem<UiSystem>(world);
    std::string error;
    if (!render.Init(world, &error)) GTEST_SKIP() << "no OpenGL ES 3 window can be made here: " << error;
    ASSERT_TRUE(UiOverlay::Install(render, ui));

    GameObject* cam = world.scene().CreateObject("Camera");
    cam->AddComponent<Camera>();
    GameObject* canvas = world.scene().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* box = world.scene().CreateObject("Box", &canvas->transform());
    auto* rt = box->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({100, 60});
    rt->SetAnchoredPosition({20, 30});
    box->AddComponent<Image>()->color = {1, 0, 0, 1};
    world.RunFrames(2, 1.0f / 60.0f);

    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's picture.
    const std::string path = (std::filesystem::temp_directory_path() / ("rubble-ui-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(render.SaveScreenshot(path));
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels fixes the pixel stride that the lookup below relies on, whatever the
    // file holds.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    auto at = [&](int x, int yUp) {
        // Decoded rows start at the top while interface y grows upwards, so y 60 in a picture 300
        // high is row 239.
        const unsigned char* p = px + (static_cast<std::size_t>(h - 1 - yUp) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return Vec3(p[0], p[1], p[2]);
    };
    // With anchors and pivot at the bottom left, the box spans x 20 to 120 and y 30 to 90, so (70,
    // 60) is its centre.
    const Vec3 inside = at(70, 60), outside = at(300, 200);
    EXPECT_GT(inside.r, 200.0f);
    EXPECT_LT(inside.g, 40.0f);
    EXPECT_GT(outside.b, outside.r) << "sky, not the image, outside its rectangle";
    stbi_image_free(px);
    std::filesystem::remove(path);
}
