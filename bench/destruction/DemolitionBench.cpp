// Standard demolition: the 2,000-brick block of scenes/demolition.json on the ground, one large
// velocity-change push at its base, 10 s of game time at game speed 0.3, with several debris budgets
// (below). Each frame runs exactly one fixed step (the real step is the fixed step over the speed).
// Reports the physics time per step (the physics system's fixed step, its messages and the game logic
// they run included; real time and the thread's CPU time, which leaves out waiting for a core), the whole frame time of the headless logic, the peak count of live bodies, and
// the ratio of the engine's step time to bare Bullet's on the same bodies at the same moment: every
// half second of game time the live bodies, colliders and welds are copied into a plain Bullet world
// (default settings, sharp boxes, Bullet's own breaking threshold) and a few of its steps are timed.
// Budgets 200, 500, 1,000, 2,000, 5,000 and 10,000, each with the automatic debris limit off and on
// (it starts at 200 and follows the step's cost up to the budget); --benchmark_filter picks a part,
// e.g. 'budget:(200|2000|10000)/'. BM_DemolitionDraws runs budgets 200 and 2,000 (limit as set) over
// five random draws, since one run's median owes much to chance. The last line is "demolition: <median
// step ms> ms/step, <p95> p95, <peak> bodies, overhead <ratio>" for the budget of 2,000 without the
// automatic limit.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "destruction/DebrieSet.h"
#include "destruction/DebrisSetLoader.h"
#include "destruction/Destructer.h"
#include "destruction/RegisterDestructionComponents.h"
#include "platform/app/MemoryRemoteSettings.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

namespace {

constexpr float kSpeed = 0.3f;
constexpr double kGameSeconds = 10.0;
constexpr double kSampleEvery = 0.5;  // game seconds between bare-Bullet comparisons
constexpr int kBareSteps = 6;         // timed steps of each bare copy (after one untimed)
constexpr float kPushSpeed = 30.0f;   // velocity change at the centre of the push, m/s
constexpr float kPushRadius = 8.0f;
const eng::Vec3 kPushCentre{0.0f, 0.25f, -4.0f};  // in front of the base

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

/// CPU time of this thread, ms: on a machine shared with other work it leaves out the time the thread
/// waited for a core, so it compares runs made under different loads.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

/// The physics system with each fixed step timed (real time and thread CPU time).
class TimedPhysics : public eng::PhysicsSystem {
public:
    explicit TimedPhysics(eng::PhysicsSettings s) : eng::PhysicsSystem(s) {}
    std::vector<double> stepMs, stepCpuMs;
    void FixedStep(eng::World& w, float dt) override {
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        eng::PhysicsSystem::FixedStep(w, dt);
        stepCpuMs.push_back(ThreadCpuMs() - c0);
        stepMs.push_back(Ms(t0, Clock::now()));
    }
};

btVector3 Bt(eng::Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion Bt(eng::Quat q) {
    return {q.x, q.y, q.z, q.w};
}

/// A plain Bullet world holding copies of the scene's live bodies, static colliders and welds.
class BareCopy {
public:
    BareCopy(eng::World& world, float dt) : m_dt(dt) {
        m_world->setGravity(btVector3(0, -9.81f, 0));
        eng::Scene& scene = world.scene();
        std::unordered_map<const eng::Rigidbody*, btRigidBody*> bodies;
        for (eng::Rigidbody* rb : scene.FindObjectsOfType<eng::Rigidbody>()) {
            if (!rb->isActiveAndEnabled() || rb->removed() || rb->gameObject().removing()) continue;
            btCollisionShape* shape = ShapeOf(rb->gameObject(), true);
            if (!shape) continue;
            const float mass = rb->isKinematic ? 0.0f : rb->mass;
            btVector3 inertia(0, 0, 0);
            if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_startWorldTransform = Pose(rb->transform());
            info.m_linearDamping = std::min(rb->drag, 1.0f);
            info.m_angularDamping = std::min(rb->angularDrag, 1.0f);
            auto body = std::make_unique<btRigidBody>(info);
            if (!rb->useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            m_world->addRigidBody(body.get());
            if (!rb->useGravity) body->setGravity(btVector3(0, 0, 0));
            if (rb->IsSleeping()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                body->setLinearVelocity(Bt(rb->velocity()));
                body->setAngularVelocity(Bt(rb->angularVelocity()));
            }
            bodies[rb] = body.get();
            m_bodies.push_back(std::move(body));
        }
        for (eng::Collider* c : scene.FindObjectsOfType<eng::Collider>()) {
            if (c->isTrigger || c->attachedRigidbody() || !c->isActiveAndEnabled()) continue;
            btCollisionShape* shape = ShapeOf(c->gameObject(), false);
            if (!shape) continue;
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape);
            object->setWorldTransform(Pose(c->transform()));
            m_world->addCollisionObject(object.get());
            m_statics.push_back(std::move(object));
        }
        for (eng::FixedJoint* j : scene.FindObjectsOfType<eng::FixedJoint>()) {
            if (j->broken() || j->removed() || !j->isActiveAndEnabled()) continue;
            auto a = bodies.find(j->gameObject().GetComponent<eng::Rigidbody>());
            if (a == bodies.end()) continue;
            btRigidBody* b = nullptr;
            if (eng::Rigidbody* other = j->connectedBody.Get()) {
                auto it = bodies.find(other);
                if (it == bodies.end()) continue;
                b = it->second;
            }
            btTransform fa;
            fa.setIdentity();
            const btTransform ta = a->second->getWorldTransform();
            const btTransform fb = b ? b->getWorldTransform().inverse() * ta : ta;
            auto c = b ? std::make_unique<btFixedConstraint>(*a->second, *b, fa, fb)
                       : std::make_unique<btFixedConstraint>(*a->second, btTypedConstraint::getFixedBody(),
                                                             fa, fb);
            if (std::isfinite(j->breakForce)) c->setBreakingImpulseThreshold(j->breakForce * dt);
            m_world->addConstraint(c.get(), !j->enableCollision);
            m_joints.push_back(std::move(c));
        }
    }
    ~BareCopy() {
        for (auto& c : m_joints) m_world->removeConstraint(c.get());
        for (auto& b : m_bodies) m_world->removeRigidBody(b.get());
        for (auto& o : m_statics) m_world->removeCollisionObject(o.get());
    }
    /// Median time of a few steps, after one untimed step that builds the contacts.
    double StepMs() {
        m_world->stepSimulation(m_dt, 0);
        std::vector<double> t;
        for (int i = 0; i < kBareSteps; ++i) {
            const auto t0 = Clock::now();
            m_world->stepSimulation(m_dt, 0);
            t.push_back(Ms(t0, Clock::now()));
        }
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    std::size_t bodyCount() const { return m_bodies.size(); }

private:
    static btTransform Pose(const eng::Transform& t) {
        return btTransform(Bt(t.rotation()), Bt(t.position()));
    }

    // The colliders of an object (and of children without a body of their own) as one shape.
    btCollisionShape* ShapeOf(eng::GameObject& go, bool withChildren) {
        struct Part {
            btCollisionShape* shape;
            btTransform local;
        };
        std::vector<Part> parts;
        auto add = [&](eng::GameObject& o, const btTransform& local) {
            const eng::Vec3 s = o.transform().lossyScale();
            if (auto* box = o.GetComponent<eng::BoxCollider>(); box && !box->isTrigger) {
                const eng::Vec3 half = glm::abs(box->size * s) * 0.5f;
                parts.push_back({Keep(std::make_unique<btBoxShape>(Bt(half))),
                                 local * btTransform(btQuaternion::getIdentity(), Bt(box->center * s))});
            }
            if (auto* hull = o.GetComponent<eng::ConvexCollider>();
                hull && !hull->isTrigger && hull->points.size() >= 4) {
                auto shape = std::make_unique<btConvexHullShape>();
                for (const eng::Vec3& p : hull->points) shape->addPoint(Bt((p + hull->center) * s), false);
                shape->recalcLocalAabb();
                parts.push_back({Keep(std::move(shape)), local});
            }
        };
        add(go, btTransform::getIdentity());
        if (withChildren)
            for (eng::Transform* c : go.transform().children())
                if (!c->gameObject().GetComponent<eng::Rigidbody>())
                    add(c->gameObject(), btTransform(Bt(c->localRotation()), Bt(c->localPosition())));
        if (parts.empty()) return nullptr;
        if (parts.size() == 1 && parts[0].local == btTransform::getIdentity()) return parts[0].shape;
        auto compound = std::make_unique<btCompoundShape>();
        for (const Part& p : parts) compound->addChildShape(p.local, p.shape);
        return Keep(std::move(compound));
    }
    template <class T>
    btCollisionShape* Keep(std::unique_ptr<T> s) {
        m_shapes.push_back(std::move(s));
        return m_shapes.back().get();
    }

    float m_dt;
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher{&m_config};
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world =
        std::make_unique<btDiscreteDynamicsWorld>(&m_dispatcher, &m_broadphase, &m_solver, &m_config);
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::unique_ptr<btCollisionObject>> m_statics;
    std::vector<std::unique_ptr<btFixedConstraint>> m_joints;
};

struct Result {
    int budget = 0;
    bool autoLimit = false;
    int lowestLive = 0, finalLive = 0;
    double stepMedian = 0, stepP95 = 0, cpuMedian = 0, cpuP95 = 0, frameMedian = 0, frameP95 = 0, overhead = 0;
    int peakBodies = 0, awakeMedian = 0, blocksBroken = 0, piecesMade = 0, peakRegistered = 0, samples = 0;
};
std::vector<Result>& Results() {
    static std::vector<Result> r;
    return r;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

/// One demolition. `seed` other than 0 seeds the world's random draws (block strengths, weld limits);
/// without `bare` no bare-Bullet copies are made (overhead 0).
Result RunDemolition(int budget, bool autoLimit, std::uint64_t seed = 0, bool bare = true) {
    eng::RegisterPhysicsComponents();
    eng::RegisterRenderComponents();
    eng::RegisterAudioComponents();
    RegisterSettingsComponents();
    RegisterDestructionComponents();
    scenesettings::ResetClassSettings();

    eng::PrefStore prefs("");
    eng::MemoryRemoteSettings remote;
    eng::World world;
    // DEMOLITION_SEED=n runs the same demolition with other random draws (block strengths, weld limits),
    // to see how much a figure owes to one run's chance.
    if (const char* env = std::getenv("DEMOLITION_SEED"); env && seed == 0) seed = std::strtoull(env, nullptr, 10);
    if (seed != 0) world.random.Seed(seed);
    eng::ContentStore content(world);
    world.SetService<eng::PrefStore>(&prefs);
    world.SetService<eng::RemoteSettings>(&remote);
    world.SetService<eng::ContentStore>(&content);
    eng::PhysicsSettings settings;
    // DEMOLITION_REST="delay,distance[,creep]" tries other rest settings; a delay of 0 leaves resting
    // to Bullet's islands alone, a creep time of 0 makes every body keep within the rest distance.
    if (const char* rest = std::getenv("DEMOLITION_REST"))
        std::sscanf(rest, "%f,%f,%f", &settings.restDelay, &settings.restDistance, &settings.restCreepTime);
    // DEMOLITION_NO_AXES=1 sends every pair found apart through Bullet's narrow phase again (the same
    // demolition, for timing the saved parting axes).
    if (std::getenv("DEMOLITION_NO_AXES")) settings.apartAxes = false;
    // DEMOLITION_THREADS=n gives the step n worker threads (0: the step's own thread alone).
    if (const char* threads = std::getenv("DEMOLITION_THREADS")) settings.stepThreads = std::atoi(threads);
    auto& physics = world.AddSystem<TimedPhysics>(settings);
    content.AddRoot(RUBBLE_SOURCE_DIR "/assets");
    content.AddRoot(RUBBLE_BINARY_DIR "/generated");
    std::string error;
    if (!content.materials().LoadFile(content.Resolve("materials.json"), error) ||
        DebrisSetLoader::LoadIndex(content, "debris/index.json", error) <= 0) {
        std::fprintf(stderr, "cannot load content: %s\n", error.c_str());
        std::exit(1);
    }
    prefs.SetInt("type", 0);  // contact damage on
    prefs.SetInt("debrisLimit", budget);
    if (autoLimit) prefs.SetString("AutoDebris", "");
    prefs.SetFloat("GameSpeed", kSpeed);
    world.SetSceneLoader([&](eng::World&, eng::Scene& s, int, std::string& e) {
        return content.LoadSceneFile(s, "scenes/demolition.json", e);
    });
    if (!world.LoadSceneNow(1, &error)) {
        std::fprintf(stderr, "cannot load the scene: %s\n", error.c_str());
        std::exit(1);
    }
    const float real = world.time.fixedDeltaTime / world.time.timeScale;  // one fixed step per frame

    // Weld and settle; the block stands until pushed.
    world.RunGameSeconds(1.0, real);
    std::vector<Destructer*> blocks = world.scene().FindObjectsOfType<Destructer>();
    const int blocksBefore = static_cast<int>(blocks.size());
    for (Destructer* d : blocks)
        d->gameObject().GetComponent<eng::Rigidbody>()->AddExplosionForce(
            kPushSpeed, kPushCentre, kPushRadius, 0.0f, eng::ForceMode::VelocityChange);
    blocks.clear();

    Result r;
    r.budget = budget;
    r.autoLimit = autoLimit;
    r.lowestLive = budget;
    physics.stepMs.clear();
    physics.stepCpuMs.clear();
    std::vector<double> frames;
    std::vector<double> awake;
    double engineSum = 0, bareSum = 0, nextSample = world.time.time + kSampleEvery;
    const double end = world.time.time + kGameSeconds;
    scenesettings* ss = scenesettings::SS.Get();
    const bool trace = std::getenv("DEMOLITION_TRACE") != nullptr;  // a line per sample on stderr
    // DEMOLITION_NO_BARE leaves out the bare-Bullet copies (a run in a fifth of the time; overhead 0).
    const bool bareCopies = bare && std::getenv("DEMOLITION_NO_BARE") == nullptr;
    while (world.time.time < end) {
        const auto t0 = Clock::now();
        world.Frame(real);
        frames.push_back(Ms(t0, Clock::now()));
        r.peakBodies = std::max(r.peakBodies, physics.bodyCount());
        awake.push_back(physics.awakeBodyCount());
        r.peakRegistered = std::max(r.peakRegistered, static_cast<int>(ss->debrisList.size()));
        r.lowestLive = std::min(r.lowestLive, ss->DebrisBudget());
        if ((bareCopies || trace) && world.time.time >= nextSample) {
            nextSample += kSampleEvery;
            // The engine's step at this moment: the median of the last ten.
            const std::size_t n = physics.stepMs.size();
            std::vector<double> recent(physics.stepMs.begin() + static_cast<long>(n > 10 ? n - 10 : 0),
                                       physics.stepMs.end());
            double bareMs = 0;
            if (bareCopies) {
                BareCopy bare(world, world.time.fixedDeltaTime);
                engineSum += Percentile(recent, 0.5);
                bareMs = bare.StepMs();
                bareSum += bareMs;
                ++r.samples;
            }
            if (trace)
                std::fprintf(stderr, "t %5.2f  step %7.2f ms  cpu %7.2f ms  bare %7.2f ms  bodies %5d  awake %5d  contacts %6d  joints %5d\n",
                             world.time.time - (end - kGameSeconds), Percentile(recent, 0.5),
                             Percentile(std::vector<double>(physics.stepCpuMs.end() - static_cast<long>(recent.size()),
                                                            physics.stepCpuMs.end()), 0.5),
                             bareMs,
                             physics.bodyCount(), physics.awakeBodyCount(), physics.contactPairCount(),
                             physics.jointCount());
        }
    }
    if (trace) {
        // What keeps bodies awake at the end: welds, speed.
        int awakeN = 0, welded = 0, fast = 0, slow = 0, debris = 0;
        for (eng::Rigidbody* rb : world.scene().FindObjectsOfType<eng::Rigidbody>()) {
            if (rb->IsSleeping() || rb->isKinematic) continue;
            ++awakeN;
            bool joint = false;
            for (eng::FixedJoint* j : rb->gameObject().GetComponents<eng::FixedJoint>())
                joint = joint || (!j->broken() && !j->removed());
            welded += joint ? 1 : 0;
            debris += rb->gameObject().CompareTag("Debries") ? 1 : 0;
            const float v = glm::length(rb->velocity()), w = glm::length(rb->angularVelocity());
            if (v > 0.3f || w > 1.0f) ++fast; else ++slow;
        }
        std::fprintf(stderr, "end: awake %d (own welds %d, debris %d), fast %d, slow %d\n", awakeN, welded, debris, fast, slow);
    }
    r.stepMedian = Percentile(physics.stepMs, 0.5);
    r.stepP95 = Percentile(physics.stepMs, 0.95);
    r.cpuMedian = Percentile(physics.stepCpuMs, 0.5);
    r.cpuP95 = Percentile(physics.stepCpuMs, 0.95);
    r.frameMedian = Percentile(frames, 0.5);
    r.frameP95 = Percentile(frames, 0.95);
    r.awakeMedian = static_cast<int>(Percentile(awake, 0.5));
    r.overhead = bareSum > 0 ? engineSum / bareSum : 0.0;
    r.blocksBroken = blocksBefore - static_cast<int>(world.scene().FindObjectsOfType<Destructer>().size());
    r.piecesMade = world.scene().CountWithTag("Debries");
    r.finalLive = ss->DebrisBudget();
    return r;
}

void BM_Demolition(benchmark::State& state) {
    for (auto _ : state) {
        const Result r = RunDemolition(static_cast<int>(state.range(0)), state.range(1) != 0);
        state.SetIterationTime(r.stepMedian / 1000.0);
        state.counters["step_ms"] = r.stepMedian;
        state.counters["step_p95_ms"] = r.stepP95;
        state.counters["step_cpu_ms"] = r.cpuMedian;
        state.counters["step_cpu_p95_ms"] = r.cpuP95;
        state.counters["frame_ms"] = r.frameMedian;
        state.counters["peak_bodies"] = r.peakBodies;
        state.counters["awake_bodies"] = r.awakeMedian;
        state.counters["overhead"] = r.overhead;
        state.counters["auto"] = r.autoLimit ? 1 : 0;
        state.counters["lowest_budget"] = r.lowestLive;
        Results().push_back(r);
    }
}
// Budgets of the settings slider with the automatic limit off (second argument 0) and on (1).
BENCHMARK(BM_Demolition)
    ->ArgsProduct({{200, 500, 1000, 2000, 5000, 10000}, {0, 1}})
    ->ArgNames({"budget", "auto"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A single demolition's median owes much to chance (most at budget 200, whose median falls near the
// moment the pile comes to rest): the limit as set at budgets 200 and 2,000 over a few random draws,
// without bare copies. Reports the median of the draws' medians and their range.
constexpr int kDraws = 5;
struct Draws {
    int budget = 0;
    std::vector<double> medians;
};
std::vector<Draws>& DrawResults() {
    static std::vector<Draws> r;
    return r;
}

void BM_DemolitionDraws(benchmark::State& state) {
    for (auto _ : state) {
        Draws d;
        d.budget = static_cast<int>(state.range(0));
        for (int k = 1; k <= kDraws; ++k)
            d.medians.push_back(RunDemolition(d.budget, false, static_cast<std::uint64_t>(k), false).stepMedian);
        const double median = Percentile(d.medians, 0.5);
        state.SetIterationTime(median / 1000.0);
        // Only counters the single demolitions have too: the CSV report takes its columns from the
        // first run and refuses a run with one more (the range of the draws is in the printed report).
        state.counters["step_ms"] = median;
        DrawResults().push_back(std::move(d));
    }
}
BENCHMARK(BM_DemolitionDraws)
    ->Arg(200)
    ->Arg(2000)
    ->ArgName("budget")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-8s %5s %10s %10s %8s %8s %10s %10s %8s %8s %8s %8s %8s %10s %10s\n", "budget", "auto", "step ms",
                "step p95", "cpu ms", "cpu p95", "frame ms", "frame p95", "bodies", "awake", "broken", "pieces", "overhead", "registered",
                "low/end");
    const Result* last = nullptr;
    const Result* base = nullptr;
    for (const Result& r : Results()) {
        std::printf("%-8d %5s %10.3f %10.3f %8.3f %8.3f %10.3f %10.3f %8d %8d %8d %8d %8.3f %10d %5d/%d\n", r.budget,
                    r.autoLimit ? "on" : "off", r.stepMedian, r.stepP95, r.cpuMedian, r.cpuP95, r.frameMedian, r.frameP95, r.peakBodies,
                    r.awakeMedian, r.blocksBroken, r.piecesMade, r.overhead, r.peakRegistered, r.lowestLive, r.finalLive);
        if (!r.autoLimit && r.budget == 2000) last = &r;
        if (!r.autoLimit && r.budget == 200) base = &r;
    }
    if (last && base && base->stepMedian > 0)
        std::printf("step median at budget 2000 over budget 200: %.2f (thread CPU time: %.2f)\n",
                    last->stepMedian / base->stepMedian, base->cpuMedian > 0 ? last->cpuMedian / base->cpuMedian : 0.0);
    const Draws* d200 = nullptr;
    const Draws* d2000 = nullptr;
    for (const Draws& d : DrawResults()) {
        std::printf("budget %d over %d draws: step medians", d.budget, kDraws);
        for (double m : d.medians) std::printf(" %.2f", m);
        std::printf(" ms, median %.2f\n", Percentile(d.medians, 0.5));
        (d.budget == 200 ? d200 : d2000) = &d;
    }
    if (d200 && d2000 && Percentile(d200->medians, 0.5) > 0)
        std::printf("over draws, budget 2000 over budget 200: %.2f\n",
                    Percentile(d2000->medians, 0.5) / Percentile(d200->medians, 0.5));
    if (last)
        std::printf("demolition: %.3f ms/step, %.3f p95, %d bodies, overhead %.3f\n", last->stepMedian,
                    last->stepP95, last->peakBodies, last->overhead);
    return 0;
}
