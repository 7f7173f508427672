// Contact and trigger messages arrive in a fixed order with fixed content, whatever way the world finds
// overlaps or takes bodies out: one log of every message of a scene, step by step, compared with the
// expected log. The scenes cover a field growing over resting bricks, bodies removed inside a field, a
// field removed with bodies inside, a body moving out of a field, and bodies removed from a pile. Many
// fields at once, whose overlaps are found side by side on worker threads, give the very messages found
// one field after another; a batch of hundreds of bodies that look for their neighbours only in the next
// step meets what bodies looking as they are added meet.

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "platform/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using eng::Vec3;

/// Appends every physics message its object receives to one shared log, as
/// "<step> <receiver> <kind> <other>", kinds enter/exit (triggers) and begin/end (contacts).
class LogProbe : public eng::Component {
public:
    std::vector<std::string>* log = nullptr;
    const int* step = nullptr;
    void OnTriggerEnter(eng::Collider& other) override { Add("enter", other.gameObject().name); }
    void OnTriggerExit(eng::Collider& other) override { Add("exit", other.gameObject().name); }
    void OnCollisionEnter(const eng::Collision& c) override { Add("begin", c.gameObject->name); }
    void OnCollisionExit(const eng::Collision& c) override { Add("end", c.gameObject->name); }
    static void Attach(eng::GameObject* go, std::vector<std::string>& log, const int& step) {
        auto* p = go->AddComponent<LogProbe>();
        p->log = &log;
        p->step = &step;
    }

private:
    void Add(const char* kind, const std::string& other) {
        std::ostringstream s;
        s << *step << ' ' << gameObject().name << ' ' << kind << ' ' << other;
        log->push_back(s.str());
    }
};

/// One scene of the table: a fresh world, its log, and helpers for the scripts.
class MessageScene : public PhysicsFixture {
public:
    void TestBody() override {}
    using PhysicsFixture::Ball;
    using PhysicsFixture::Box;
    using PhysicsFixture::Ground;
    using PhysicsFixture::physics;
    using PhysicsFixture::scene;
    void Listen(eng::GameObject* go) { LogProbe::Attach(go, log, stepNo); }
    void Run(int n) {
        for (int i = 0; i < n; ++i) {
            ++stepNo;
            Steps(1);
        }
    }
    eng::GameObject* Field(const char* name, Vec3 at, float radius) {
        eng::GameObject* f = scene().CreateObject(name);
        f->transform().SetPosition(at);
        auto* s = f->AddComponent<eng::SphereCollider>();
        s->isTrigger = true;
        s->radius = radius;
        Listen(f);
        return f;
    }
    /// A row of `n` half-metre bricks along x on the ground, left to settle and sleep, each listening.
    std::vector<eng::GameObject*> Bricks(int n) {
        std::vector<eng::GameObject*> bricks;
        for (int i = 0; i < n; ++i) {
            const std::string name = "brick" + std::to_string(i);
            eng::GameObject* b = Box(name.c_str(), {i * 0.6f - 0.3f * (n - 1), 0.25f, 0.0f}, Vec3(0.5f));
            bricks.push_back(b);
        }
        RunFor(3.0);
        for (eng::GameObject* b : bricks) Listen(b);
        return bricks;
    }
    /// The log with the messages of one step in a canonical order. Within a step the order in which
    /// different pairs are reported is the physics library's own and carries no meaning; what counts is
    /// on which step each message comes, and that both sides of a pair hear of it one after the other,
    /// the trigger (or the first collider) first. So a pair's two lines stay together as one block, and
    /// the blocks of a step are sorted.
    std::string Log() const {
        std::string out;
        std::size_t i = 0;
        while (i < log.size()) {
            const std::string step = log[i].substr(0, log[i].find(' '));
            std::vector<std::string> blocks;
            while (i < log.size() && log[i].substr(0, log[i].find(' ')) == step) {
                std::string block = log[i] + "\n";
                if (i + 1 < log.size() && Mirrors(log[i], log[i + 1])) block += log[++i] + "\n";
                blocks.push_back(block);
                ++i;
            }
            std::sort(blocks.begin(), blocks.end());
            for (const std::string& b : blocks) out += b;
        }
        return out;
    }
    // "s a k b" followed by "s b k a": the two sides of one message.
    static bool Mirrors(const std::string& x, const std::string& y) {
        std::istringstream a(x), b(y);
        std::string s1, r1, k1, o1, s2, r2, k2, o2;
        a >> s1 >> r1 >> k1 >> o1;
        b >> s2 >> r2 >> k2 >> o2;
        return s1 == s2 && k1 == k2 && r1 == o2 && o1 == r2;
    }

    std::vector<std::string> log;
    int stepNo = 0;
};

TEST(MessageOrderTest, TriggerAndContactMessagesKeepTheirOrderAndContent) {
    struct Case {
        const char* name;
        std::function<void(MessageScene&)> script;
        const char* expected;
    };
    const Case cases[] = {
        {"field growing over resting bricks",
         [](MessageScene& t) {
             t.Ground();
             t.Bricks(5);
             eng::GameObject* f = t.Field("field", {0.0f, 0.25f, 2.0f}, 0.5f);
             t.Run(2);
             for (float r : {1.8f, 2.3f, 2.8f}) {
                 f->GetComponent<eng::SphereCollider>()->radius = r;
                 t.Run(2);
             }
         },
         "1 field enter Ground\n"
         "3 field enter brick1\n"
         "3 brick1 enter field\n"
         "3 field enter brick2\n"
         "3 brick2 enter field\n"
         "3 field enter brick3\n"
         "3 brick3 enter field\n"
         "5 field enter brick0\n"
         "5 brick0 enter field\n"
         "5 field enter brick4\n"
         "5 brick4 enter field\n"},
        {"bodies removed inside a field",
         [](MessageScene& t) {
             t.Ground();
             std::vector<eng::GameObject*> b = t.Bricks(5);
             t.Field("field", {0.0f, 0.25f, 0.0f}, 1.0f);
             t.Run(2);
             t.scene().Destroy(b[2]);
             t.scene().Destroy(b[1]->GetComponent<eng::Rigidbody>());
             t.Run(3);
             b[4]->transform().SetPosition({5.0f, 0.25f, 0.0f});
             t.Run(2);
         },
         "1 field enter Ground\n"
         "1 field enter brick0\n"
         "1 brick0 enter field\n"
         "1 field enter brick1\n"
         "1 brick1 enter field\n"
         "1 field enter brick2\n"
         "1 brick2 enter field\n"
         "1 field enter brick3\n"
         "1 brick3 enter field\n"
         "1 field enter brick4\n"
         "1 brick4 enter field\n"
         "6 brick4 end Ground\n"
         "6 field exit brick4\n"
         "6 brick4 exit field\n"
         "7 brick4 begin Ground\n"},
        {"field removed while bodies are inside",
         [](MessageScene& t) {
             t.Ground();
             t.Bricks(3);
             eng::GameObject* f = t.Field("field", {0.0f, 0.25f, 0.0f}, 1.0f);
             t.Run(2);
             t.scene().Destroy(f);
             t.Run(3);
         },
         "1 field enter Ground\n"
         "1 field enter brick0\n"
         "1 brick0 enter field\n"
         "1 field enter brick1\n"
         "1 brick1 enter field\n"
         "1 field enter brick2\n"
         "1 brick2 enter field\n"},
        {"body moving out of a field",
         [](MessageScene& t) {
             t.physics->SetGravity(Vec3(0.0f));
             t.Field("field", {0.0f, 0.0f, 0.0f}, 1.0f);
             eng::GameObject* ball = t.Ball("ball", {0.0f, 0.0f, 0.0f}, 0.2f);
             t.Listen(ball);
             t.Run(1);
             ball->GetComponent<eng::Rigidbody>()->SetVelocity({6.0f, 0.0f, 0.0f});
             t.Run(30);
         },
         "1 field enter ball\n"
         "1 ball enter field\n"
         "22 field exit ball\n"
         "22 ball exit field\n"},
        {"bodies removed from a pile",
         [](MessageScene& t) {
             eng::GameObject* g = t.Ground();
             t.Listen(g);
             t.Listen(t.Box("bottom", {0.0f, 0.5f, 0.0f}));
             eng::GameObject* middle = t.Box("middle", {0.0f, 1.5f, 0.0f});
             t.Listen(middle);
             t.Listen(t.Box("top", {0.0f, 2.5f, 0.0f}));
             t.Run(4);
             t.scene().Destroy(middle);
             t.Run(60);
         },
         "1 bottom begin Ground\n"
         "1 Ground begin bottom\n"
         "1 bottom begin middle\n"
         "1 middle begin bottom\n"
         "1 middle begin top\n"
         "1 top begin middle\n"
         "50 bottom begin top\n"
         "50 top begin bottom\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageScene t;
        c.script(t);
        EXPECT_EQ(t.Log(), c.expected);
    }
}

/// A world of its own settings: bricks, hull pieces and balls on the ground under a hundred growing
/// sphere fields, some of which go away, as a thousand charges going off make them.
struct FieldsWorld {
    bool registered = (eng::RegisterPhysicsComponents(), true);  // before the world is made
    eng::World world;
    eng::PhysicsSystem* physics;
    std::vector<std::string> log;
    int stepNo = 0;
    std::vector<eng::GameObject*> fields, bodies;

    explicit FieldsWorld(int triggerThreads) {
        eng::PhysicsSettings settings;
        settings.triggerThreads = triggerThreads;
        physics = &world.AddSystem<eng::PhysicsSystem>(settings);
        world.time.timeScale = 0.3f;
        world.time.fixedDeltaTime = 0.3f * 0.03444f;
        eng::Scene& scene = world.scene();
        eng::GameObject* ground = scene.CreateObject("Ground");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<eng::BoxCollider>()->size = {40.0f, 1.0f, 40.0f};
        std::mt19937 random(11);
        auto in = [&random](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(random);
        };
        for (int i = 0; i < 64; ++i) {
            eng::GameObject* b = scene.CreateObject("body" + std::to_string(i));
            b->transform().SetPosition(
                {-4.0f + static_cast<float>(i % 8), 0.3f, -4.0f + static_cast<float>(i / 8)});
            switch (i % 4) {
                case 0:
                    b->AddComponent<eng::SphereCollider>()->radius = 0.25f;
                    break;
                case 1: {
                    auto* hull = b->AddComponent<eng::ConvexCollider>();
                    for (int k = 0; k < 10; ++k)
                        hull->points.push_back({in(-0.3f, 0.3f), in(-0.25f, 0.25f), in(-0.3f, 0.3f)});
                    break;
                }
                default:
                    b->AddComponent<eng::BoxCollider>()->size = Vec3(0.5f);
            }
            b->AddComponent<eng::Rigidbody>();
            Listen(b);
            bodies.push_back(b);
        }
        Listen(ground);
        for (int i = 0; i < 100; ++i) {
            eng::GameObject* f = scene.CreateObject("field" + std::to_string(i));
            f->transform().SetPosition({in(-5.0f, 4.0f), in(0.0f, 1.0f), in(-5.0f, 4.0f)});
            auto* s = f->AddComponent<eng::SphereCollider>();
            s->isTrigger = true;
            s->radius = 0.1f;
            Listen(f);
            fields.push_back(f);
        }
    }
    void Listen(eng::GameObject* go) { LogProbe::Attach(go, log, stepNo); }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            ++stepNo;
            for (std::size_t k = 0; k < fields.size(); ++k)
                if (fields[k])
                    fields[k]->GetComponent<eng::SphereCollider>()->radius +=
                        0.02f * static_cast<float>(1 + k % 5);
            world.Frame(0.03444f);
        }
    }
};

TEST(MessageOrderTest, ManyFieldsFoundSideBySideGiveTheMessagesFoundOneByOne) {
    FieldsWorld alone(0), side(3);
    for (FieldsWorld* w : {&alone, &side}) {
        w->Run(10);
        // Fields and bodies leave while inside one another; a ball is thrown through the rest.
        for (std::size_t k = 0; k < w->fields.size(); k += 7) {
            w->world.scene().Destroy(w->fields[k]);
            w->fields[k] = nullptr;
        }
        for (std::size_t k = 3; k < w->bodies.size(); k += 9) w->world.scene().Destroy(w->bodies[k]);
        w->bodies[0]->GetComponent<eng::Rigidbody>()->SetVelocity({8.0f, 3.0f, 2.0f});
        w->Run(25);
    }
    EXPECT_GT(alone.log.size(), 1000u) << "the fields should meet many bodies";
    ASSERT_EQ(alone.log.size(), side.log.size());
    for (std::size_t i = 0; i < alone.log.size(); ++i)
        ASSERT_EQ(alone.log[i], side.log[i]) << "message " << i;
}

/// A world that settles a hundred bodies, then gets four hundred more in one go, as bricks breaking
/// into pieces make them: bricks, hull pieces and balls in a heap on and beside the settled ones,
/// some welded in pairs with collisions between them off. Every message of the steps after the batch
/// is logged.
struct BatchOfBodies {
    bool registered = (eng::RegisterPhysicsComponents(), true);  // before the world is made
    eng::World world;
    std::vector<std::string> log;
    int stepNo = 0;

    explicit BatchOfBodies(int pairsAtStepFrom) {
        eng::PhysicsSettings settings;
        settings.pairsAtStepFrom = pairsAtStepFrom;
        settings.restDelay = 0.0f;  // the settled bodies stay awake, still inside their bounds
        eng::PhysicsSystem* physics = &world.AddSystem<eng::PhysicsSystem>(settings);
        world.time.fixedDeltaTime = 0.0103f;
        eng::Scene& scene = world.scene();
        eng::GameObject* ground = scene.CreateObject("Ground");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<eng::BoxCollider>()->size = {40.0f, 1.0f, 40.0f};
        LogProbe::Attach(ground, log, stepNo);
        std::mt19937 random(5);
        auto in = [&random](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(random);
        };
        auto grid = [](int i, float y) {
            return Vec3(-2.5f + 0.5f * static_cast<float>(i % 10), y,
                        -2.5f + 0.5f * static_cast<float>(i / 10));
        };
        int made = 0;
        auto body = [&](Vec3 at) {
            eng::GameObject* b = scene.CreateObject("b" + std::to_string(made));
            b->transform().SetPosition(at);
            switch (made++ % 3) {
                case 0:
                    b->AddComponent<eng::SphereCollider>()->radius = 0.2f;
                    break;
                case 1: {
                    auto* hull = b->AddComponent<eng::ConvexCollider>();
                    for (int k = 0; k < 10; ++k)
                        hull->points.push_back({in(-0.25f, 0.25f), in(-0.2f, 0.2f), in(-0.25f, 0.25f)});
                    break;
                }
                default:
                    b->AddComponent<eng::BoxCollider>()->size = {0.5f, 0.4f, 0.4f};
            }
            b->AddComponent<eng::Rigidbody>();
            LogProbe::Attach(b, log, stepNo);
            return b;
        };
        for (int i = 0; i < 100; ++i) body(grid(i, 0.25f));
        Run(60);
        log.clear();
        eng::GameObject* last = nullptr;
        for (int i = 0; i < 400; ++i) {
            // Every fifth one sits on a settled body and is put to sleep before the step: nothing in the
            // step updates its bounds, nor those of the body under it.
            const Vec3 at =
                i % 5 == 0 ? grid(i / 5, 0.55f) : Vec3(in(-3.0f, 3.0f), in(0.1f, 1.5f), in(-3.0f, 3.0f));
            eng::GameObject* b = body(at);
            if (i % 10 == 9) {  // welded to the one before, the two not colliding
                auto* weld = b->AddComponent<eng::FixedJoint>();
                weld->connectedBody = last->GetComponent<eng::Rigidbody>();
                weld->enableCollision = false;
            }
            last = b;
        }
        // A ray cast makes the bodies (as any query does), so they can be put to sleep.
        eng::RaycastHit hit;
        physics->Raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit);
        for (int i = 0; i < 400; i += 5)
            scene.Find("b" + std::to_string(100 + i))->GetComponent<eng::Rigidbody>()->Sleep();
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            ++stepNo;
            world.Frame(0.0103f);
        }
    }
};

TEST(MessageOrderTest, BodiesMadeTogetherMeetWhatBodiesMadeOneByOneMeet) {
    // The batch's bodies looking for their neighbours only in the step, and each as it is added: the
    // first step after it (the worlds are the same up to there) gives the same messages. Later steps
    // may differ by the order in which the solver took the pairs.
    BatchOfBodies together(256), oneByOne(0);
    together.Run(1);
    oneByOne.Run(1);
    auto canonical = [](std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_GT(oneByOne.log.size(), 400u) << "the new bodies should land in one another and on the ground";
    EXPECT_EQ(canonical(together.log), canonical(oneByOne.log));
    for (const std::string& line : oneByOne.log) {
        // Welded pairs with collisions off are never reported.
        std::istringstream in(line);
        std::string step, a, kind, b;
        in >> step >> a >> kind >> b;
        if (a[0] != 'b' || b[0] != 'b') continue;
        const int x = std::stoi(a.substr(1)), y = std::stoi(b.substr(1));
        const int hi = std::max(x, y), lo = std::min(x, y);
        EXPECT_FALSE(hi >= 100 && (hi - 100) % 10 == 9 && lo == hi - 1) << line;
    }
}

}  // namespace
}  // namespace physics_test
