// Bodies that hold still rest on their own even while their island is awake, and wake again when
// something moving touches them, their support goes, a neighbour leaves, or they are pushed; welded
// bodies rest and wake together. Piles of hull pieces come to rest on the ground and on blocks without
// sinking.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

class RestTest : public PhysicsFixture {
protected:
    /// Keeps `go` awake without moving it, as a piece that rocks keeps its island awake.
    void KeepAwake(eng::GameObject* go, double gameSeconds) {
        const int n = static_cast<int>(gameSeconds / step() + 0.5);
        for (int i = 0; i < n; ++i) {
            Body(go)->WakeUp();
            Steps(1);
        }
    }
    /// A crate on the ground next to a neighbour it touches, the neighbour kept awake: the crate rests.
    eng::GameObject* RestingBesideAwake(eng::GameObject*& neighbour, float z = 0.0f) {
        if (!scene().Find("Ground")) Ground();
        eng::GameObject* crate = Box("crate", {0.0f, 0.5f, z});
        neighbour = Box("neighbour", {1.0f, 0.5f, z});
        KeepAwake(neighbour, 1.5);
        return crate;
    }
};

TEST_F(RestTest, AStillBodyRestsWhileATouchingNeighbourStaysAwake) {
    eng::GameObject* neighbour = nullptr;
    eng::GameObject* crate = RestingBesideAwake(neighbour);
    EXPECT_FALSE(Body(neighbour)->IsSleeping());
    EXPECT_TRUE(Body(crate)->IsSleeping()) << "held still for longer than the rest delay";
    EXPECT_EQ(physics->awakeBodyCount(), 1);
    EXPECT_GT(physics->contactPairCount(), 0) << "the two still touch";
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.01f);
}

/// A world with resting off: bodies sleep only with Bullet's islands.
struct RestOffWorld {
    bool registered = (eng::RegisterPhysicsComponents(), true);  // before the world is made
    eng::World world;
    eng::PhysicsSystem& physics = world.AddSystem<eng::PhysicsSystem>([] {
        eng::PhysicsSettings settings;
        settings.restDelay = 0.0f;
        return settings;
    }());
    /// A unit crate, or with mass 0 a wide fixed ground slab.
    eng::GameObject* Box(const char* name, Vec3 at, float mass) {
        eng::GameObject* go = world.scene().CreateObject(name);
        go->transform().SetPosition(at);
        go->AddComponent<eng::BoxCollider>()->size = mass > 0.0f ? Vec3(1.0f) : Vec3(200.0f, 1.0f, 200.0f);
        if (mass > 0.0f) go->AddComponent<eng::Rigidbody>()->mass = mass;
        return go;
    }
    /// Runs `frames` frames keeping `go` awake.
    void KeepAwake(eng::GameObject* go, int frames, float frame) {
        for (int i = 0; i < frames; ++i) {
            go->GetComponent<eng::Rigidbody>()->WakeUp();
            world.Frame(frame);
        }
    }
};

TEST(RestOffTest, WithoutARestDelayTheIslandKeepsEveryBodyAwake) {
    RestOffWorld w;
    w.world.time.timeScale = 0.3f;
    w.world.time.fixedDeltaTime = 0.3f * 0.03444f;
    w.Box("ground", {0.0f, -0.5f, 0.0f}, 0.0f);
    eng::GameObject* crate = w.Box("crate", {0.0f, 0.5f, 0.0f}, 1.0f);
    eng::GameObject* neighbour = w.Box("neighbour", {1.0f, 0.5f, 0.0f}, 1.0f);
    w.KeepAwake(neighbour, 150, 0.03444f);
    EXPECT_FALSE(crate->GetComponent<eng::Rigidbody>()->IsSleeping()) << "one island, awake as a whole";
    EXPECT_EQ(w.physics.awakeBodyCount(), 2);
}

TEST(RestOffTest, ABodyNearAnAwakeOneButNotTouchingItFallsAsleepOnItsOwn) {
    // Islands are joined by touching, not by overlapping bounds: a crate 3 cm from a neighbour kept
    // awake (their bounds overlap through the collision margins) sleeps by itself.
    RestOffWorld w;
    w.Box("ground", {0.0f, -0.5f, 0.0f}, 0.0f);
    eng::GameObject* crate = w.Box("crate", {0.0f, 0.5f, 0.0f}, 1.0f);
    eng::GameObject* neighbour = w.Box("neighbour", {1.03f, 0.5f, 0.0f}, 1.0f);
    eng::GameObject* touching = w.Box("touching", {1.03f, 1.5f, 0.0f}, 1.0f);  // lies on the neighbour
    w.KeepAwake(neighbour, 200, 1.0f / 60.0f);
    EXPECT_TRUE(crate->GetComponent<eng::Rigidbody>()->IsSleeping()) << "an island of its own";
    EXPECT_FALSE(touching->GetComponent<eng::Rigidbody>()->IsSleeping()) << "in the awake body's island";
    EXPECT_EQ(w.physics.awakeBodyCount(), 2);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.01f);
}

TEST_F(RestTest, ARestingBodyWakesWhenHitAndHoldsWhatIsLaidOnIt) {
    eng::GameObject* neighbour = nullptr;
    eng::GameObject* crate = RestingBesideAwake(neighbour);
    ASSERT_TRUE(Body(crate)->IsSleeping());
    // Laid on gently: the crate carries it like the ground would, nothing sinks.
    eng::GameObject* slab = Box("slab", {0.0f, 1.26f, 0.0f}, {0.5f, 0.5f, 0.5f}, 1.0f);
    RunFor(1.0);
    EXPECT_NEAR(slab->transform().position().y, 1.25f, 0.02f) << "no sinking into a resting body";
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.01f);
    // A hit from above at several metres a second wakes it.
    eng::GameObject* ball = Ball("ball", {-0.4f, 4.0f, -0.4f}, 0.1f, 5.0f);  // beside the slab
    Body(ball)->SetVelocity({0.0f, -6.0f, 0.0f});
    bool woke = false;
    for (int i = 0; i < 80 && !woke; ++i) {
        Steps(1);
        woke = !Body(crate)->IsSleeping();
    }
    EXPECT_TRUE(woke) << "the ball's hit wakes the resting crate";
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

TEST_F(RestTest, ANeighbourTremblingInPlaceLeavesARestingBodyRestingOneSlidingPastWakesIt) {
    // The neighbour rubs along the resting crate's side at 0.6 m/s, twice the speed of a touch that
    // wakes. Trembling (the way turns every step, as a piece wedged in a pile is given speeds by the
    // solver that take it nowhere) it gets nowhere and the crate rests on; sliding on, it wakes it.
    eng::GameObject* neighbour = nullptr;
    eng::GameObject* crate = RestingBesideAwake(neighbour);
    ASSERT_TRUE(Body(crate)->IsSleeping());
    for (int i = 0; i < 60; ++i) {
        Body(neighbour)->SetVelocity({0.0f, 0.0f, i % 2 ? 0.6f : -0.6f});
        Steps(1);
    }
    EXPECT_TRUE(Body(crate)->IsSleeping()) << "trembling in place";
    bool woke = false;
    for (int i = 0; i < 30 && !woke; ++i) {
        Body(neighbour)->SetVelocity({0.0f, 0.0f, 0.6f});
        Steps(1);
        woke = !Body(crate)->IsSleeping();
    }
    EXPECT_TRUE(woke) << "sliding past";
}

TEST_F(RestTest, AShotMadeAgainstARestingBodyWakesItAtOnce) {
    // A piece made where it touches a resting crate and moving into it fast (a shot fired point-blank)
    // has no way behind it to judge by: its speed alone tells, and the crate wakes in the first step.
    eng::GameObject* neighbour = nullptr;
    eng::GameObject* crate = RestingBesideAwake(neighbour);
    ASSERT_TRUE(Body(crate)->IsSleeping());
    eng::GameObject* shot = Ball("shot", {-0.58f, 0.5f, 0.0f}, 0.1f, 2.0f);
    Body(shot)->SetVelocity({8.0f, 0.0f, 0.0f});
    Steps(1);
    EXPECT_FALSE(Body(crate)->IsSleeping());
}

TEST_F(RestTest, ARestingBodyFallsWhenItsSupportMovesAwayOrLeaves) {
    struct Case {
        const char* name;
        bool remove;  // the support is destroyed instead of pushed away
    };
    Ground();
    float z = 0.0f;
    for (const Case c : {Case{"pushed away", false}, Case{"destroyed", true}}) {
        SCOPED_TRACE(c.name);
        z += 10.0f;  // each case well away from the last
        eng::GameObject* support = Box("support", {0.0f, 0.5f, z}, Vec3(1.0f), 1.0f);
        eng::GameObject* crate = Box("crate", {0.0f, 1.5f, z}, Vec3(0.6f), 0.5f);
        eng::GameObject* neighbour = Box("neighbour", {1.0f, 0.5f, z});
        KeepAwake(neighbour, 1.5);
        ASSERT_TRUE(Body(crate)->IsSleeping());
        if (c.remove) {
            scene().Destroy(support);
        } else {
            Body(support)->SetVelocity({0.0f, 0.0f, 6.0f});
        }
        RunFor(1.5);
        EXPECT_NEAR(crate->transform().position().y, 0.3f, 0.03f) << "it fell to the ground";
        scene().Destroy(crate);
        scene().Destroy(neighbour);
        if (!c.remove) scene().Destroy(support);
        Steps(1);
    }
}

TEST_F(RestTest, PushesAndMovesWakeARestingBody) {
    struct Case {
        const char* name;
        std::function<void(eng::GameObject*)> act;
    };
    const Case cases[] = {
        {"force", [](eng::GameObject* go) { Body(go)->AddForce({0.0f, 400.0f, 0.0f}, eng::ForceMode::Force); }},
        {"torque", [](eng::GameObject* go) { Body(go)->AddTorque({0.0f, 30.0f, 0.0f}, eng::ForceMode::Impulse); }},
        {"velocity", [](eng::GameObject* go) { Body(go)->SetVelocity({0.0f, 8.0f, 0.0f}); }},
        {"explosion",
         [](eng::GameObject* go) {
             Body(go)->AddExplosionForce(5.0f, go->transform().position() - Vec3(0.0f, 1.0f, 0.0f), 4.0f, 0.0f,
                                         eng::ForceMode::VelocityChange);
         }},
        {"teleport", nullptr},  // moved up by two metres (below)
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        z += 10.0f;
        eng::GameObject* neighbour = nullptr;
        eng::GameObject* crate = RestingBesideAwake(neighbour, z);
        ASSERT_TRUE(Body(crate)->IsSleeping());
        if (std::string(c.name) == "teleport") {
            crate->transform().SetPosition({0.0f, 2.0f, z});
        } else {
            c.act(crate);
        }
        Steps(3);
        EXPECT_FALSE(Body(crate)->IsSleeping());
        const float turned = 2.0f * std::acos(std::min(1.0f, std::abs(crate->transform().rotation().w)));
        const float moved = glm::length(crate->transform().position() - Vec3(0.0f, 0.5f, z)) + turned;
        EXPECT_GT(moved, 0.01f) << "it moves like a simulated body again";
        RunFor(4.0);
        EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f) << "and lands back on the ground";
        scene().Destroy(crate);
        scene().Destroy(neighbour);
    }
}

TEST_F(RestTest, WeldedBodiesRestAndWakeTogether) {
    Ground();
    eng::GameObject* a = Box("a", {0.0f, 0.5f, 0.0f});
    eng::GameObject* b = Box("b", {0.0f, 1.5f, 0.0f});
    eng::GameObject* c = Box("c", {0.0f, 2.5f, 0.0f});
    Weld(b, a);
    Weld(c, b);
    eng::GameObject* neighbour = Box("neighbour", {1.0f, 0.5f, 0.0f});
    KeepAwake(neighbour, 2.0);
    EXPECT_TRUE(Body(a)->IsSleeping());
    EXPECT_TRUE(Body(b)->IsSleeping());
    EXPECT_TRUE(Body(c)->IsSleeping());
    Body(a)->WakeUp();
    Steps(1);
    EXPECT_FALSE(Body(c)->IsSleeping()) << "woken through the welds";
    // Pushed at the top, the welded column tips as one.
    Body(c)->AddForce({40.0f, 0.0f, 0.0f}, eng::ForceMode::Impulse);
    RunFor(0.3);
    EXPECT_GT(b->transform().position().x, 0.02f) << "the middle block moved with the top";
}

TEST_F(RestTest, BodiesHoldingEachOtherUpRestTogether) {
    // A sandwich: a loose block between two blocks welded to each other. The loose block lies on a
    // welded one and the other welded one lies on it, so neither can rest while the other is simulated;
    // still together, they rest together, and wake together when hit.
    Ground();
    eng::GameObject* bottom = Box("bottom", {0.0f, 0.5f, 0.0f}, Vec3(1.0f, 1.0f, 3.0f), 1.0f);
    eng::GameObject* loose = Box("loose", {0.0f, 1.5f, 0.0f}, Vec3(1.0f), 1.0f);
    eng::GameObject* top = Box("top", {0.0f, 2.5f, 0.0f}, Vec3(1.0f, 1.0f, 3.0f), 1.0f);
    Weld(top, bottom);
    eng::GameObject* neighbour = Box("neighbour", {1.0f, 0.5f, 0.0f});
    KeepAwake(neighbour, 2.0);
    for (eng::GameObject* go : {bottom, loose, top}) {
        SCOPED_TRACE(go->name);
        EXPECT_TRUE(Body(go)->IsSleeping());
    }
    EXPECT_NEAR(loose->transform().position().y, 1.5f, 0.01f);
    EXPECT_NEAR(top->transform().position().y, 2.5f, 0.01f) << "nothing sank";
    // Woken without moving, the loose block leaves what lies on it resting: a piece trembling in a
    // pile must not keep waking everything above it.
    Body(loose)->WakeUp();
    Steps(1);
    EXPECT_FALSE(Body(loose)->IsSleeping());
    Steps(2);
    EXPECT_TRUE(Body(top)->IsSleeping());
    // Pushed, it slides from under the resting top, which wakes, and the bottom with it through the
    // weld.
    Body(loose)->AddForce({0.0f, 0.0f, 2.0f}, eng::ForceMode::Impulse);
    Steps(3);
    EXPECT_FALSE(Body(bottom)->IsSleeping());
    EXPECT_FALSE(Body(top)->IsSleeping());
}

TEST_F(RestTest, AnAwakeBodyKeepsAwakeWhatLiesOnItNotWhatItLiesOn) {
    // Two sandwiches as above (they rest only as stacks). On the first a block creeps along: it lies on
    // the sandwich, which rests under it. The second stands on a slab that creeps: nothing of it may
    // rest on a simulated support.
    Ground();
    auto sandwich = [&](float x, float base) {
        std::vector<eng::GameObject*> s = {Box("bottom", {x, base + 0.5f, 0.0f}, Vec3(1.0f, 1.0f, 3.0f), 1.0f),
                                           Box("loose", {x, base + 1.5f, 0.0f}, Vec3(1.0f), 1.0f),
                                           Box("top", {x, base + 2.5f, 0.0f}, Vec3(1.0f, 1.0f, 3.0f), 1.0f)};
        Weld(s[2], s[0]);
        return s;
    };
    const std::vector<eng::GameObject*> under = sandwich(0.0f, 0.0f);
    eng::GameObject* rocker = Box("rocker", {0.0f, 3.5f, 0.0f});
    eng::GameObject* slab = Box("slab", {6.0f, 0.25f, 0.0f}, Vec3(3.0f, 0.5f, 5.0f), 4.0f);
    const std::vector<eng::GameObject*> over = sandwich(6.0f, 0.5f);
    for (int i = 0; i < static_cast<int>(2.0 / step()); ++i) {
        // Slower than a touch that wakes a resting body, faster than holding still.
        Body(rocker)->SetVelocity({0.0f, 0.0f, 0.1f});
        Body(slab)->SetVelocity({0.0f, 0.0f, 0.1f});
        Steps(1);
    }
    for (eng::GameObject* go : under) {
        SCOPED_TRACE(go->name);
        EXPECT_TRUE(Body(go)->IsSleeping()) << "under the awake block";
    }
    EXPECT_FALSE(Body(rocker)->IsSleeping());
    EXPECT_NEAR(rocker->transform().position().y, 3.5f, 0.01f) << "held up by the resting stack";
    for (eng::GameObject* go : over) {
        SCOPED_TRACE(go->name);
        EXPECT_FALSE(Body(go)->IsSleeping()) << "on the awake slab";
    }
}

TEST_F(RestTest, ABodyInADeepOverlapRestsOnceTheOverlapHoldsItsDepthNotWhileItIsPushedOut) {
    // A crate squeezed between the ground and a fixed lid 3 cm lower than its top cannot be pushed out:
    // its overlap keeps its depth and the crate its place, and it rests beside a neighbour kept awake
    // (a wedged piece waited on for seconds keeps a settled pile simulated). A crate set 1.5 cm into
    // the ground is pushed out without speed: it must not rest sunk.
    Ground();
    Box("lid", {0.0f, 1.47f, 0.0f}, Vec3(1.0f), 0.0f);
    eng::GameObject* crate = Box("crate", {0.0f, 0.5f, 0.0f});
    eng::GameObject* sunk = Box("sunk", {-3.0f, 0.485f, 0.0f});
    eng::GameObject* neighbour = Box("neighbour", {1.0f, 0.5f, 0.0f});
    KeepAwake(neighbour, 1.0);
    EXPECT_TRUE(Body(crate)->IsSleeping());
    const float y = crate->transform().position().y;
    EXPECT_NEAR(crate->transform().position().x, 0.0f, 0.01f);
    EXPECT_GT(y, 0.465f) << "squeezed no deeper than the lid overlaps it";
    EXPECT_TRUE(Body(sunk)->IsSleeping());
    EXPECT_NEAR(sunk->transform().position().y, 0.5f, 0.004f) << "pushed out of the ground before resting";
    KeepAwake(neighbour, 1.0);
    EXPECT_TRUE(Body(crate)->IsSleeping());
    EXPECT_EQ(crate->transform().position().y, y) << "it holds where it rested";
}

// A body that keeps moving slowly while it lies on something (a piece nudged by its awake neighbours, a
// weld and a contact fighting) rests once it has been slow for a while, though it never keeps within
// the rest distance; moving as slowly with nothing under it, it stays simulated, also inside a trigger
// (whose overlap holds nothing up).
TEST_F(RestTest, ASlowCreepingBodyRestsOnlyWhileLyingOnSomething) {
    Ground();
    eng::GameObject* field = Box("field", {40.0f, 5.0f, 0.0f}, Vec3(6.0f), 0.0f);
    field->GetComponent<eng::Collider>()->isTrigger = true;
    struct Case {
        const char* name;
        float x, y;
        bool lying;
    };
    const Case cases[] = {{"creeping on the ground", 0.0f, 0.5f, true},
                          {"drifting in the air", 20.0f, 5.0f, false},
                          {"drifting inside a trigger", 40.0f, 5.0f, false}};
    std::vector<eng::GameObject*> crates;
    for (const Case& c : cases) {
        eng::GameObject* crate = Box(c.name, {c.x, c.y, 0.0f});
        Body(crate)->useGravity = c.lying;
        crates.push_back(crate);
    }
    // Driven at 0.25 m/s, below the wake speed: on the ground friction slows it to about 0.2 m/s in each
    // step, some 9 cm every rest delay. For the first second it is driven whatever it does (which
    // wakes it), then only while it is awake.
    for (int i = 0; i < static_cast<int>(2.5 / step()); ++i) {
        for (eng::GameObject* crate : crates)
            if (i * step() < 1.0f || !Body(crate)->IsSleeping()) Body(crate)->SetVelocity({0.25f, 0.0f, 0.0f});
        Steps(1);
    }
    for (std::size_t i = 0; i < crates.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Body(crates[i])->IsSleeping(), cases[i].lying);
    }
}

// A tall post of two welded halves standing on its end with a lean starts to tip slowly (about a second
// below the wake speed): it falls all the way over rather than resting at a lean. Only its foot touches
// anything, on an edge; its upper half hangs on the weld.
TEST_F(RestTest, ASlowlyTippingWeldedPostFallsAllTheWay) {
    Ground();
    const eng::Quat lean = glm::angleAxis(glm::radians(5.5f), Vec3(0.0f, 0.0f, 1.0f));
    eng::GameObject* foot = Box("foot", lean * Vec3(0.0f, 0.6f, 0.0f), {0.2f, 1.2f, 0.2f});
    eng::GameObject* top = Box("top", lean * Vec3(0.0f, 1.8f, 0.0f), {0.2f, 1.2f, 0.2f});
    for (eng::GameObject* go : {foot, top}) go->transform().SetRotation(lean);
    Weld(top, foot);
    RunFor(8.0);
    EXPECT_LT(top->transform().position().y, 0.3f) << "lying on the ground";
    EXPECT_EQ(physics->awakeBodyCount(), 0);
}

// Irregular hull pieces dropped in heaps on the ground and on a fixed block: every one comes to rest,
// none below the ground or inside the block, and the heap keeps its height.
TEST_F(RestTest, HullPiecesComeToRestOnGroundAndBlockWithoutSinking) {
    Ground();
    Box("block", {3.0f, 0.5f, 0.0f}, Vec3(1.0f), 0.0f);  // fixed
    const std::vector<Vec3> points = {{-0.15f, -0.1f, -0.12f}, {0.16f, -0.1f, -0.1f}, {0.0f, -0.1f, 0.17f},
                                      {0.02f, 0.14f, 0.0f},    {-0.1f, 0.05f, 0.1f},  {0.12f, 0.04f, 0.08f}};
    std::vector<eng::GameObject*> pieces;
    for (int i = 0; i < 48; ++i) {
        const bool onBlock = i % 3 == 0;
        // Dropped apart from one another (no piece starts inside another), in layers.
        const int k = i / 3;
        const float x = onBlock ? 3.0f + 0.3f * static_cast<float>(k % 2) - 0.15f : 0.45f * static_cast<float>(i % 4);
        const float z = onBlock ? 0.3f * static_cast<float>((k / 2) % 2) - 0.15f : 0.45f * static_cast<float>((i / 4) % 3) - 0.45f;
        const float layer = onBlock ? static_cast<float>(k / 4) : static_cast<float>(i / 12);
        eng::GameObject* go = scene().CreateObject("piece " + std::to_string(i));
        go->transform().SetPosition({x, (onBlock ? 1.3f : 0.3f) + 0.45f * layer, z});
        go->transform().SetRotation(glm::angleAxis(0.7f * static_cast<float>(i), glm::normalize(Vec3(1.0f, 2.0f, 0.5f))));
        go->AddComponent<eng::ConvexCollider>()->points = points;
        go->AddComponent<eng::Rigidbody>()->mass = 0.2f;
        pieces.push_back(go);
    }
    RunFor(8.0);
    EXPECT_EQ(physics->awakeBodyCount(), 0) << "the heaps settle";
    // The collision shape is the hull with its corners rounded by its margin, a tenth of the piece's
    // thinnest extent (0.24 m): a piece lying on a sharp corner has that corner of its points this deep
    // in what it lies on, while its shape only touches it.
    const float rounded = 0.024f;
    float highestOnBlock = 0.0f;
    for (eng::GameObject* go : pieces) {
        SCOPED_TRACE(go->name);
        const Vec3 p = go->transform().position();
        // The lowest hull point in the world.
        float lowest = 1e9f;
        for (const Vec3& q : points) lowest = std::min(lowest, (go->transform().rotation() * q + p).y);
        EXPECT_GT(lowest, -rounded) << "not sunk into the ground";
        const bool over = std::abs(p.x - 3.0f) < 0.5f && std::abs(p.z) < 0.5f;
        if (over) {
            EXPECT_GT(lowest, 1.0f - rounded) << "not sunk into the block";
            highestOnBlock = std::max(highestOnBlock, p.y);
        }
    }
    EXPECT_GT(highestOnBlock, 1.1f) << "pieces stay on the block";
}

}  // namespace
}  // namespace physics_test
