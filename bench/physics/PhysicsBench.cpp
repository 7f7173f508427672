// The engine's physics against bare Bullet on one scene built twice from the same description: a wall
// of N one-metre boxes, 20 high, on a static ground, neighbours welded by fixed joints, stepped at the
// default-speed fixed step of 0.0103 s. Cases: at rest (awake), asleep, collapsing after a velocity
// push of the boxes within a radius, and free boxes without joints. The engine run has contact
// messages (a listener on every box) and joint-break checks on; the bare run is plain Bullet with
// default settings (sharp boxes, Bullet's own breaking threshold). Engine and bare steps alternate, so
// both see the same machine state; each case reports the median time per step of both and the ratio.
// The engine's time is what its physics system spends in a frame of one fixed step (mirroring the
// components, stepping, checking joints, tracking contacts, delivering messages, writing poses back);
// the whole frame, with the object model's own per-component work, is shown beside it.
// The last line is "physics overhead: <worst ratio>". Beside them: the cost of the state hash against
// a step.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/core/WorldSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/StateHash.h"

namespace {

constexpr float kStep = 0.0103f;
constexpr int kHeight = 20;
constexpr float kBreakForce = 400.0f;   // holds the resting wall (the lowest weld carries about 190 N)
constexpr float kBreakTorque = 400.0f;
constexpr float kPushSpeed = 25.0f;     // velocity change at the centre of the push
constexpr float kPushRadius = 6.0f;

struct Scene {
    int width;
    bool joints;
    std::vector<btVector3> positions;
    std::vector<std::pair<int, int>> welds;
};

Scene Describe(int boxes, bool joints) {
    Scene s{boxes / kHeight, joints, {}, {}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < s.width; ++x) s.positions.emplace_back(x - s.width / 2.0f + 0.5f, y + 0.5f, 0.0f);
    if (joints)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < s.width; ++x) {
                const int i = y * s.width + x;
                if (x + 1 < s.width) s.welds.emplace_back(i, i + 1);
                if (y + 1 < kHeight) s.welds.emplace_back(i, i + s.width);
            }
    return s;
}

// In front of the wall, low down: the push throws the middle of the wall out and up.
btVector3 PushCentre() { return btVector3(0.0f, 3.0f, -1.0f); }

// ---- bare Bullet ----------------------------------------------------------------------------------

class Bare {
public:
    explicit Bare(const Scene& s) {
        m_world->setGravity(btVector3(0, -9.81f, 0));
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(0, -0.5f, 0));
        m_ground = std::make_unique<btRigidBody>(0.0f, nullptr, &m_groundShape);
        m_ground->setWorldTransform(t);
        m_world->addRigidBody(m_ground.get());
        btVector3 inertia;
        m_box.calculateLocalInertia(1.0f, inertia);
        for (const btVector3& p : s.positions) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &m_box, inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(p);
            m_bodies.push_back(std::make_unique<btRigidBody>(info));
            m_world->addRigidBody(m_bodies.back().get());
        }
        for (auto [a, b] : s.welds) {
            btRigidBody& ra = *m_bodies[a];
            btRigidBody& rb = *m_bodies[b];
            btTransform fa, fb;
            fa.setIdentity();
            fb = rb.getWorldTransform().inverse() * ra.getWorldTransform();
            auto c = std::make_unique<btFixedConstraint>(ra, rb, fa, fb);
            c->setBreakingImpulseThreshold(kBreakForce * kStep);
            m_world->addConstraint(c.get(), true);
            m_joints.push_back(std::move(c));
        }
    }
    ~Bare() {
        for (auto& c : m_joints) m_world->removeConstraint(c.get());
        for (auto& b : m_bodies) m_world->removeRigidBody(b.get());
        m_world->removeRigidBody(m_ground.get());
    }
    void Step() { m_world->stepSimulation(kStep, 0); }
    bool Asleep() const {
        for (const auto& b : m_bodies)
            if (b->isActive()) return false;
        return true;
    }
    void Push(const btVector3& centre) {
        for (auto& b : m_bodies) {
            const btVector3 d = b->getWorldTransform().getOrigin() - centre;
            const float r = d.length();
            if (r > kPushRadius) continue;
            b->setLinearVelocity(b->getLinearVelocity() + d.normalized() * (kPushSpeed * (1.0f - r / kPushRadius)));
            b->activate(true);
        }
    }
    int Joints() const {
        int n = 0;
        for (const auto& c : m_joints) n += c->isEnabled() ? 1 : 0;
        return n;
    }

private:
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher{&m_config};
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world =
        std::make_unique<btDiscreteDynamicsWorld>(&m_dispatcher, &m_broadphase, &m_solver, &m_config);
    btBoxShape m_groundShape{btVector3(1000, 0.5f, 1000)};
    btBoxShape m_box{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> m_ground;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::unique_ptr<btFixedConstraint>> m_joints;
};

// ---- engine ---------------------------------------------------------------------------------------

// Counts collision messages: the engine run delivers them to every box.
class Listener : public eng::Component {
public:
    static inline long long begins = 0;
    void OnCollisionEnter(const eng::Collision&) override { ++begins; }
};

// Brackets the physics system's work in a frame (its fixed step and its end-of-frame flush): one runs
// just before it, one just after.
class Stopwatch : public eng::WorldSystem {
public:
    Stopwatch(bool start, double& total, std::chrono::steady_clock::time_point& mark)
        : m_start(start), m_total(total), m_mark(mark) {}
    int SystemOrder() const override { return m_start ? -1000 : 1000; }
    void FixedStep(eng::World&, float) override { Tick(); }
    void EndFrame(eng::World&) override { Tick(); }

private:
    void Tick() {
        const auto now = std::chrono::steady_clock::now();
        if (m_start)
            m_mark = now;
        else
            m_total += std::chrono::duration<double, std::milli>(now - m_mark).count();
    }
    bool m_start;
    double& m_total;
    std::chrono::steady_clock::time_point& m_mark;
};

class Engine {
public:
    explicit Engine(const Scene& s) {
        eng::RegisterPhysicsComponents();
        m_world.AddSystem<Stopwatch>(true, m_physicsMs, m_mark);
        eng::PhysicsSettings settings;
        if (const char* t = std::getenv("PHYSICS_THREADS")) settings.stepThreads = std::atoi(t);
        m_physics = &m_world.AddSystem<eng::PhysicsSystem>(settings);
        m_world.AddSystem<Stopwatch>(false, m_physicsMs, m_mark);
        m_world.time.timeScale = 1.0f;
        m_world.time.fixedDeltaTime = kStep;
        eng::GameObject* ground = m_world.scene().CreateObject("Ground");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<eng::BoxCollider>()->size = {2000.0f, 1.0f, 2000.0f};
        for (const btVector3& p : s.positions) {
            eng::GameObject* go = m_world.scene().CreateObject("box");
            go->transform().SetPosition({p.x(), p.y(), p.z()});
            go->AddComponent<eng::BoxCollider>();
            m_bodies.push_back(go->AddComponent<eng::Rigidbody>());
            go->AddComponent<Listener>();
        }
        for (auto [a, b] : s.welds) {
            auto* j = m_bodies[a]->gameObject().AddComponent<eng::FixedJoint>();
            j->connectedBody = m_bodies[b];
            j->breakForce = kBreakForce;
            j->breakTorque = kBreakTorque;
        }
        m_world.Frame(0.0f);  // builds the Bullet side
    }
    /// Runs one frame of one fixed step; returns the physics system's share of it in milliseconds.
    double Step() {
        m_physicsMs = 0.0;
        m_world.Frame(kStep);
        return m_physicsMs;
    }
    bool Asleep() const { return m_physics->awakeBodyCount() == 0; }
    void Push(const btVector3& c) {
        for (eng::Rigidbody* rb : m_bodies)
            rb->AddExplosionForce(kPushSpeed, {c.x(), c.y(), c.z()}, kPushRadius, 0.0f, eng::ForceMode::VelocityChange);
    }
    int Joints() const { return m_physics->jointCount(); }
    std::uint64_t Hash() const { return eng::PhysicsStateHash(*m_physics); }

private:
    double m_physicsMs = 0.0;
    std::chrono::steady_clock::time_point m_mark;
    eng::World m_world;
    eng::PhysicsSystem* m_physics = nullptr;
    std::vector<eng::Rigidbody*> m_bodies;
};

// ---- cases ----------------------------------------------------------------------------------------

enum class Case { Rest, Asleep, Collapse, Free };
const char* Name(Case c) {
    switch (c) {
        case Case::Rest: return "rest";
        case Case::Asleep: return "asleep";
        case Case::Collapse: return "collapse";
        case Case::Free: return "free";
    }
    return "?";
}

struct Result {
    std::string name;
    double engineMs, frameMs, bareMs;
    int engineJoints, bareJoints;
};
std::vector<Result>& Results() {
    static std::vector<Result> r;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <class F>
double Time(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Counters the other family of cases reports, as "not measured" here: the CSV output needs every
// counter in every case.
void NotMeasured(benchmark::State& state, std::initializer_list<const char*> names) {
    for (const char* n : names) state.counters[n] = std::numeric_limits<double>::quiet_NaN();
}

void RunCase(benchmark::State& state, Case c) {
    const int boxes = static_cast<int>(state.range(0));
    const int measured = boxes >= 8000 ? 30 : 60;
    for (auto _ : state) {
        const Scene s = Describe(boxes, c != Case::Free);
        Engine engine(s);
        Bare bare(s);
        auto both = [&] {
            engine.Step();
            bare.Step();
        };
        // A wall settles under its weight within about a second and falls asleep after two more: the
        // rest case is measured in between, the others from a settled wall as well.
        const int settle = c == Case::Free ? 20 : 100;
        for (int i = 0; i < settle; ++i) both();
        if (c == Case::Asleep)
            for (int i = 0; i < 2000 && !(engine.Asleep() && bare.Asleep()); ++i) both();
        if (c == Case::Collapse) {
            engine.Push(PushCentre());
            bare.Push(PushCentre());
        }
        std::vector<double> te, tf, tb;
        for (int i = 0; i < measured; ++i) {
            double physicsMs = 0.0;
            tf.push_back(Time([&] { physicsMs = engine.Step(); }));
            te.push_back(physicsMs);
            tb.push_back(Time([&] { bare.Step(); }));
        }
        const double e = Median(te), f = Median(tf), b = Median(tb);
        state.SetIterationTime(e / 1000.0);
        state.counters["engine_ms"] = e;
        state.counters["frame_ms"] = f;
        state.counters["bare_ms"] = b;
        state.counters["ratio"] = e / b;
        NotMeasured(state, {"hash_ms", "step_ms", "share"});
        Results().push_back(
            {std::string(Name(c)) + "/" + std::to_string(boxes), e, f, b, engine.Joints(), bare.Joints()});
    }
}

void BM_Rest(benchmark::State& s) { RunCase(s, Case::Rest); }
void BM_Asleep(benchmark::State& s) { RunCase(s, Case::Asleep); }
void BM_Collapse(benchmark::State& s) { RunCase(s, Case::Collapse); }
void BM_Free(benchmark::State& s) { RunCase(s, Case::Free); }

// The state hash a recording or playback takes after every step, against the step itself, on a wall
// collapsing after the push (every body awake and moving).
void BM_StateHash(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Engine engine(Describe(boxes, true));
        for (int i = 0; i < 100; ++i) engine.Step();
        engine.Push(PushCentre());
        std::vector<double> th, ts;
        std::uint64_t sink = 0;
        for (int i = 0; i < 40; ++i) {
            ts.push_back(engine.Step());
            th.push_back(Time([&] { sink ^= engine.Hash(); }));
        }
        benchmark::DoNotOptimize(sink);
        const double h = Median(th), s = Median(ts);
        state.SetIterationTime(h / 1000.0);
        state.counters["hash_ms"] = h;
        state.counters["step_ms"] = s;
        state.counters["share"] = s > 0.0 ? h / s : 0.0;
        NotMeasured(state, {"engine_ms", "frame_ms", "bare_ms", "ratio"});
        std::printf("state hash %d bodies: %.4f ms, step %.3f ms, %.2f%% of the step\n", boxes, h, s,
                    s > 0.0 ? 100.0 * h / s : 0.0);
    }
}

BENCHMARK(BM_StateHash)->Arg(500)->Arg(2000)->Arg(8000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rest)->Arg(500)->Arg(2000)->Arg(8000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Asleep)->Arg(500)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Collapse)->Arg(500)->Arg(2000)->Arg(8000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Free)->Arg(500)->Arg(2000)->Arg(8000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double worst = 0.0;
    std::printf("\n%-16s %12s %12s %12s %8s %16s\n", "case", "engine ms", "(frame ms)", "bare ms", "ratio",
                "joints left e/b");
    for (const Result& r : Results()) {
        const double ratio = r.bareMs > 0.0 ? r.engineMs / r.bareMs : 0.0;
        worst = std::max(worst, ratio);
        std::printf("%-16s %12.3f %12.3f %12.3f %8.3f %8d/%d\n", r.name.c_str(), r.engineMs, r.frameMs, r.bareMs, ratio,
                    r.engineJoints, r.bareJoints);
    }
    std::printf("physics overhead: %.3f\n", worst);
    // Cost per block at 8,000 blocks over the cost per block at 500, for the engine (bare Bullet beside
    // it): 1 means the step grows linearly with the number of blocks.
    auto find = [](const std::string& name) -> const Result* {
        for (const Result& r : Results())
            if (r.name == name) return &r;
        return nullptr;
    };
    for (const char* c : {"rest", "collapse"}) {
        const Result* small = find(std::string(c) + "/500");
        const Result* large = find(std::string(c) + "/8000");
        if (!small || !large || small->engineMs <= 0.0 || small->bareMs <= 0.0) continue;
        const double engine = (large->engineMs / 8000.0) / (small->engineMs / 500.0);
        const double bare = (large->bareMs / 8000.0) / (small->bareMs / 500.0);
        std::printf("per-body cost 8000/500 %s: %.3f (bare %.3f)\n", c, engine, bare);
    }
    return 0;
}
