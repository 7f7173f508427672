// Renderer behaviour that needs no GL context: geometry, material copies, batching, particles,
// cameras, registration and screenshot folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PatternTexture.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"

using namespace eng;

namespace {

// Checks the renderer through its data: mesh triangles, gathered batch counts, projected points,
// particle counts and registered fields. Scene tests share a fixture whose world holds a headless
// render system, and they call GatherOnly to learn what would be drawn, culled and batched.
// Simulation is advanced with fixed time steps so that emission, lifetime and fading can be worked
// out by hand. Mesh, pattern, registration and screenshot tests use the static functions directly.
MaterialPtr MakeMaterial(const std::string& name, bool transparent = false) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->transparent = transparent;
    return m;
}

// Every triangle faces away from the mesh's centre (the renderer culls by this winding).
void ExpectOutward(const Mesh& m) {
    // The bounds centre serves as the inside point, which suits boxes, spheres, cylinders and cube
    // hulls. It has to lie within the shape for the test below to mean anything.
    const Vec3 c = m.boundsCenter();
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                   d = m.vertices[m.indices[i + 2]].position;
        // The cross product gives the normal implied by the winding; a positive dot with the line
        // from centre to triangle means outwards. For (1,0,0), (0,1,0), (0,0,1) around the origin
        // the normal is (1,1,1) and the dot is 1. A triangle with no area gives 0 and fails.
        EXPECT_GT(glm::dot(glm::cross(b - a, d - a), (a + b + d) / 3.0f - c), 0.0f) << "triangle " << i / 3;
    }
}

class RenderLogicTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the component types are registered after the
    // system is attached but before a test adds its first component.
    RenderLogicTest() { RegisterRenderComponents(); }
    World world;
    // The initialiser uses world, so world must stay declared above it.
    RenderSystem& render = world.AddSystem<RenderSystem>();  // headless

    // Adds no scale, so the default box stays one unit wide around pos.
    GameObject* AddBox(Vec3 pos, MaterialPtr m, MeshShape shape = MeshShape::Box) {
        GameObject* go = world.scene().CreateObject("Box");
        go->transform().SetPosition(pos);
        go->AddComponent<MeshFilter>()->shape = shape;
        go->AddComponent<MeshRenderer>()->sharedMaterial = std::move(m);
        return go;
    }
    // Looks along +z from z -20, so objects near the origin are in view. It carries no tag, which
    // lets the main camera test choose which one to tag.
    GameObject* AddCamera() {
        GameObject* go = world.scene().CreateObject("Camera");
        go->transform().SetPosition({0, 0, -20});
        go->AddComponent<Camera>();
        return go;
    }
};

}  // namespace

TEST(MeshTest, BuiltInShapesAreClosedAndFaceOutwards) {
    // The plane is left out because its triangles lie level with its own centre, which would make
    // the dot product 0.
    for (const MeshPtr& m : {Mesh::Box(), Mesh::Sphere(), Mesh::Cylinder()}) {
        // An empty mesh would pass ExpectOutward without a single check.
        ASSERT_GT(m->triangleCount(), 0);
        ExpectOutward(*m);
    }
    EXPECT_EQ(Mesh::Box()->triangleCount(), 12);
    EXPECT_EQ(Mesh::Box()->boundsMax, Vec3(0.5f));
    // Compares pointers: two calls must return the very same mesh.
    EXPECT_EQ(Mesh::Box(), Mesh::Box()) << "built-in meshes are shared, so objects batch";
    // The plane faces up.
    for (const MeshVertex& v : Mesh::Plane()->vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
    const auto& p = *Mesh::Plane();
    const Vec3 a = p.vertices[p.indices[0]].position, b = p.vertices[p.indices[1]].position, c = p.vertices[p.indices[2]].position;
    // The stored normals were checked above; this checks that the winding agrees with them.
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
}

TEST(MeshTest, ConvexHullKeepsOnlyTheOuterPoints) {
    std::vector<Vec3> pts;
    // The three low bits of i choose the sign on x, y and z, which gives the eight cube corners.
    // For example, i 5 is binary 101 and gives (1, -1, 1).
    for (int i = 0; i < 8; ++i) pts.push_back(Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    pts.push_back({0, 0, 0});  // inside
    pts.push_back({0.2f, -0.3f, 0.5f});
    pts.push_back({1, 1, 1});  // duplicate
    std::string error;
    MeshPtr hull = Mesh::ConvexHull(pts, error);
    ASSERT_TRUE(hull) << error;
    // A leftover inner point or a duplicated corner would change this count.
    EXPECT_EQ(hull->triangleCount(), 12);  // a cube: two triangles per face
    ExpectOutward(*hull);
    EXPECT_EQ(hull->boundsMin, Vec3(-1));

    // Four points in one plane enclose no volume, so there is no hull to build.
    EXPECT_FALSE(Mesh::ConvexHull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, error)) << "flat";
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Mesh::ConvexHull({{0, 0, 0}, {1, 0, 0}}, error));
}

TEST(MeshTest, PieceTrianglesAreTurnedOutwardsAndBadIndicesRefused) {
    // A tetrahedron with deliberately mixed winding.
    const std::vector<Vec3> pts{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::string error;
    // As listed, the triangles wind inwards. For 0, 1, 2 the normal is (0, 0, 1) while the
    // triangle lies 0.25 below the centre in z, so the dot is -0.25. The builder has to turn them
    // around for the checks below to hold.
    MeshPtr m = Mesh::FromTriangles(pts, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2}, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->triangleCount(), 4);
    // The average of the four corners, which is inside the solid. ExpectOutward won't do here: the
    // bounds centre (0.5, 0.5, 0.5) lies beyond the slanted face and would make a correct triangle
    // look reversed.
    const Vec3 centre(0.25f);
    for (std::size_t i = 0; i < m->indices.size(); i += 3) {
        const Vec3 a = m->vertices[m->indices[i]].position, b = m->vertices[m->indices[i + 1]].position,
                   c = m->vertices[m->indices[i + 2]].position;
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre), 0.0f);
        // Equal normals at a triangle's corners mean the corners are not smoothed with
        // neighbouring faces.
        EXPECT_EQ(m->vertices[m->indices[i]].normal, m->vertices[m->indices[i + 1]].normal) << "flat shaded";
    }
    // Four points allow indices 0 to 3; the message must name the offending one.
    EXPECT_FALSE(Mesh::FromTriangles(pts, {0, 1, 9}, error));
    EXPECT_NE(error.find("point 9"), std::string::npos) << error;
    // Two indices don't make up a whole triangle.
    EXPECT_FALSE(Mesh::FromTriangles(pts, {0, 1}, error));
    EXPECT_FALSE(Mesh::FromTriangles(pts, {0, 1, -1}, error));
}

TEST_F(RenderLogicTest, HullFilterWithUnusablePointsDrawsABox) {
    GameObject* go = AddBox({0, 0, 0}, MakeMaterial("Stone"), MeshShape::Hull);
    auto* f = go->GetComponent<MeshFilter>();
    // Two points can't span a hull, so the filter falls back to the shared box, the same pointer
    // that Mesh::Box() returns.
    f->points = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(f->mesh(), Mesh::Box());
    // The points are replaced after mesh() has already been read, so a result remembered from the
    // first set would fail the next check.
    f->points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(f->mesh()->triangleCount(), 4) << "new points rebuild the mesh";
}

TEST_F(RenderLogicTest, OwnMaterialIsACopyNamedAfterItsSource) {
    auto stone = MakeMaterial("Stone");
    GameObject* a = AddBox({0, 0, 0}, stone);
    auto* r = a->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->sharedMaterial, stone);
    EXPECT_FALSE(r->hasOwnMaterial());

    // The first read makes the copy and also stores it in sharedMaterial, as the checks below
    // confirm. Code that holds the old pointer still sees the source.
    MaterialPtr own = r->material();
    EXPECT_EQ(own->name, "Stone (Instance)");
    EXPECT_EQ(own->source, stone);
    EXPECT_EQ(own->revision, 0u);
    EXPECT_EQ(r->material(), own) << "made once, on first read";
    EXPECT_EQ(r->sharedMaterial, own);
    own->color = {1, 0, 0, 1};
    // White is the colour a material starts with, since MakeMaterial here sets none.
    EXPECT_EQ(stone->color, Vec4(1.0f)) << "the source is untouched";

    // A copy of the object shares the instance; its own first read copies the copy.
    GameObject* b = world.Instantiate(*a, Vec3(2, 0, 0), QuatIdentity());
    auto* rb = b->GetComponent<MeshRenderer>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->sharedMaterial, own);
    // The clone points at the first object's instance but doesn't count as owning it, so editing
    // through its own material() can't recolour the first object.
    EXPECT_FALSE(rb->hasOwnMaterial());
    // The suffix is added once per copy, and this is a copy of a copy.
    EXPECT_EQ(rb->material()->name, "Stone (Instance) (Instance)");
    EXPECT_EQ(r->material(), own);
}

TEST_F(RenderLogicTest, BatchesFollowMeshAndMaterialLookNotObjectCount) {
    AddCamera();
    auto stone = MakeMaterial("Stone");
    // Fills 15 rows of 20, with x from -10 to 9 and y from -7 to 7, all within the camera's view.
    for (int i = 0; i < 300; ++i) AddBox({static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 7.0f, 0}, stone);
    RenderStats s = render.GatherOnly(world);
    EXPECT_EQ(s.objectsDrawn, 300);
    EXPECT_EQ(s.batches, 1);

    int i = 0;
    for (MeshRenderer* r : world.scene().FindObjectsOfType<MeshRenderer>())
        if (i++ % 2 == 0) {
            // Reading material() is what creates the copy, so half of the 300 boxes now hold an
            // instance and the rest still hold stone.
            EXPECT_EQ(r->material()->name, "Stone (Instance)");
        }
    EXPECT_EQ(render.GatherOnly(world).batches, 1) << "unchanged copies stay in the source's batch";

    AddBox({0, 0, 5}, MakeMaterial("Glass", true));
    EXPECT_EQ(render.GatherOnly(world).batches, 2);
    // Same material but another mesh, which is enough to need a batch of its own.
    AddBox({1, 0, 5}, stone, MeshShape::Sphere);
    EXPECT_EQ(render.GatherOnly(world).batches, 3);

    // Inactive objects and disabled renderers are not drawn.
    auto renderers = world.scene().FindObjectsOfType<MeshRenderer>();
    renderers[0]->gameObject().SetActive(false);
    renderers[1]->SetEnabled(false);
    // There are 302 objects by now; one is inactive and one has its renderer disabled, which
    // leaves 300.
    EXPECT_EQ(render.GatherOnly(world).objectsDrawn, 300);
}

TEST_F(RenderLogicTest, ObjectsBehindTheCameraAreCulled) {
    AddCamera();
    auto stone = MakeMaterial("Stone");
    AddBox({0, 0, 0}, stone);
    AddBox({0, 0, -40}, stone);  // 20 m behind the camera
    const RenderStats s = render.GatherOnly(world);
    EXPECT_EQ(s.objectsDrawn, 1);
    EXPECT_EQ(s.objectsCulled, 1);
}

TEST_F(RenderLogicTest, RegistryFollowsObjectsMadeBeforeAndAfterTheSystemAttached) {
    // A separate world is needed because the fixture's already has its render system, and this
    // test must create objects before attaching one.
    World w;
    auto stone = MakeMaterial("Stone");
    GameObject* cam = w.scene().CreateObject("Camera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    GameObject* early = w.scene().CreateObject("Early");
    early->AddComponent<MeshFilter>();
    early->AddComponent<MeshRenderer>()->sharedMaterial = stone;
    auto& r = w.AddSystem<RenderSystem>();
    w.Frame(0.016f);
    GameObject* late = w.scene().CreateObject("Late");
    late->AddComponent<MeshFilter>();
    late->AddComponent<MeshRenderer>()->sharedMaterial = stone;
    // The late object is counted although no frame has run since it was made.
    EXPECT_EQ(r.GatherOnly(w).objectsDrawn, 2);
    w.scene().Destroy(early);
    // A frame runs between Destroy and the count, so the removal can take effect first.
    w.Frame(0.016f);
    EXPECT_EQ(r.GatherOnly(w).objectsDrawn, 1);
}

TEST_F(RenderLogicTest, MainCameraPrefersTheTaggedOne) {
    GameObject* first = AddCamera();
    EXPECT_EQ(Camera::main(world.scene()), first->GetComponent<Camera>());
    GameObject* tagged = AddCamera();
    tagged->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(world.scene()), tagged->GetComponent<Camera>());
    tagged->GetComponent<Camera>()->SetEnabled(false);
    // With the tagged camera disabled, the choice falls back to the untagged one instead of
    // returning null.
    EXPECT_EQ(Camera::main(world.scene()), first->GetComponent<Camera>());
    first->SetActive(false);
    EXPECT_EQ(Camera::main(world.scene()), nullptr);
}

TEST_F(RenderLogicTest, CameraProjectsRightUpAndForwardTheWorldsWay) {
    GameObject* go = AddCamera();
    go->transform().SetPosition({0, 0, 0});
    const Camera& cam = *go->GetComponent<Camera>();
    const Vec2 screen(800, 600);
    const Vec3 centre = cam.WorldToScreenPoint({0, 0, 10}, screen);
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
    // The third component is the distance ahead of the camera in world units, not a 0 to 1 depth;
    // it turns negative behind the camera.
    EXPECT_NEAR(centre.z, 10, 1e-4);
    EXPECT_GT(cam.WorldToScreenPoint({3, 0, 10}, screen).x, 400) << "+x is right on screen";
    EXPECT_GT(cam.WorldToScreenPoint({0, 3, 10}, screen).y, 300) << "+y is up (origin bottom-left)";
    EXPECT_LT(cam.WorldToScreenPoint({0, 0, -10}, screen).z, 0) << "behind";
    // The GL matrices agree: a point ahead lands inside clip space with depth in -1..1.
    const Vec4 clip = cam.ProjectionMatrix(800.0f / 600.0f) * cam.ViewMatrix() * Vec4(3, 1, 10, 1);
    // A positive w means the point is in front, so the division below keeps the sign of x.
    EXPECT_GT(clip.w, 0);
    EXPECT_GT(clip.x / clip.w, 0) << "right stays right after the z flip";
    // Turned 90 degrees about y, the camera looks along +x.
    go->transform().SetEulerAngles({0, 90, 0});
    const Vec3 d = cam.ScreenPointToDirection({400, 300}, screen);
    EXPECT_NEAR(d.x, 1, 1e-4);
    // Round trip: the point is projected to a pixel and the ray through that pixel must lead back
    // to it. The camera is at the origin, so the normalised point is the expected direction.
    const Vec3 p = cam.WorldToScreenPoint({10, 2, 0}, screen);
    EXPECT_NEAR(glm::length(cam.ScreenPointToDirection(Vec2(p), screen) - glm::normalize(Vec3(10, 2, 0))), 0, 1e-4);
}

TEST_F(RenderLogicTest, ParticlesSimulateHeadlessWithBurstRateAndLifetime) {
    GameObject* go = world.scene().CreateObject("Smoke");
    auto* ps = go->AddComponent<ParticleSystem>();
    // Leaves the explicit Play below as the one that starts the system, so the burst is counted
    // once.
    ps->playOnAwake = false;
    ps->emissionRate = 20;
    ps->burstCount = 15;
    ps->lifetime = 1.0f;
    // With no variation each particle lives exactly one second, which makes the counts below
    // predictable.
    ps->lifetimeVariation = 0;
    ps->Play();
    // The burst comes out inside Play, before a frame has run.
    EXPECT_EQ(ps->particleCount(), 15);
    world.RunFrames(25, 0.02f);  // 0.5 s: ten more
    // Half a second at 20 per second adds 10 to the burst of 15, and none has reached its second
    // yet. The margin of 1 allows for rounding in the accumulated time.
    EXPECT_NEAR(ps->particleCount(), 25, 1);
    ps->Stop();
    // 60 steps of 0.02 make 1.2 seconds, longer than the one second lifetime.
    world.RunFrames(60, 0.02f);  // everything outlives its second
    EXPECT_EQ(ps->particleCount(), 0);

    // The quality level's budget scales emission.
    render.SetQualityLevel(0);
    ps->Emit(100);
    // The lowest level scales a request for 100 down to 35, and Emit works even though the system
    // was stopped.
    EXPECT_EQ(ps->particleCount(), 35);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(RenderLogicTest, PresetFillsOnlyFieldsTheSceneLeftAtDefaults) {
    GameObject* go = world.scene().CreateObject("Fx");
    // The batch lets the scene assign preset and lifetime before the preset is applied, so by
    // EndBatch it is known which fields were set.
    world.scene().BeginBatch();
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->preset = ParticlePreset::Fire;
    ps->lifetime = 3.0f;  // set by the scene
    world.scene().EndBatch();
    EXPECT_EQ(ps->lifetime, 3.0f);
    EXPECT_TRUE(ps->additive) << "fire glows";
    EXPECT_GT(ps->emissionRate, 10.0f);

    // Copies carry the settings but no particles.
    world.RunFrames(5, 0.02f);
    // The original must have living particles, or an empty copy would prove nothing.
    ASSERT_GT(ps->particleCount(), 0);
    ParticleSystem copy(*ps);
    EXPECT_EQ(copy.particleCount(), 0);
    EXPECT_EQ(copy.lifetime, 3.0f);
}

TEST_F(RenderLogicTest, PointLightFadesOverItsFadeTime) {
    GameObject* go = world.scene().CreateObject("Flash");
    auto* l = go->AddComponent<Light>();
    l->intensity = 4;
    l->fadeTime = 0.5f;
    world.Frame(0.25f);
    // Half of the fade time has passed, so 4 * (1 - 0.25 / 0.5) = 2.
    EXPECT_NEAR(l->currentIntensity(), 2.0f, 1e-4);
    world.Frame(0.3f);
    // 0.55 seconds is past the end of the fade; a plain linear formula would give -0.4, so the
    // result has to stop at zero.
    EXPECT_EQ(l->currentIntensity(), 0.0f);
    l->intensity = std::nanf("");
    // NaN compares unequal to everything, so this passes only if the bad value is turned into a
    // real zero.
    EXPECT_EQ(l->currentIntensity(), 0.0f);
}

TEST_F(RenderLogicTest, QualityLevelsAreClampedAndNamed) {
    EXPECT_EQ(render.GetQualityLevel(), 2);
    render.SetQualityLevel(1);
    EXPECT_EQ(render.GetQualityLevel(), 1);
    render.SetQualityLevel(7);
    // Levels run from 0 to 2, so 7 becomes 2 and -3 becomes 0.
    EXPECT_EQ(render.GetQualityLevel(), 2);
    render.SetQualityLevel(-3);
    EXPECT_EQ(render.GetQualityLevel(), 0);
    EXPECT_STREQ(RenderSystem::QualityName(0), "Low");
    EXPECT_STREQ(RenderSystem::QualityName(2), "High");
    EXPECT_LT(render.particleBudget(), 1.0f);
}

TEST_F(RenderLogicTest, HeadlessScreenshotIsRefused) {
    EXPECT_TRUE(render.headless());
    EXPECT_FALSE(render.SaveScreenshot("/tmp/never-written.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.png"));
}

TEST(RenderRegistrationTest, ComponentsRegisterWithFieldsAndCloneSettings) {
    RegisterRenderComponents();
    // The second call is deliberate: registering again must do no harm.
    RegisterRenderComponents();
    const TypeRegistry& reg = TypeRegistry::Instance();
    for (const char* name : {"MeshFilter", "MeshRenderer", "Camera", "Light", "ParticleSystem", "PostProcess", "Environment"}) {
        const TypeInfo* t = reg.Find(name);
        // ASSERT, because t is dereferenced on the next lines.
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->create) << name;
        EXPECT_TRUE(t->clone) << name;
    }
    const TypeInfo* mf = reg.Find("MeshFilter");
    ASSERT_NE(mf->FindField("shape"), nullptr);
    // Resolves nothing and collects error messages, which is all a plain enum field needs in order
    // to load.
    struct Ctx : LoadContext {
        GameObject* ResolveLocal(const std::string&) override { return nullptr; }
        GameObject* ResolveTemplate(const std::string&) override { return nullptr; }
        MaterialPtr ResolveMaterial(const std::string&) override { return nullptr; }
        void Error(const std::string& m) override { errors.push_back(m); }
        std::vector<std::string> errors;
    } ctx;
    MeshFilter f;
    EXPECT_TRUE(mf->FindField("shape")->load(static_cast<Component*>(&f), Json("Sphere"), ctx));
    EXPECT_EQ(f.shape, MeshShape::Sphere);
    // Loading accepted a capital letter, while saving writes the name in lower case.
    EXPECT_EQ(mf->FindField("shape")->save(static_cast<Component*>(&f)), Json("sphere"));
    EXPECT_FALSE(mf->FindField("shape")->load(static_cast<Component*>(&f), Json("teapot"), ctx));
    // The refused name must be reported exactly once, and the earlier successful load must have
    // reported nothing.
    EXPECT_EQ(ctx.errors.size(), 1u);
    EXPECT_NE(reg.Find("Environment")->FindField("fogDensity"), nullptr);
    EXPECT_NE(reg.Find("Light")->FindField("fadeTime"), nullptr);
    EXPECT_NE(reg.Find("ParticleSystem")->FindOp("Play"), nullptr);
}

TEST(PatternTextureTest, PatternsTileAndBricksHaveMortar) {
    const int n = 64;
    for (TexturePattern p : {TexturePattern::Concrete, TexturePattern::Brick, TexturePattern::Wood, TexturePattern::Metal,
                             TexturePattern::Grass, TexturePattern::Sand}) {
        const auto px = PatternTexture::Generate(p, n);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(n * n * 4));
        // Seamless: the jump across the tile's edge is no larger than typical neighbour steps.
        double edge = 0, inner = 0;
        for (int y = 0; y < n; ++y) {
            // Compares the red channel of the last and first pixel in each row, which become
            // neighbours when the texture repeats. inner takes the same step at the middle of the
            // row, between columns 31 and 32.
            edge += std::abs(px[(y * n + n - 1) * 4] - px[(y * n) * 4]);
            inner += std::abs(px[(y * n + n / 2) * 4] - px[(y * n + n / 2 - 1) * 4]);
        }
        // The added n * 8 allows 8 levels per row, so a pattern that is nearly flat at its middle
        // columns isn't failed for a small step at the edge.
        EXPECT_LT(edge, inner * 3 + n * 8) << "pattern " << static_cast<int>(p);
    }
    const auto brick = PatternTexture::Generate(TexturePattern::Brick, n);
    int mortar = 0;
    // Counts pixels whose green is above 128, which separates light mortar from the darker brick.
    // The bounds ask for more than 204 and fewer than 2048 of the 4096 pixels.
    for (std::size_t i = 0; i < brick.size(); i += 4) mortar += brick[i + 1] > 128;
    EXPECT_GT(mortar, n * n / 20);
    EXPECT_LT(mortar, n * n / 2);
}

TEST(ScreenshotTest, PicturesFolderHonoursXdgThenFallsBack) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("rubble-shots-" + std::to_string(::getpid()));
    const char* oldXdg = std::getenv("XDG_PICTURES_DIR");
    // Copied before setenv changes the environment, since the pointer from getenv may not stay
    // valid.
    const std::string keepXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string keepHome = oldHome ? oldHome : "";
    ::setenv("XDG_PICTURES_DIR", (base / "pics").c_str(), 1);
    // The variable wins even though the folder it names has not been created.
    EXPECT_EQ(Screenshot::PicturesFolder((base / "fallback").string()), (base / "pics").string());
    ::unsetenv("XDG_PICTURES_DIR");
    ::setenv("HOME", (base / "home").c_str(), 1);
    // HOME has no Pictures folder yet, so the caller's fallback is returned; creating the folder
    // below changes the answer.
    EXPECT_EQ(Screenshot::PicturesFolder((base / "fallback").string()), (base / "fallback").string());
    fs::create_directories(base / "home" / "Pictures");
    EXPECT_EQ(Screenshot::PicturesFolder((base / "fallback").string()), (base / "home" / "Pictures").string());
    // The variable is unset at this point, so it needs restoring only if it had a value. The
    // checks above are EXPECTs, so a failure among them still reaches these lines.
    if (oldXdg) ::setenv("XDG_PICTURES_DIR", keepXdg.c_str(), 1);
    ::setenv("HOME", keepHome.c_str(), 1);
    std::string error;
    // A 2 by 2 picture needs 16 bytes and gets 3, so it is refused.
    EXPECT_FALSE(Screenshot::WritePng((base / "x.png").string(), 2, 2, {1, 2, 3}, error));
    // One RGBA pixel is complete, and the missing sub folder is created on the way.
    EXPECT_TRUE(Screenshot::WritePng((base / "sub" / "x.png").string(), 1, 1, {1, 2, 3, 255}, error)) << error;
    EXPECT_TRUE(fs::exists(base / "sub" / "x.png"));
    fs::remove_all(base);
}
