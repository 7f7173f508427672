// Contact begin/end messages: who gets them, what they carry, and what removal does to them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/physics/ContactTracker.h"
#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/StateHash.h"

namespace physics_test {
namespace {

using eng::Vec3;

class ContactTest : public PhysicsFixture {};

TEST_F(ContactTest, DroppedBoxReportsOneBeginWithTheImpactSpeed) {
    Ground();
    // Bottom face 1.25 m above the ground: it lands at sqrt(2 g h) = 4.95 m/s.
    eng::GameObject* box = Box("box", {0.0f, 1.75f, 0.0f});
    PhysicsProbe* probe = Probe(box);
    RunFor(2.0);
    ASSERT_EQ(probe->Begins(), 1);
    const auto& hit = probe->contacts[0];
    const float expected = std::sqrt(2.0f * 9.81f * 1.25f);
    EXPECT_NEAR(glm::length(hit.relativeVelocity), expected, 0.15f);
    EXPECT_GT(hit.relativeVelocity.y, 0.0f) << "seen from the falling box, the ground comes up at it";
    EXPECT_EQ(hit.other.Get(), scene().Find("Ground"));
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_FALSE(hit.contacts.empty());
    for (const auto& p : hit.contacts) {
        EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f) << "normal points from the ground towards the box";
        EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
    }
    EXPECT_EQ(probe->Ends(), 0);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
}

TEST_F(ContactTest, BoxesInLineTouchThroughFacesNotThroughEdgesOrCorners) {
    // A floating body among static boxes placed exactly against it: one face neighbour, one diagonal
    // (shared edge) and one corner neighbour.
    eng::GameObject* box = Box("box", Vec3(0.0f));
    Body(box)->useGravity = false;
    eng::GameObject* face = Box("face", {1.0f, 0.0f, 0.0f}, Vec3(1.0f), 0.0f);
    Box("edge", {-1.0f, 1.0f, 0.0f}, Vec3(1.0f), 0.0f);
    Box("corner", {-1.0f, -1.0f, 1.0f}, Vec3(1.0f), 0.0f);
    PhysicsProbe* probe = Probe(box);
    Steps(5);
    ASSERT_EQ(probe->Begins(), 1);
    EXPECT_EQ(probe->contacts[0].other.Get(), face);
    EXPECT_EQ(physics->contactPairCount(), 1);
}

TEST_F(ContactTest, TiltedBoxKeepsItsEdgeContact) {
    Ground();
    // Turned 45 degrees about z it lands on an edge and, balanced, stays on it: an edge contact of a
    // box that is not in line with the ground holds it up.
    eng::GameObject* box = Box("box", {0.0f, 1.0f, 0.0f});
    box->transform().SetRotation(eng::EulerToQuat({0.0f, 0.0f, 45.0f}));
    PhysicsProbe* probe = Probe(box);
    RunFor(3.0);
    EXPECT_EQ(probe->Begins(), 1);
    EXPECT_NEAR(box->transform().position().y, std::sqrt(0.5f), 0.003f);
}

TEST_F(ContactTest, LayerMatrixDecidesWhoCollides) {
    Ground();
    physics->SetLayerCollision(0, 8, false);
    eng::GameObject* ghost = Box("ghost", {0.0f, 0.6f, 0.0f});
    ghost->SetLayer(8);
    eng::GameObject* solid = Box("solid", {3.0f, 0.6f, 0.0f});
    RunFor(0.5);
    EXPECT_LT(ghost->transform().position().y, -0.3f) << "layer 8 falls through the layer-0 ground";
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
    EXPECT_FALSE(physics->GetLayerCollision(8, 0));
    // Moves to other layers that meet the ground keep the box on it; between two layers that collide
    // alike the contact goes on untouched.
    solid->SetLayer(5);
    RunFor(0.6);
    PhysicsProbe* probe = Probe(solid);
    solid->SetLayer(6);
    RunFor(0.3);
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(probe->Begins(), 0);
    EXPECT_EQ(probe->Ends(), 0);
    // Moving the resting box to layer 8 lets it drop too (it was at rest: it is simulated again, not left
    // hanging as a fixed object); allowing the pair again stops the next one.
    ASSERT_TRUE(Body(solid)->IsSleeping()) << "at rest on the ground";
    solid->SetLayer(8);
    RunFor(0.5);
    EXPECT_LT(solid->transform().position().y, 0.0f);
    physics->SetLayerCollision(8, 0, true);
    eng::GameObject* caught = Box("caught", {6.0f, 0.6f, 0.0f});
    caught->SetLayer(8);
    RunFor(0.5);
    EXPECT_NEAR(caught->transform().position().y, 0.5f, 0.02f);
}

// A world of its own with the given settings, at a slow game speed, holding an empty bin: a floor and
// four walls `height` high around a square of `inside` metres.
struct Bin {
    eng::World world;
    eng::PhysicsSystem* physics;

    Bin(const eng::PhysicsSettings& settings, float inside, float height) {
        eng::RegisterPhysicsComponents();
        physics = &world.AddSystem<eng::PhysicsSystem>(settings);
        world.time.timeScale = 0.3f;
        world.time.fixedDeltaTime = 0.3f * 0.03444f;
        auto wall = [&](Vec3 pos, Vec3 size) {
            eng::GameObject* w = world.scene().CreateObject("wall");
            w->transform().SetPosition(pos);
            w->AddComponent<eng::BoxCollider>()->size = size;
        };
        const float side = 0.5f * (inside + 1.0f);
        wall({0.0f, -0.5f, 0.0f}, {inside + 4.0f, 1.0f, inside + 4.0f});
        wall({-side, 0.5f * height, 0.0f}, {1.0f, height, inside + 2.0f});
        wall({side, 0.5f * height, 0.0f}, {1.0f, height, inside + 2.0f});
        wall({0.0f, 0.5f * height, -side}, {inside, height, 1.0f});
        wall({0.0f, 0.5f * height, side}, {inside, height, 1.0f});
    }
};

// Boxes, balls and hull pieces thrown about in a bin.
struct ThrownBin : Bin {
    explicit ThrownBin(const eng::PhysicsSettings& settings) : Bin(settings, 4.0f, 3.0f) {
        eng::Scene& scene = world.scene();
        std::mt19937 random(7);
        auto in = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        for (int i = 0; i < 48; ++i) {
            eng::GameObject* go = scene.CreateObject("thrown");
            go->transform().SetPosition({-1.5f + 0.75f * static_cast<float>(i % 5), 0.6f + 0.45f * static_cast<float>(i / 5),
                                         -1.5f + 0.75f * static_cast<float>((i * 3) % 5)});
            go->transform().SetRotation(eng::EulerToQuat({in(0.0f, 90.0f), in(0.0f, 90.0f), in(0.0f, 90.0f)}));
            switch (i % 3) {
                case 0: go->AddComponent<eng::BoxCollider>()->size = {in(0.4f, 0.9f), in(0.4f, 0.6f), in(0.4f, 0.7f)}; break;
                case 1: go->AddComponent<eng::SphereCollider>()->radius = in(0.1f, 0.25f); break;
                default: {
                    // An irregular piece, as broken blocks make them.
                    auto* hull = go->AddComponent<eng::ConvexCollider>();
                    for (int k = 0; k < 10; ++k) hull->points.push_back({in(-0.3f, 0.3f), in(-0.2f, 0.2f), in(-0.25f, 0.25f)});
                }
            }
            auto* body = go->AddComponent<eng::Rigidbody>();
            body->mass = in(0.5f, 3.0f);
            body->SetVelocity({in(-4.0f, 4.0f), in(-2.0f, 3.0f), in(-4.0f, 4.0f)});
            body->SetAngularVelocity({in(-6.0f, 6.0f), in(-6.0f, 6.0f), in(-6.0f, 6.0f)});
        }
    }
    void Step() { world.Frame(0.03444f); }
};

TEST(ApartAxesTest, PairsLookedAtAlongTheirPartingAxisMoveExactlyAsWithout) {
    // The parting axis only decides sooner that a pair is apart: with it and without it every body must
    // take the same path, step by step, to the bit. A pair wrongly taken for apart (a contact missed for
    // a step) would part the two runs at once. The bin keeps pieces flying past, hitting and resting on
    // one another and on the walls: boxes against boxes (met corner to corner), balls and hulls.
    eng::PhysicsSettings plain;
    plain.apartAxes = false;
    ThrownBin with{eng::PhysicsSettings{}}, without{plain};
    int most = 0;
    for (int step = 0; step < 400; ++step) {
        with.Step();
        without.Step();
        ASSERT_EQ(eng::PhysicsStateHash(*with.physics), eng::PhysicsStateHash(*without.physics)) << "step " << step;
        most = std::max(most, with.physics->contactPairCount());
    }
    EXPECT_GT(most, 40) << "the pieces should pile up against one another";
    EXPECT_EQ(with.physics->contactPairCount(), without.physics->contactPairCount());
}

eng::PhysicsSettings SharedSteps(int stepThreads) {
    eng::PhysicsSettings settings;
    settings.stepThreads = stepThreads;
    settings.stepThreadsFrom = 16;  // share even the lightest step of the heap
    return settings;
}

// A heap of a few hundred boxes and hull pieces thrown into a bin, some welded in pairs, with a
// kinematic paddle sweeping through it: a world large enough for its steps to be shared with threads.
struct ThreadedHeap : Bin {
    eng::GameObject* paddle;
    std::vector<std::string> messages;  ///< every piece's contact begins and ends, in delivery order

    std::vector<eng::GameObject*> pieces;
    std::mt19937 random{11};
    int made = 0;  ///< pieces made so far, which numbers the next

    explicit ThreadedHeap(eng::PhysicsSettings settings) : Bin(settings, 8.0f, 4.0f) {
        eng::Scene& scene = world.scene();
        paddle = scene.CreateObject("paddle");
        paddle->transform().SetPosition({-3.0f, 0.6f, 0.0f});
        paddle->AddComponent<eng::BoxCollider>()->size = {0.4f, 1.2f, 6.0f};
        paddle->AddComponent<eng::Rigidbody>()->isKinematic = true;
        eng::Rigidbody* last = nullptr;
        for (int i = 0; i < 300; ++i) {
            eng::GameObject* go = Piece(i, {-3.0f + 0.85f * static_cast<float>(i % 8),
                                            0.5f + 0.7f * static_cast<float>(i / 64),
                                            -3.0f + 0.85f * static_cast<float>((i / 8) % 8)});
            auto* body = go->GetComponent<eng::Rigidbody>();
            if (i % 5 == 1 && last) {
                // Welded to the piece made before it, wherever that lies: a weld across the heap.
                auto* weld = go->AddComponent<eng::FixedJoint>();
                weld->connectedBody = last;
                weld->enableCollision = false;
                weld->breakForce = In(20.0f, 200.0f);
            }
            last = body;
        }
    }
    explicit ThreadedHeap(int stepThreads) : ThreadedHeap(SharedSteps(stepThreads)) {}

    float In(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    /// A box or hull piece thrown from `at`, logging its contacts.
    eng::GameObject* Piece(int i, Vec3 at) {
        eng::GameObject* go = world.scene().CreateObject("p" + std::to_string(i));
        go->transform().SetPosition(at);
        go->transform().SetRotation(eng::EulerToQuat({In(0.0f, 90.0f), In(0.0f, 90.0f), In(0.0f, 90.0f)}));
        if (i % 2 == 0) {
            go->AddComponent<eng::BoxCollider>()->size = {In(0.3f, 0.6f), In(0.3f, 0.5f), In(0.3f, 0.6f)};
        } else {
            auto* hull = go->AddComponent<eng::ConvexCollider>();
            for (int k = 0; k < 10; ++k) hull->points.push_back({In(-0.3f, 0.3f), In(-0.2f, 0.2f), In(-0.25f, 0.25f)});
        }
        auto* body = go->AddComponent<eng::Rigidbody>();
        body->mass = In(0.5f, 3.0f);
        body->SetVelocity({In(-3.0f, 3.0f), In(-1.0f, 2.0f), In(-3.0f, 3.0f)});
        body->SetAngularVelocity({In(-5.0f, 5.0f), In(-5.0f, 5.0f), In(-5.0f, 5.0f)});
        PhysicsProbe* probe = go->AddComponent<PhysicsProbe>();
        auto log = [this](bool begin) {
            return [this, begin](PhysicsProbe& self, const eng::Collision& c) {
                messages.push_back((begin ? "+" : "-") + self.gameObject().name + " " + c.gameObject->name);
            };
        };
        probe->onEnter = log(true);
        probe->onExit = log(false);
        pieces.push_back(go);
        ++made;
        return go;
    }
    /// Takes out the `n` oldest pieces still there and throws in as many new ones from above.
    void Churn(int n) {
        for (int k = 0; k < n && !pieces.empty(); ++k) {
            world.scene().Destroy(pieces.front());
            pieces.erase(pieces.begin());
            Piece(made, {In(-3.0f, 3.0f), 3.5f, In(-3.0f, 3.0f)});
        }
    }
    void Step(int step) {
        paddle->transform().SetPosition(
            {-3.0f + 6.0f * std::sin(0.01f * static_cast<float>(step)), 0.6f, 0.0f});
        world.Frame(0.03444f);
    }
};

TEST(StepThreadsTest, AHeapSteppedWithThreadsMovesExactlyAsOnOneThread) {
    // Threads share the pairs' narrow phase and the islands' solving; every body must still take the
    // same path, step by step, to the bit, and every contact message come in the same order. Manifolds
    // listed in another order, a pool shared without care, two islands solved into each other or new
    // pairs taken up out of order would part the runs. The heap flies, piles up, breaks
    // welds and is pushed about by a kinematic paddle, which touches several islands at once.
    ThreadedHeap one{0}, shared{3};
    int most = 0;
    for (int step = 0; step < 900; ++step) {
        one.Step(step);
        shared.Step(step);
        ASSERT_EQ(eng::PhysicsStateHash(*one.physics), eng::PhysicsStateHash(*shared.physics))
            << "step " << step;
        ASSERT_EQ(one.physics->contactPairCount(), shared.physics->contactPairCount()) << "step " << step;
        ASSERT_EQ(one.messages, shared.messages) << "step " << step;
        most = std::max(most, one.physics->contactPairCount());
    }
    EXPECT_GT(one.messages.size(), 1000u) << "pieces should begin and end many contacts";
    EXPECT_GT(most, 300) << "the pieces should pile up against one another";
    EXPECT_LT(one.world.scene().FindObjectsOfType<eng::FixedJoint>().size(), 60u)
        << "some welds should break";
}

TEST(PairVersionsTest, PairsPassedOverWhileUnchangedMoveExactlyAsWhenEveryPairIsLookedAt) {
    // The step's walk passes over pairs found apart whose objects have not moved, from a table of the
    // objects' versions. A pair passed over when it should not be (a version stale after a piece
    // went, its cell or its proxy's memory taken by a new piece, a pair moved in the pair array) would
    // miss a contact and part the runs. Pieces are taken out and thrown in all along while the heap
    // settles, on one thread and shared with threads.
    for (const int threads : {0, 3}) {
        SCOPED_TRACE(threads);
        eng::PhysicsSettings plain = SharedSteps(threads);
        plain.pairVersions = false;
        ThreadedHeap with{SharedSteps(threads)}, without{plain};
        for (int step = 0; step < 600; ++step) {
            if (step % 20 == 10) {
                with.Churn(6);
                without.Churn(6);
            }
            with.Step(step);
            without.Step(step);
            ASSERT_EQ(eng::PhysicsStateHash(*with.physics), eng::PhysicsStateHash(*without.physics))
                << "step " << step;
            ASSERT_EQ(with.physics->contactPairCount(), without.physics->contactPairCount()) << "step " << step;
            ASSERT_EQ(with.messages, without.messages) << "step " << step;
        }
        EXPECT_LT(with.physics->awakeBodyCount(), 250) << "a good part of the heap should be at rest";
    }
}

TEST(ContactPairTableTest, KeepsWhatAMapKeepsThroughSweepsAndChurn) {
    // The touching pairs' table against a plain map, through what a pile does to it: pairs begin, are
    // stamped again, end in sweeps and come back, so that given-up slots pile up between refills. A
    // table that loses a pair, keeps one twice or returns the wrong one parts from the map.
    using Table = eng::ContactTracker::PairTable;
    using Pair = eng::ContactTracker::Pair;
    for (const int spread : {8, 300, 5000}) {
        Table table;
        std::map<std::uint64_t, std::uint32_t> model;
        std::mt19937 random(static_cast<unsigned>(spread));
        std::uniform_int_distribution<std::uint32_t> id(0, static_cast<std::uint32_t>(spread));
        for (std::uint32_t round = 1; round <= 60; ++round) {
            for (int k = 0; k < 400; ++k) {
                std::uint32_t x = id(random), y = id(random);
                if (x == y) continue;
                if (x > y) std::swap(x, y);
                const std::uint64_t key = (static_cast<std::uint64_t>(x) << 32) | y;
                auto [kept, fresh] = table.TryEmplace(key, Pair{nullptr, nullptr, round});
                const bool modelFresh = model.emplace(key, round).second;
                ASSERT_EQ(fresh, modelFresh) << "spread " << spread << " round " << round;
                ASSERT_EQ(kept->seen, model[key]) << "the pair kept under the key comes back";
                kept->seen = model[key] = round;
            }
            // A sweep: what was not stamped in the last two rounds ends.
            std::map<std::uint64_t, std::uint32_t> dropped;
            table.EraseIf([&](std::uint64_t key, const Pair& p) {
                if (p.seen + 2 > round) return false;
                dropped.emplace(key, p.seen);
                return true;
            });
            std::map<std::uint64_t, std::uint32_t> expected;
            std::erase_if(model, [&](const auto& kv) {
                if (kv.second + 2 > round) return false;
                expected.insert(kv);
                return true;
            });
            ASSERT_EQ(dropped, expected) << "spread " << spread << " round " << round;
            ASSERT_EQ(table.size(), model.size());
        }
        std::map<std::uint64_t, std::uint32_t> left;
        table.EraseIf([&](std::uint64_t key, const Pair& p) { return left.emplace(key, p.seen).second; });
        EXPECT_EQ(left, model);
        EXPECT_EQ(table.size(), 0u);
    }
}

}  // namespace
}  // namespace physics_test
