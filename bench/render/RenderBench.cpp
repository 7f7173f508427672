// Render submission cost: N boxes of one mesh and material (plus a few other materials), drawn through
// a real window and GLES 3 context. Reports the CPU time of gathering and submitting a frame (without
// the buffer swap) and the draw calls. Needs a display (xvfb-run) or SDL's offscreen driver.
// With RUBBLE_BENCH_SCREENSHOT=<file> it also writes one frame of the 1,000-box scene.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcess.h"
#include "platform/render/RenderSystem.h"

using namespace eng;

namespace {

MaterialPtr Mat(const char* name, Vec4 c, TexturePattern p, float scale = 1.0f, float smooth = 0.2f) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = c;
    m->pattern = p;
    m->patternScale = scale;
    m->smoothness = smooth;
    return m;
}

GameObject* Box(World& w, Vec3 pos, Vec3 scale, MaterialPtr m, MeshShape shape = MeshShape::Box) {
    GameObject* go = w.scene().CreateObject("Block");
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->shape = shape;
    go->AddComponent<MeshRenderer>()->sharedMaterial = std::move(m);
    return go;
}

// A yard with a brick wall built of `boxes` blocks, a wooden crate stack, a metal post, a glass pane
// and a smoking fire.
void BuildScene(World& w, int boxes) {
    GameObject* cam = w.scene().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({-9, 6, -16});
    cam->transform().SetEulerAngles({14, 28, 0});
    cam->AddComponent<Camera>()->fieldOfView = 60;
    GameObject* sun = w.scene().CreateObject("Sun");
    sun->transform().SetEulerAngles({42, -40, 0});
    auto* l = sun->AddComponent<Light>();
    l->type = LightType::Directional;
    l->intensity = 1.7f;
    l->color = {1.0f, 0.93f, 0.82f};
    w.scene().CreateObject("Post")->AddComponent<PostProcess>();

    Box(w, {0, 0, 0}, {20, 1, 20}, Mat("Grass", {0.16f, 0.3f, 0.08f, 1}, TexturePattern::Grass, 0.5f), MeshShape::Plane);
    Box(w, {-6, 0.01f, 2}, {0.6f, 1, 0.6f}, Mat("Sand", {0.55f, 0.47f, 0.32f, 1}, TexturePattern::Sand, 0.5f), MeshShape::Plane);
    auto brick = Mat("Brick", {0.5f, 0.2f, 0.12f, 1}, TexturePattern::Brick, 2.0f);
    // Wall: 40 blocks wide, as many rows as needed, 0.5 × 0.25 × 0.25 m blocks (extra rows go deeper).
    const int perRow = 40;
    for (int i = 0; i < boxes; ++i) {
        const int row = (i / perRow) % 40, layer = i / (perRow * 40);
        const float x = static_cast<float>(i % perRow) * 0.5f - 10.0f + ((row & 1) ? 0.25f : 0.0f);
        Box(w, {x, 0.125f + static_cast<float>(row) * 0.25f, 4.0f + static_cast<float>(layer) * 0.3f}, {0.5f, 0.25f, 0.25f}, brick);
    }
    auto wood = Mat("Wood", {0.45f, 0.28f, 0.14f, 1}, TexturePattern::Wood, 1.0f, 0.3f);
    for (int i = 0; i < 6; ++i)
        Box(w, {-5.0f + static_cast<float>(i % 3) * 1.05f, 0.5f + static_cast<float>(i / 3), -1.0f + 0.1f * static_cast<float>(i)}, Vec3(1), wood);
    Box(w, {2, 1.5f, -2}, {0.3f, 1.5f, 0.3f}, Mat("Metal", {0.55f, 0.57f, 0.6f, 1}, TexturePattern::Metal, 1.0f, 0.8f),
        MeshShape::Cylinder);
    Box(w, {3.5f, 1, 0}, {1.5f, 1.5f, 1.5f}, Mat("Concrete", {0.4f, 0.4f, 0.38f, 1}, TexturePattern::Concrete));
    Box(w, {5.5f, 0.8f, -1}, Vec3(1.6f), Mat("Stone", {0.35f, 0.36f, 0.4f, 1}, TexturePattern::None), MeshShape::Sphere);
    auto glass = Mat("Glass", {0.6f, 0.8f, 0.9f, 0.2f}, TexturePattern::None, 1.0f, 0.9f);
    glass->transparent = true;
    Box(w, {0, 1, -3}, {2, 2, 0.1f}, glass);
    GameObject* fire = w.scene().CreateObject("Fire");
    fire->transform().SetPosition({-1.5f, 0.2f, -4});
    fire->AddComponent<ParticleSystem>()->ApplyPreset(ParticlePreset::Fire);
    fire->GetComponent<ParticleSystem>()->Play();
    GameObject* smoke = w.scene().CreateObject("Smoke");
    smoke->transform().SetPosition({-1.5f, 1.2f, -4});
    smoke->AddComponent<ParticleSystem>()->ApplyPreset(ParticlePreset::Smoke);
    smoke->GetComponent<ParticleSystem>()->Play();
    auto* glow = fire->AddComponent<Light>();
    glow->type = LightType::Point;
    glow->color = {1.0f, 0.55f, 0.2f};
    glow->intensity = 1.5f;
    glow->range = 5.0f;
}

std::unique_ptr<World> MakeWorld(RenderSystem*& render, int boxes, std::string& error) {
    auto w = std::make_unique<World>();
    RenderSettings s;
    s.headless = false;
    s.window.width = 1280;
    s.window.height = 720;
    s.window.vsync = false;
    s.window.allowOffscreen = true;
    render = &w->AddSystem<RenderSystem>(s);
    if (!render->Init(*w, &error)) return nullptr;
    BuildScene(*w, boxes);
    w->RunFrames(30, 1.0f / 60.0f);
    return w;
}

void BM_RenderBoxes(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    RenderSystem* render = nullptr;
    std::string error;
    auto world = MakeWorld(render, boxes, error);
    if (!world) {
        state.SkipWithError(("no OpenGL ES 3 window: " + error).c_str());
        return;
    }
    // Second argument 0: without block edges and material detail, to show what they cost.
    render->surfaceDetail = state.range(1) != 0;
    double cpu = 0.0, gather = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        world->Frame(1.0f / 60.0f);
        cpu += render->stats().cpuMilliseconds;
        gather += render->stats().gatherMilliseconds;
        ++frames;
    }
    const RenderStats& s = render->stats();
    const double n = static_cast<double>(std::max(frames, 1LL));
    state.counters["gather_ms"] = gather / n;
    state.counters["gather_submit_ms"] = cpu / n;
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["batches"] = s.batches;
    state.counters["objects"] = s.objectsDrawn;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    if (const char* shot = std::getenv("RUBBLE_BENCH_SCREENSHOT"); shot && boxes == 1000) render->SaveScreenshot(shot);
}
// The same scene headless: the engine's own share of a frame (gathering batches), without any driver.
void BM_GatherBoxesHeadless(benchmark::State& state) {
    World w;
    auto& render = w.AddSystem<RenderSystem>();
    BuildScene(w, static_cast<int>(state.range(0)));
    w.RunFrames(2, 1.0f / 60.0f);
    for (auto _ : state) benchmark::DoNotOptimize(render.GatherOnly(w).batches);
    state.counters["batches"] = render.stats().batches;
    state.counters["objects"] = render.stats().objectsDrawn;
}
// The case with every counter first: the CSV output takes its columns from the first case.
BENCHMARK(BM_RenderBoxes)
    ->ArgNames({"boxes", "detail"})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
BENCHMARK(BM_GatherBoxesHeadless)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
