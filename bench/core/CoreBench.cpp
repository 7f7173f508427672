// Object-model costs: instantiating a large template and tag look-up in a crowded scene.
#include <benchmark/benchmark.h>

#include "platform/core/Reflect.h"
#include "platform/core/World.h"

namespace {

class Payload : public eng::Component {
public:
    float value = 1;
    eng::Ref<eng::GameObject> link;
    static void Reflect(eng::TypeBuilder<Payload>& t) { t.Field("value", &Payload::value).Field("link", &Payload::link); }
};

void RegisterOnce() {
    static bool done = false;
    if (!done) eng::TypeRegistry::Instance().Add<Payload>("BenchPayload");
    done = true;
}

// A template of 1,000 objects: a root with 999 children, each with a component pointing at its sibling.
void BM_Instantiate1000ObjectTemplate(benchmark::State& state) {
    RegisterOnce();
    eng::World world;
    auto* root = world.templates().CreateObject("structure");
    eng::GameObject* prev = root;
    for (int i = 0; i < 999; ++i) {
        auto* go = world.templates().CreateObject("block", &root->transform());
        go->transform().SetLocalPosition({float(i % 10), float(i / 100), float((i / 10) % 10)});
        go->AddComponent<Payload>()->link = prev;
        prev = go;
    }
    for (auto _ : state) {
        auto* copy = world.Instantiate(*root, {0, 0, 0}, eng::QuatIdentity());
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        world.scene().Destroy(copy);
        world.Frame(0.0f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
// 10,000 objects of which `range(0)` carry the tag: the look-up cost follows the tagged count only.
void BM_FindWithTagAmong10000(benchmark::State& state) {
    eng::World world;
    const int tagged = static_cast<int>(state.range(0));
    for (int i = 0; i < 10000; ++i) {
        auto* go = world.scene().CreateObject("o");
        if (i % (10000 / tagged) == 0) go->SetTag("Rocket");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.scene().CountWithTag("Rocket"));
        benchmark::DoNotOptimize(world.scene().FindGameObjectsWithTag("Rocket"));
    }
    state.counters["tagged"] = tagged;
}
// The case with counters first: the CSV output takes its columns from the first case.
BENCHMARK(BM_FindWithTagAmong10000)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Instantiate1000ObjectTemplate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
