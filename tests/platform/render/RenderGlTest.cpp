// Renders real frames through a window and an OpenGL ES 3 context (under Xvfb or SDL's offscreen
// driver) and checks the pixels of the written PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcess.h"
#include "platform/render/RenderSystem.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Each test fills a fresh world with a camera, lights, meshes and effects, runs a fixed number of
// frames, then judges the result by renderer statistics, by pixels read back from disk, or both.
// The fixture owns the world and a temporary folder, and borrows the renderer that lives in that
// world. Pixel tests go through one path: a world point is projected to screen coordinates, the
// frame is saved and reloaded, and the colour there is compared with another sample or a loose
// bound. A setting changed in mid-test needs another frame before the statistics or the picture
// can show it.
constexpr int kW = 640, kH = 360;

// Makes a new object on each call, so two calls with equal arguments give two distinct materials.
// Pass one returned pointer to several boxes when they must share a material.
MaterialPtr MakeMaterial(const std::string& name, Vec4 color, TexturePattern pattern = TexturePattern::None,
                         bool transparent = false) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = color;
    m->pattern = pattern;
    m->transparent = transparent;
    return m;
}

// Holds four bytes per pixel with the top row first, as the image loader delivers them. An empty
// px marks a file that could not be read, so check it before sampling.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // Pixel at screen coordinates with the origin bottom-left (the engine's screen frame).
    Vec3 At(Vec2 screen) const {
        // Clamping makes a point outside the picture read the nearest edge pixel instead of
        // indexing past the buffer.
        const int x = std::clamp(static_cast<int>(screen.x), 0, w - 1);
        // Flips from a bottom-left origin to the top-first rows: with h 360, screen y 357 becomes
        // row 2 and screen y 3 becomes row 356.
        const int y = std::clamp(h - 1 - static_cast<int>(screen.y), 0, h - 1);
        // The casts come before the multiplications so the offset is worked out in size_t. In a
        // 640 wide image, x 320 in row 2 starts at byte (2 * 640 + 320) * 4 = 6400.
        const unsigned char* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
        return Vec3(p[0], p[1], p[2]);
    }
};

// Returns an image with an empty px when the file can't be opened or decoded; the caller decides
// whether that is fatal.
Image Load(const std::string& path) {
    Image img;
    int n = 0;
    // The final 4 asks for RGBA whatever the file holds, which is what lets At step by four bytes.
    // n receives the file's own channel count and isn't used.
    unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
    if (data) {
        // The pixels are copied into the vector because the loader's buffer has to be given back
        // through stbi_image_free.
        img.px.assign(data, data + static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h) * 4);
        stbi_image_free(data);
    }
    return img;
}

// Formats a colour for failure messages; channels run from 0 to 255 and any fraction is cut off.
std::string Rgb(Vec3 c) {
    return "(" + std::to_string(int(c.r)) + ", " + std::to_string(int(c.g)) + ", " + std::to_string(int(c.b)) + ")";
}

// GoogleTest builds a new fixture object for each test, so no scene object, quality level or
// renderer switch carries over to the next one.
class RenderGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderSettings s;
        s.headless = false;
        // Some sample points, such as the strips of sky and ground, are computed from kW and kH,
        // so they rely on the frame having this size.
        s.window.width = kW;
        s.window.height = kH;
        s.window.vsync = false;
        s.window.resizable = false;
        s.window.highDpi = false;
        s.window.allowOffscreen = true;
        s.window.title = "rubble render test";
        world = std::make_unique<World>();
        render = &world->AddSystem<RenderSystem>(s);
        std::string error;
        // A skip here keeps the test body from running, yet TearDown is still called. At that
        // point dir has not been assigned, which is why TearDown tests it for being empty.
        if (!render->Init(*world, &error)) GTEST_SKIP() << "no OpenGL ES 3 window can be made here: " << error;
        // The process id keeps test processes that run side by side from writing into, or
        // deleting, each other's pictures.
        dir = fs::temp_directory_path() / ("rubble-render-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The world goes first; from here on render points to a destroyed system and must not be
        // used.
        world.reset();
        std::error_code ec;
        // Setting the variable to any value, even an empty one, keeps the pictures for inspection.
        // The error_code overload reports a failed removal through ec instead of throwing.
        if (!dir.empty() && !std::getenv("RUBBLE_KEEP_SCREENSHOTS")) fs::remove_all(dir, ec);
    }

    // Angles are in degrees, and a camera with zero angles looks along +z, so the tests place it
    // at negative z. The tag makes it the preferred choice of Camera::main.
    GameObject* AddCamera(Vec3 position, Vec3 euler, float fov = 60.0f) {
        GameObject* go = world->scene().CreateObject("Main Camera");
        go->SetTag("MainCamera");
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        go->AddComponent<Camera>()->fieldOfView = fov;
        return go;
    }
    // The position is left alone because a directional light is defined by its rotation.
    GameObject* AddSun(Vec3 euler) {
        GameObject* go = world->scene().CreateObject("Sun");
        go->transform().SetEulerAngles(euler);
        auto* l = go->AddComponent<Light>();
        l->type = LightType::Directional;
        l->intensity = 1.6f;
        l->color = {1.0f, 0.95f, 0.88f};
        return go;
    }
    // The built-in box reaches 0.5 from its centre on each axis, so a scale of 2 at z 0 puts the
    // front face at z -1. The sample points in the tests depend on this.
    GameObject* AddBox(const std::string& name, Vec3 position, Vec3 scale, MaterialPtr m, MeshShape shape = MeshShape::Box) {
        GameObject* go = world->scene().CreateObject(name);
        go->transform().SetPosition(position);
        go->transform().SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->shape = shape;
        go->AddComponent<MeshRenderer>()->sharedMaterial = std::move(m);
        return go;
    }
    // Uses EXPECT because GoogleTest's ASSERT macros can't be used in a function that returns a
    // value. After a failure the caller may therefore get an empty image.
    Image Shoot(const std::string& name) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(render->SaveScreenshot(path));
        Image img = Load(path);
        EXPECT_EQ(img.w, render->width());
        EXPECT_EQ(img.h, render->height());
        return img;
    }
    // Gives the pixel position that Image::At expects, using the renderer's current size. The
    // depth is dropped, so a point behind the camera is not reported. The parameter hides the
    // member called world.
    Vec2 ScreenOf(const GameObject* cam, Vec3 world) const {
        const Vec3 s = cam->GetComponent<Camera>()->WorldToScreenPoint(world, Vec2(render->width(), render->height()));
        return Vec2(s);
    }

    std::unique_ptr<World> world;
    // Borrowed from world, which owns the system; valid until TearDown resets world.
    RenderSystem* render = nullptr;
    fs::path dir;
};

}  // namespace

TEST_F(RenderGlTest, SceneShowsSkyGroundRedBoxAndBackgroundThroughGlass) {
    GameObject* cam = AddCamera({0, 2.5f, -9}, {8, 0, 0});
    AddSun({50, -30, 0});
    AddBox("Ground", {0, 0, 0}, {10, 1, 10}, MakeMaterial("Grass", {0.22f, 0.42f, 0.12f, 1}, TexturePattern::Grass),
           MeshShape::Plane);
    AddBox("Red", {-1.8f, 1, 0}, {2, 2, 2}, MakeMaterial("Red", {0.8f, 0.04f, 0.03f, 1}));
    AddBox("Glass", {1.8f, 1, 0}, {2, 2, 2}, MakeMaterial("Glass", {0.7f, 0.85f, 0.95f, 0.2f}, TexturePattern::None, true));
    // A yellow board behind the glass: what the glass must let through.
    AddBox("Board", {1.8f, 1.2f, 3}, {3, 3, 0.2f}, MakeMaterial("Yellow", {0.85f, 0.75f, 0.05f, 1}));
    world->scene().CreateObject("Post")->AddComponent<PostProcess>();
    world->RunFrames(3, 1.0f / 60.0f);
    EXPECT_GE(render->stats().batches, 2);

    const Image img = Shoot("scene.png");
    ASSERT_FALSE(img.px.empty());
    // Three pixels below the top edge, at the middle column.
    const Vec3 sky = img.At({kW / 2.0f, kH - 3.0f});
    EXPECT_GT(sky.b, sky.r) << "sky at the top should be blue, got " << Rgb(sky);
    EXPECT_GT(sky.b, 120.0f) << Rgb(sky);
    const Vec3 ground = img.At({kW / 2.0f, 3.0f});
    EXPECT_GT(ground.g, ground.r) << "ground at the bottom should be green, got " << Rgb(ground);
    EXPECT_GT(ground.g, ground.b) << Rgb(ground);
    const Vec3 red = img.At(ScreenOf(cam, {-1.8f, 1, -1.0f}));  // centre of the front face
    // Ratios between channels are compared because lighting and post-processing shift the absolute
    // values; the material's own red is 20 times its green.
    EXPECT_GT(red.r, 2.5f * red.g) << "red box centre " << Rgb(red);
    EXPECT_GT(red.r, 2.5f * red.b) << Rgb(red);
    EXPECT_GT(red.r, 60.0f) << Rgb(red);
    // The line from the eye at (0, 2.5, -9) through this point meets the board's front at z 2.9 at
    // about (2.68, 0.57). That is inside the board and above the ground, so the sample looks
    // through the glass at yellow.
    const Vec3 glass = img.At(ScreenOf(cam, {1.8f, 1.2f, -1.0f}));
    // The glass itself has more blue than red, 0.95 against 0.7, so a clear surplus of red has to
    // come from the board.
    EXPECT_GT(glass.r, 1.4f * glass.b) << "the yellow board should show through the glass, got " << Rgb(glass);
    EXPECT_GT(glass.g, 1.4f * glass.b) << Rgb(glass);
}

TEST_F(RenderGlTest, FiveThousandBoxesOfOneMaterialTakeAsManyDrawCallsAsFifty) {
    AddCamera({0, 30, -40}, {40, 0, 0});
    AddSun({50, -30, 0});
    auto stone = MakeMaterial("Stone", {0.5f, 0.5f, 0.5f, 1}, TexturePattern::Concrete);
    // Lays out 100 boxes per row at 0.5 spacing, 25 rows per layer, then starts a layer one unit
    // higher. Box 2500 is the first of the second layer, at y 1.5. Counting starts at zero on each
    // call, so the second call puts its first 50 boxes over the earlier ones; they still count as
    // separate objects.
    auto placeBoxes = [&](int count) {
        for (int i = 0; i < count; ++i)
            AddBox("Block", {static_cast<float>(i % 100) * 0.5f - 25.0f, 0.5f + static_cast<float>(i / 2500), static_cast<float>((i / 100) % 25) * 0.6f},
                   Vec3(0.4f), stone);
    };
    placeBoxes(50);
    world->RunFrames(2, 1.0f / 60.0f);
    // Taken as a copy, so the figures survive the later frames they are compared with.
    const RenderStats few = render->stats();
    EXPECT_EQ(few.objectsDrawn, 50);

    placeBoxes(4950);
    world->RunFrames(2, 1.0f / 60.0f);
    const RenderStats many = render->stats();
    // Leaves room for boxes culled outside the view, so the exact number depends on neither the
    // camera nor the frustum test.
    EXPECT_GE(many.objectsDrawn, 4500);
    EXPECT_EQ(many.batches, 1);
    EXPECT_EQ(many.drawCalls, few.drawCalls);
    EXPECT_LE(many.drawCalls, 6) << "shadow pass, scene, sky: a handful, not one per box";
    // A box has 12 triangles. This is a lower bound because other passes may add their own; the LL
    // suffix does the product in 64 bits.
    EXPECT_GE(many.triangles, 12LL * many.objectsDrawn);

    // Reading each block's own material (to test its name) keeps them all in the one batch.
    int named = 0;
    // Reading material() gives each renderer its own copy, so there are now 5000 distinct material
    // objects that look alike. Batching has to go by look and not by pointer for the next frame to
    // stay at one batch.
    for (MeshRenderer* r : world->scene().FindObjectsOfType<MeshRenderer>())
        if (r->material()->name == "Stone (Instance)") ++named;
    EXPECT_EQ(named, 5000);
    world->RunFrames(1, 1.0f / 60.0f);
    EXPECT_EQ(render->stats().batches, 1);
    EXPECT_EQ(render->stats().drawCalls, many.drawCalls);
}

TEST_F(RenderGlTest, ChangingAnObjectsOwnMaterialRecoloursOnlyThatObject) {
    GameObject* cam = AddCamera({0, 1, -6}, {0, 0, 0});
    AddSun({40, 20, 0});
    auto grey = MakeMaterial("Grey", {0.6f, 0.6f, 0.6f, 1});
    GameObject* left = AddBox("Left", {-1.2f, 1, 0}, Vec3(1.5f), grey);
    GameObject* right = AddBox("Right", {1.2f, 1, 0}, Vec3(1.5f), grey);
    world->RunFrames(1, 1.0f / 60.0f);

    // The first call to material() swaps in a private copy for the right box, and only that copy
    // is recoloured. Writing through sharedMaterial here would have changed both boxes.
    right->GetComponent<MeshRenderer>()->material()->color = {0.05f, 0.1f, 0.9f, 1};
    world->RunFrames(1, 1.0f / 60.0f);
    const Image img = Shoot("recolour.png");
    // Both boxes are 1.5 wide, so 0.75 towards the camera lands on the centre of the front face.
    const Vec3 l = img.At(ScreenOf(cam, left->transform().position() - Vec3(0, 0, 0.75f)));
    const Vec3 r = img.At(ScreenOf(cam, right->transform().position() - Vec3(0, 0, 0.75f)));
    EXPECT_GT(r.b, 2.0f * r.r) << "changed copy should be blue, got " << Rgb(r);
    // The tolerance of 20 covers the warm tint of the sun, whose blue is 0.88 of its red.
    EXPECT_LT(std::abs(l.r - l.b), 20.0f) << "the other object keeps the grey source, got " << Rgb(l);
    EXPECT_EQ(grey->color, Vec4(0.6f, 0.6f, 0.6f, 1)) << "the shared source is untouched";
}

TEST_F(RenderGlTest, QualityLevelsChangeShadowAndPostPasses) {
    AddCamera({0, 3, -8}, {15, 0, 0});
    AddSun({50, -30, 0});
    AddBox("Ground", {0, 0, 0}, {4, 1, 4}, MakeMaterial("Sand", {0.8f, 0.7f, 0.5f, 1}, TexturePattern::Sand), MeshShape::Plane);
    AddBox("Box", {0, 1, 0}, Vec3(1), MakeMaterial("Wood", {0.6f, 0.4f, 0.2f, 1}, TexturePattern::Wood));
    GameObject* post = world->scene().CreateObject("Post");
    post->AddComponent<PostProcess>();

    render->SetQualityLevel(2);
    world->RunFrames(1, 1.0f / 60.0f);
    // Kept as a copy to compare with the low level's draw calls further down.
    const RenderStats high = render->stats();
    EXPECT_GT(high.shadowDrawCalls, 0);
    EXPECT_TRUE(render->lastFrame().postProcess);

    // At the lowest level both the shadow pass and the post pass disappear, although the sun and
    // the post object are still in the scene.
    render->SetQualityLevel(0);
    world->RunFrames(1, 1.0f / 60.0f);
    EXPECT_EQ(render->stats().shadowDrawCalls, 0);
    EXPECT_FALSE(render->lastFrame().postProcess);
    EXPECT_LT(render->stats().drawCalls, high.drawCalls);

    // The post-processing object's active flag switches the effect.
    render->SetQualityLevel(2);
    post->SetActive(false);
    world->RunFrames(1, 1.0f / 60.0f);
    EXPECT_FALSE(render->lastFrame().postProcess);
    post->SetActive(true);
    world->RunFrames(1, 1.0f / 60.0f);
    EXPECT_TRUE(render->lastFrame().postProcess);
}

TEST_F(RenderGlTest, TouchingBlocksShowTheirSeamAndTheirContactWithTheGroundIsShaded) {
    // Two plain blocks side by side, face on: without edge shading their fronts merge into one slab.
    GameObject* cam = AddCamera({0, 1.0f, -3.2f}, {0, 0, 0});
    AddSun({40, 20, 0});
    AddBox("Ground", {0, 0, 0}, {2, 1, 2}, MakeMaterial("Floor", {0.5f, 0.5f, 0.5f, 1}), MeshShape::Plane);
    // The blocks span x -1 to 0 and 0 to 1, so their fronts lie in one plane and meet at x 0.
    // Equal colours leave edge shading as the one thing that can tell them apart.
    AddBox("Left", {-0.5f, 0.5f, 0}, Vec3(1), MakeMaterial("Block", {0.55f, 0.55f, 0.55f, 1}));
    AddBox("Right", {0.5f, 0.5f, 0}, Vec3(1), MakeMaterial("Block", {0.55f, 0.55f, 0.55f, 1}));
    GameObject* post = world->scene().CreateObject("Post");
    auto* pp = post->AddComponent<PostProcess>();
    world->RunFrames(3, 1.0f / 60.0f);
    // Weights the channels by the Rec. 709 luma factors, which add up to 1, so the result stays on
    // the 0 to 255 scale.
    auto lum = [](Vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    // Both points lie at the same height on the front plane, one on the joint and one at the
    // middle of the left block.
    const Vec3 seamAt(0.0f, 0.6f, -0.5f), faceAt(-0.5f, 0.6f, -0.5f);
    // The ground a hand's width in front of the blocks' foot, and ground far from anything.
    const Vec3 footAt(0.25f, 0.0f, -0.56f), openAt(-1.6f, 0.0f, -1.6f);

    const Image shown = Shoot("edges.png");
    ASSERT_FALSE(shown.px.empty());
    const float seam = lum(shown.At(ScreenOf(cam, seamAt))), face = lum(shown.At(ScreenOf(cam, faceAt)));
    // With a face at 100 the seam must come out below 85.
    EXPECT_LT(seam, face * 0.85f) << "the seam between the blocks is darker than their faces: seam " << seam << ", face " << face;

    render->surfaceDetail = false;
    world->RunFrames(1, 1.0f / 60.0f);
    const Image plain = Shoot("plain.png");
    const float plainSeam = lum(plain.At(ScreenOf(cam, seamAt))), plainFace = lum(plain.At(ScreenOf(cam, faceAt)));
    EXPECT_NEAR(plainSeam, plainFace, plainFace * 0.08f) << "without edge shading the seam does not show";

    // Contact shading: the ground at the blocks' foot darkens, open ground does not.
    render->surfaceDetail = true;
    // Edge shading stays on for both shots, so a difference between them comes from the ambient
    // occlusion strength alone.
    pp->ambientOcclusion = 0.0f;
    world->RunFrames(1, 1.0f / 60.0f);
    const Image flat = Shoot("no-ao.png");
    pp->ambientOcclusion = 1.0f;
    world->RunFrames(1, 1.0f / 60.0f);
    const Image shaded = Shoot("ao.png");
    const float footFlat = lum(flat.At(ScreenOf(cam, footAt))), footShaded = lum(shaded.At(ScreenOf(cam, footAt)));
    EXPECT_LT(footShaded, footFlat * 0.95f) << "contact shading at the foot: " << footShaded << " against " << footFlat;
    const float openFlat = lum(flat.At(ScreenOf(cam, openAt))), openShaded = lum(shaded.At(ScreenOf(cam, openAt)));
    EXPECT_NEAR(openShaded, openFlat, 2.0f) << "flat open ground stays as it was";
    const float faceFlat = lum(flat.At(ScreenOf(cam, faceAt))), faceShaded = lum(shaded.At(ScreenOf(cam, faceAt)));
    EXPECT_NEAR(faceShaded, faceFlat, 2.0f) << "a flat face stays as it was";
}

TEST_F(RenderGlTest, APuffAtTheEyeDoesNotCoverTheScreen) {
    // Smoke born at the camera (a shot's trail in its first frames) fades instead of filling the view.
    GameObject* cam = AddCamera({0, 1, -4}, {0, 0, 0});
    AddSun({50, -30, 0});
    AddBox("Ground", {0, 0, 0}, {4, 1, 4}, MakeMaterial("Floor", {0.2f, 0.4f, 0.15f, 1}), MeshShape::Plane);
    world->RunFrames(2, 1.0f / 60.0f);
    // The reference picture is taken before the puff exists; both later shots are measured against
    // it.
    const Image clear = Shoot("clear.png");
    GameObject* fx = world->scene().CreateObject("Puff");
    // This is 0.15 in front of the eye and on the view axis, so the puff sits at the centre of the
    // picture.
    fx->transform().SetPosition({0, 1, -3.85f});
    auto* ps = fx->AddComponent<ParticleSystem>();
    // The preset goes first so that the values assigned below are the ones in force.
    ps->ApplyPreset(ParticlePreset::Smoke);
    ps->startColor = {0.02f, 0.02f, 0.02f, 1};  // black soot, plain against the sky
    ps->endColor = {0.02f, 0.02f, 0.02f, 1};
    // No radius, speed or gravity keeps the particles at the emitter, and with no emission rate
    // the burst of six is all there is.
    ps->shapeRadius = 0.0f;
    ps->startSpeed = 0.0f;
    ps->gravity = 0.0f;
    ps->emissionRate = 0.0f;
    ps->burstCount = 6;
    ps->Play();
    world->RunFrames(20, 1.0f / 60.0f);  // past the fade-in of a new puff
    // Without living particles the comparison below would pass while proving nothing.
    ASSERT_GT(render->stats().particles, 0);
    const Image near = Shoot("near-puff.png");
    const Vec2 centre(kW / 2.0f, kH / 2.0f);
    const Vec3 a = clear.At(centre), b = near.At(centre);
    // The distance is taken over the three channels together, where black to white is about 442.
    EXPECT_LT(glm::length(b - a), 40.0f) << "the view through a puff at the eye: " << Rgb(b) << " against " << Rgb(a);
    // The same puff a few metres out is drawn.
    fx->transform().SetPosition({0, 1, -1});
    // Clear removes the particles left at the old place; Play then emits a new burst at the moved
    // emitter.
    ps->Clear();
    ps->Play();
    world->RunFrames(20, 1.0f / 60.0f);
    const Image far = Shoot("far-puff.png");
    EXPECT_GT(glm::length(far.At(ScreenOf(cam, {0, 1, -1})) - clear.At(ScreenOf(cam, {0, 1, -1}))), 40.0f) << "a puff ahead shows";
}

TEST_F(RenderGlTest, ParticlesAndPointLightsAreDrawn) {
    GameObject* cam = AddCamera({0, 2, -6}, {5, 0, 0});
    AddSun({50, -30, 0});
    AddBox("Ground", {0, 0, 0}, {4, 1, 4}, MakeMaterial("Concrete", {0.5f, 0.5f, 0.5f, 1}, TexturePattern::Concrete),
           MeshShape::Plane);
    GameObject* fx = world->scene().CreateObject("Fire");
    fx->transform().SetPosition({0, 0.5f, 0});
    fx->AddComponent<ParticleSystem>()->ApplyPreset(ParticlePreset::Fire);
    fx->GetComponent<ParticleSystem>()->Play();
    auto* flash = fx->AddComponent<Light>();
    flash->type = LightType::Point;
    flash->color = {1.0f, 0.6f, 0.2f};
    flash->intensity = 1.5f;
    flash->range = 6.0f;
    // Half a second of simulation, enough for the fire to build up from its emitter.
    world->RunFrames(30, 1.0f / 60.0f);
    EXPECT_GT(render->stats().particles, 0);
    // The directional sun is not included in this count.
    EXPECT_EQ(render->stats().pointLights, 1);
    const Image img = Shoot("fire.png");
    const Vec3 c = img.At(ScreenOf(cam, {0, 0.9f, 0}));
    EXPECT_GT(c.r, c.b + 40.0f) << "fire should glow orange, got " << Rgb(c);
}

TEST_F(RenderGlTest, F12WritesAScreenshotIntoThePicturesFolder) {
    auto& input = world->AddSystem<InputSystem>(false);
    AddCamera({0, 2, -6}, {10, 0, 0});
    AddBox("Box", {0, 1, 0}, Vec3(1), MakeMaterial("Brick", {0.6f, 0.25f, 0.15f, 1}, TexturePattern::Brick));
    // Nothing in the test creates this folder, so it has to appear along with the screenshot;
    // directory_iterator throws if it is missing.
    const fs::path pictures = dir / "Pictures";
    const char* old = std::getenv("XDG_PICTURES_DIR");
    // The text is copied because setenv may invalidate the pointer getenv returned. Afterwards old
    // serves just to tell unset from set.
    const std::string keep = old ? old : "";
    ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    world->Frame(1.0f / 60.0f);
    EXPECT_EQ(input.screenWidth(), render->width()) << "the renderer keeps the input's screen size";
    input.InjectKey(Key::F12, true);
    world->Frame(1.0f / 60.0f);
    // A frame with the key down is followed by one with it released, so a screenshot on release
    // would show up as a second file.
    input.InjectKey(Key::F12, false);
    world->Frame(1.0f / 60.0f);
    // The environment is put back before the assertions, since a failing ASSERT leaves the
    // function at once.
    if (old)
        ::setenv("XDG_PICTURES_DIR", keep.c_str(), 1);
    else
        ::unsetenv("XDG_PICTURES_DIR");
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(pictures)) shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u) << "one key press, one screenshot";
    EXPECT_EQ(shots[0].extension(), ".png");
    const Image img = Load(shots[0].string());
    EXPECT_EQ(img.w, render->width());
}
