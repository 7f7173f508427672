// A small settings panel drawn through a real GLES 3 context (under Xvfb or SDL's offscreen driver):
// its texts, button, toggle, slider and input field show up where the layout puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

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
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace eng;

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // Pixel at screen coordinates, origin bottom-left.
    Vec3 At(int x, int yUp) const {
        const unsigned char* p = &px[(static_cast<std::size_t>(h - 1 - yUp) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
        return Vec3(p[0], p[1], p[2]);
    }
    // Pixels of a screen rectangle [x0, x1) × [y0, y1) that pass `test`.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Vec3)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(At(x, y)) ? 1 : 0;
        return n;
    }
};

bool White(Vec3 c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool Dark(Vec3 c) { return c.r < 80 && c.g < 80 && c.b < 80; }

class UiPanelGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterUiComponents();
        RenderSettings s;
        s.headless = false;
        s.window.width = 400;
        s.window.height = 300;
        s.window.vsync = false;
        s.window.resizable = false;
        s.window.highDpi = false;
        s.window.allowOffscreen = true;
        render = &world.AddSystem<RenderSystem>(s);
        ui = &world.AddSystem<UiSystem>(world);
        std::string error;
        if (!render->Init(world, &error)) GTEST_SKIP() << "no OpenGL ES 3 window can be made here: " << error;
        ASSERT_TRUE(UiOverlay::Install(*render, *ui));
        world.scene().CreateObject("Camera")->AddComponent<Camera>();
        canvas = world.scene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    // An element with its lower-left corner at `pos` in its parent (canvas units = pixels here).
    GameObject* Element(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size) {
        GameObject* go = world.scene().CreateObject(name, &parent.transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return go;
    }
    GameObject* Stretched(GameObject& parent, const std::string& name, Vec2 inset) {
        GameObject* go = world.scene().CreateObject(name, &parent.transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta(-2.0f * inset);
        return go;
    }
    Image* Fill(GameObject* go, Vec4 color) {
        auto* img = go->AddComponent<Image>();
        img->color = color;
        return img;
    }
    Text* Label(GameObject* go, const std::string& text, int size, Vec4 color, TextAnchor align) {
        auto* t = go->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->color = color;
        t->alignment = align;
        return t;
    }
    Shot Capture() {
        world.RunFrames(2, 1.0f / 60.0f);
        const std::string path =
            (std::filesystem::temp_directory_path() / ("rubble-ui-panel-" + std::to_string(::getpid()) + ".png")).string();
        Shot s;
        EXPECT_TRUE(render->SaveScreenshot(path));
        int n = 0;
        unsigned char* px = stbi_load(path.c_str(), &s.w, &s.h, &n, 4);
        if (px) s.px.assign(px, px + static_cast<std::size_t>(s.w) * s.h * 4);
        stbi_image_free(px);
        std::filesystem::remove(path);
        return s;
    }

    World world;
    RenderSystem* render = nullptr;
    UiSystem* ui = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(UiPanelGlTest, PanelShowsItsTextsAndControlsWhereTheLayoutPutsThem) {
    const Vec4 white(1, 1, 1, 1);
    // The panel covers screen (20, 20) .. (380, 280); element positions below are inside it.
    GameObject* panel = Element(*canvas, "Panel", {20, 20}, {360, 260});
    Fill(panel, {0.15f, 0.15f, 0.2f, 1})->cornerRadius = 12;
    Text* title = Label(Element(*panel, "Title", {20, 200}, {320, 40}), "Settings", 28, white, TextAnchor::MiddleLeft);
    title->fontStyle = FontStyle::Bold;
    // Japanese: "save the settings".
    Label(Element(*panel, "Save", {20, 150}, {150, 36}), "\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x82\x92\xE4\xBF\x9D\xE5\xAD\x98", 24, white,
          TextAnchor::MiddleLeft);

    GameObject* button = Element(*panel, "Apply", {200, 150}, {140, 40});
    Fill(button, {0.2f, 0.4f, 0.9f, 1});
    button->AddComponent<Button>();
    Label(Stretched(*button, "Label", {0, 0}), "Apply", 20, white, TextAnchor::MiddleCenter);

    GameObject* toggleGo = Element(*panel, "Smoke", {20, 90}, {40, 40});
    Fill(toggleGo, {0.9f, 0.9f, 0.9f, 1});
    auto* toggle = toggleGo->AddComponent<Toggle>();
    Image* check = Fill(Stretched(*toggleGo, "Check", {6, 6}), {0, 0.8f, 0, 1});
    toggle->graphic = check;

    GameObject* sliderGo = Element(*panel, "Speed", {80, 100}, {260, 20});
    Fill(sliderGo, {0.4f, 0.4f, 0.4f, 1});
    auto* slider = sliderGo->AddComponent<Slider>();
    GameObject* fill = Stretched(*Stretched(*sliderGo, "Fill Area", {10, 0}), "Fill", {0, 0});
    Fill(fill, {1, 0.5f, 0, 1});
    GameObject* handle = Stretched(*Stretched(*sliderGo, "Handle Area", {10, 0}), "Handle", {0, 0});
    handle->GetComponent<RectTransform>()->SetSizeDelta({12, 0});
    Fill(handle, white);
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = handle->GetComponent<RectTransform>();
    slider->SetValue(0.25f);  // the slide area spans screen x 110 .. 350: the value sits at x 170

    GameObject* fieldGo = Element(*panel, "Power", {20, 30}, {320, 40});
    Fill(fieldGo, white);
    auto* field = fieldGo->AddComponent<InputField>();
    field->textComponent = Label(Stretched(*fieldGo, "Text", {10, 0}), "", 20, {0, 0, 0, 1}, TextAnchor::MiddleLeft);
    field->SetText("42");

    const Shot s = Capture();
    ASSERT_EQ(s.w, 400);
    ASSERT_EQ(s.h, 300);

    // Panel background where no control is; the 3D view (sky) outside the panel.
    const Vec3 bg = s.At(90, 160);
    EXPECT_NEAR(bg.r, 38, 8);
    EXPECT_NEAR(bg.b, 51, 8);
    EXPECT_GT(s.At(10, 290).b, 80.0f) << "sky outside the panel";
    EXPECT_FALSE(Dark(s.At(21, 21))) << "rounded corner: the panel's corner pixel shows the sky";

    // Title: white ink in its rectangle, left-aligned (nothing in the rectangle's right third).
    EXPECT_GT(s.Count(40, 220, 360, 260, White), 150);
    EXPECT_EQ(s.Count(300, 220, 360, 260, White), 0);
    // The Japanese label has ink too.
    EXPECT_GT(s.Count(40, 170, 190, 206, White), 150);

    // Button: its colour in a corner, its centred label's ink in the middle and not at the sides.
    const Vec3 blue = s.At(224, 174);
    EXPECT_GT(blue.b, 180.0f);
    EXPECT_LT(blue.r, 80.0f);
    EXPECT_GT(s.Count(250, 175, 310, 205, White), 40);
    EXPECT_EQ(s.Count(221, 171, 235, 209, White), 0);

    // Toggle on: the check's green in its middle.
    const Vec3 on = s.At(60, 130);
    EXPECT_GT(on.g, 150.0f);
    EXPECT_LT(on.r, 60.0f);

    // Slider: fill left of the value, handle at it, track right of it.
    const Vec3 fillPx = s.At(140, 130), handlePx = s.At(170, 130), track = s.At(250, 130);
    EXPECT_GT(fillPx.r, 200.0f);
    EXPECT_NEAR(fillPx.g, 128.0f, 20.0f);
    EXPECT_TRUE(White(handlePx));
    EXPECT_NEAR(track.r, 102.0f, 10.0f);
    EXPECT_NEAR(track.g, 102.0f, 10.0f);

    // Input field: white box with dark "42" at its left.
    EXPECT_TRUE(White(s.At(300, 70)));
    EXPECT_GT(s.Count(50, 55, 90, 85, Dark), 20);
    EXPECT_EQ(s.Count(150, 55, 340, 85, Dark), 0);

    // Switched off from code, the check disappears in the next frame; the slider's value moves it.
    toggle->SetIsOn(false);
    slider->SetValue(0.75f);  // x 290
    const Shot t = Capture();
    const Vec3 off = t.At(60, 130);
    EXPECT_GT(off.r, 200.0f);
    EXPECT_GT(off.g, 200.0f);
    EXPECT_GT(t.At(250, 130).r, 200.0f) << "fill now reaches past x 250";
    EXPECT_TRUE(White(t.At(290, 130)));
}

}  // namespace
