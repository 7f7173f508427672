// Frame order, activation and removal semantics of the object model.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/core/World.h"

namespace {

// Lifecycle callbacks append "label.Callback" to this one log, and the tests compare it with the
// order the engine should keep. A test builds objects, moves the world on with Frame or RunFrames,
// then calls Take, which returns the log and empties it, so the next comparison sees only newer
// events. The log outlives each test, so SetUp clears it. The ObjectTableTest cases at the end use
// no world: they create and drop bare objects in bulk to check that handles stay correct while
// table slots are reused, added and given back.
std::vector<std::string> g_log;

class Probe : public eng::Component {
public:
    // Read at the moment of each callback. Outside a batch, a component on an active object wakes
    // inside AddComponent, before the caller can set a label, so that Awake is logged under "p".
    std::string label = "p";
    void Awake() override { g_log.push_back(label + ".Awake"); }
    void OnEnable() override { g_log.push_back(label + ".OnEnable"); }
    void Start() override { g_log.push_back(label + ".Start"); }
    void FixedUpdate() override { g_log.push_back(label + ".FixedUpdate"); }
    void Update() override { g_log.push_back(label + ".Update"); }
    void LateUpdate() override { g_log.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(label + ".OnDestroy"); }
};

// Adds no behaviour; a type of its own is needed because the execution order is set per registered
// type.
class EarlyProbe : public Probe {};
class LateProbe : public Probe {
public:
    // Set in the constructor because Spawner's AddComponent wakes the component at once, too early
    // for a label assigned afterwards.
    LateProbe() { label = "late"; }
};

class Spawner : public eng::Component {
public:
    // Creates the object while the world is in its start phase, the case in which a newcomer could
    // miss its own Start.
    void Start() override {
        auto* go = scene().CreateObject("spawned");
        go->AddComponent<LateProbe>();
    }
};

struct Registered {
    Registered() {
        eng::TypeRegistry::Instance().Add<Probe>("LifecycleProbe");
        eng::TypeRegistry::Instance().Add<LateProbe>("LifecycleLateProbe");
        // Add gives back the registered entry, so the order can be set in place. Lower values run
        // first; the other two types keep the default.
        eng::TypeRegistry::Instance().Add<EarlyProbe>("LifecycleEarlyProbe").order = -100;
    }
};
const Registered kRegistered;

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // The tests choose frame lengths to fit this step: a frame of 0.02 s holds exactly one
        // FixedUpdate.
        world.time.fixedDeltaTime = 0.02f;
    }
    eng::World world;
    std::vector<std::string> Take() {
        auto out = g_log;
        g_log.clear();
        return out;
    }
};

TEST_F(LifecycleTest, BatchWakesEverythingBeforeAnyStartAndRespectsExecutionOrder) {
    auto& s = world.scene();
    s.BeginBatch();
    // Labels can be set after AddComponent here because the open batch holds back Awake until
    // EndBatch.
    auto* a = s.CreateObject("a")->AddComponent<Probe>();
    a->label = "a";
    auto* b = s.CreateObject("b")->AddComponent<EarlyProbe>();
    b->label = "b";
    EXPECT_TRUE(g_log.empty()) << "nothing wakes while the batch is open";
    s.EndBatch();
    // The class with the lower execution order wakes first, although it was created second.
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Awake", "b.OnEnable", "a.Awake", "a.OnEnable"}));
    world.Frame(0.02f);
    // Each phase runs through all components before the next phase begins, with b ahead of a in
    // every one.
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Start", "a.Start", "b.FixedUpdate", "a.FixedUpdate", "b.Update",
                                                "a.Update", "b.LateUpdate", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentCreatedDuringStartStartsBeforeItsFirstUpdate) {
    world.scene().CreateObject("s")->AddComponent<Spawner>();
    world.Frame(0.01f);
    auto log = Take();
    // Created during the start phase: woken at once, started next frame, never updated before that.
    EXPECT_EQ(log, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    // Two frames of 0.01 s add up to one fixed step of 0.02 s, which is why this frame has a
    // FixedUpdate and the first had none.
    world.Frame(0.01f);
    log = Take();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log, (std::vector<std::string>{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, RemovalTakesEffectAtEndOfFrameAndObjectStaysFindable) {
    auto* go = world.scene().CreateObject("doomed");
    go->SetTag("Debries");
    go->AddComponent<Probe>()->label = "d";
    // The reference turns empty once the object is gone, whereas the raw pointer would dangle;
    // after the last frame only the reference is used.
    eng::Ref<eng::GameObject> ref(go);
    world.Frame(0.01f);
    // Drops the wake and start events of the first frame, leaving the removal frame alone in the
    // log.
    Take();
    world.scene().Destroy(go);
    EXPECT_TRUE(ref) << "still exists until the end of the frame";
    EXPECT_EQ(world.scene().FindWithTag("Debries"), go);
    EXPECT_EQ(world.scene().CountWithTag("Debries"), 1);
    world.Frame(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.scene().CountWithTag("Debries"), 0);
    auto log = Take();
    ASSERT_GE(log.size(), 2u);
    // Checked from the back, because callbacks from the object's last frame may stand before these
    // two.
    EXPECT_EQ(log[log.size() - 2], "d.OnDisable");
    EXPECT_EQ(log.back(), "d.OnDestroy");
}

TEST_F(LifecycleTest, DelayedRemovalFollowsGameTime) {
    auto* go = world.scene().CreateObject("timed");
    eng::Ref<eng::GameObject> ref(go);
    world.scene().Destroy(go, 0.5f);
    world.time.timeScale = 0.0f;
    // 100 frames of 0.1 s are 10 s of real time but no game time, so the 0.5 s delay does not
    // move.
    world.RunFrames(100, 0.1f);
    EXPECT_TRUE(ref) << "a paused game keeps delayed removals waiting";
    world.time.timeScale = 1.0f;
    // Four frames give 0.4 s of game time, still short of 0.5.
    world.RunFrames(4, 0.1f);
    EXPECT_TRUE(ref);
    // Two frames lead to 0.6 s. Stopping at five would rest on which side of 0.5 the summed float
    // steps fall.
    world.RunFrames(2, 0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DeactivationDisablesDescendantsAndInactiveObjectsWakeOnFirstActivation) {
    auto* parent = world.scene().CreateObject("parent");
    auto* child = world.scene().CreateObject("child", &parent->transform());
    // Must come before AddComponent, which would otherwise wake the probe straight away.
    child->SetActive(false);
    child->AddComponent<Probe>()->label = "c";
    EXPECT_TRUE(g_log.empty()) << "inactive objects do not wake";
    child->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // The child's own flag stays on; it counts as inactive only through its parent.
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable"}));
    world.Frame(0.01f);
    EXPECT_TRUE(Take().empty()) << "no start or update for an inactive object";
    // Awake is not repeated on reactivation. Start was still owed, since the object was switched
    // off before its first frame, so it follows OnEnable now.
    parent->SetActive(true);
    world.Frame(0.01f);
    auto log = Take();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "c.OnEnable");
    EXPECT_EQ(log[1], "c.Start");
}

TEST_F(LifecycleTest, TagLookUpSeesOnlyActiveTaggedObjects) {
    for (int i = 0; i < 10; ++i) {
        auto* go = world.scene().CreateObject("o" + std::to_string(i));
        if (i % 2 == 0) go->SetTag("Rocket");
        if (i == 4) go->SetActive(false);
    }
    // Indices 0, 2, 4, 6 and 8 get the tag, and number 4 is inactive, which leaves 4.
    EXPECT_EQ(world.scene().CountWithTag("Rocket"), 4);
    EXPECT_EQ(world.scene().FindGameObjectsWithTag("Rocket").size(), 4u);
    EXPECT_EQ(world.scene().FindWithTag("Nothing"), nullptr);
    auto* go = world.scene().FindWithTag("Rocket");
    // A new tag replaces the old one, so the object leaves one count and joins the other: 4
    // becomes 3, and 0 becomes 1.
    go->SetTag("Explosion");
    EXPECT_EQ(world.scene().CountWithTag("Rocket"), 3);
    EXPECT_EQ(world.scene().CountWithTag("Explosion"), 1);
}

TEST_F(LifecycleTest, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    struct Counter : eng::Component {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    auto* c = world.scene().CreateObject("c")->AddComponent<Counter>();
    world.time.fixedDeltaTime = 0.01f;
    // A frame of zero length gets the start phase out of the way without using any game time, so
    // the count below starts from 0.
    world.Frame(0.0f);  // start
    world.time.timeScale = 0.5f;
    world.RunFrames(10, 0.1f);  // 0.5 s of game time = 50 steps
    EXPECT_EQ(c->fixed, 50);
    world.time.timeScale = 0.0f;
    world.RunFrames(10, 0.1f);
    EXPECT_EQ(c->fixed, 50);
    EXPECT_NEAR(world.time.time, 0.5, 1e-6);
    // A frame step above a third of a second is clamped.
    world.time.timeScale = 1.0f;
    world.Frame(5.0f);
    EXPECT_NEAR(world.time.unscaledDeltaTime, 1.0f / 3.0f, 1e-6);
}

// Handles across slot reuse and across the table's growth past many of its blocks: a removed object's
// handle stays empty whoever takes its slot, and every live object resolves to itself.
TEST(ObjectTableTest, HandlesStayTrueAcrossReuseAndGrowth) {
    struct Thing : eng::Object {};
    // Other objects may already be alive in the process, so the later checks are relative to this
    // number.
    const std::size_t before = eng::Object::LiveCount();
    std::vector<std::unique_ptr<Thing>> things;
    for (int i = 0; i < 20000; ++i) things.push_back(std::make_unique<Thing>());
    std::vector<eng::Handle> gone;
    // Empties every second slot, which leaves 10000 holes spread among live objects.
    for (std::size_t i = 0; i < things.size(); i += 2) {
        gone.push_back(things[i]->handle());
        things[i].reset();
    }
    for (int i = 0; i < 15000; ++i) things.push_back(std::make_unique<Thing>());  // reuses, then grows
    // 20000 created, 10000 dropped and 15000 added make 25000.
    EXPECT_EQ(eng::Object::LiveCount(), before + 25000);
    for (const eng::Handle& h : gone) ASSERT_EQ(eng::Object::Resolve(h), nullptr);
    for (const auto& t : things) {
        // The entries reset above are still in the vector as null pointers.
        if (t) {
            ASSERT_EQ(eng::Object::Resolve(t->handle()), t.get());
        }
    }
    eng::Handle beyond = things.back()->handle();
    // At most some tens of thousands of slots are in use here, so this index lies far past them;
    // Resolve must check the range before it looks at a slot.
    beyond.index += 100000;
    EXPECT_EQ(eng::Object::Resolve(beyond), nullptr) << "a slot never handed out";
    things.clear();
    EXPECT_EQ(eng::Object::LiveCount(), before);
}

// A map load hands back the blocks that only the old map used; handles into them must stay empty
// when the blocks are taken again for new objects, and the objects still live must not move.
TEST(ObjectTableTest, HandedBackBlocksKeepOldHandlesEmpty) {
    struct Thing : eng::Object {};
    // Gives back blocks left empty by earlier tests, so that blocksBefore counts only those still
    // needed.
    eng::Object::ReleaseEmptyBlocks();
    const std::size_t blocksBefore = eng::Object::TableBlocks();
    ASSERT_GE(blocksBefore, 1u);
    std::vector<std::unique_ptr<Thing>> keep;
    std::vector<std::unique_ptr<Thing>> old;
    // Live objects are placed before and after the old map, so its blocks are freed from the
    // middle of the table, where the table cannot simply be cut short.
    for (int i = 0; i < 6000; ++i) keep.push_back(std::make_unique<Thing>());
    for (int i = 0; i < 30000; ++i) old.push_back(std::make_unique<Thing>());  // an old map, seven blocks and more
    for (int i = 0; i < 6000; ++i) keep.push_back(std::make_unique<Thing>());  // beyond it: the table's tail
    std::vector<eng::Handle> gone;
    // Handles are collected while the objects exist; clear destroys them on the next line.
    for (const auto& t : old) gone.push_back(t->handle());
    old.clear();
    const std::size_t held = eng::Object::TableBlocks();
    const std::size_t released = eng::Object::ReleaseEmptyBlocks();
    // A run a little over seven blocks long covers at least six of them whole, wherever it starts;
    // the blocks at its ends may be shared with kept objects and must stay.
    EXPECT_GE(released, 6u) << "the old map's whole blocks go back";
    EXPECT_EQ(eng::Object::TableBlocks(), held - released);
    for (const eng::Handle& h : gone) ASSERT_EQ(eng::Object::Resolve(h), nullptr);
    for (const auto& t : keep) ASSERT_EQ(eng::Object::Resolve(t->handle()), t.get());

    // New objects fill the lowest blocks first, handed-back ones included.
    std::vector<std::unique_ptr<Thing>> next;
    // 40000 is more than the 30000 removed, so the freed slots are all filled again and the table
    // has to go beyond them.
    for (int i = 0; i < 40000; ++i) next.push_back(std::make_unique<Thing>());
    // The slot may now hold a new object, so a matching index must not be enough for an old handle
    // to resolve.
    for (const eng::Handle& h : gone) ASSERT_EQ(eng::Object::Resolve(h), nullptr) << "slot " << h.index;
    std::vector<std::uint32_t> indices;
    for (const auto& t : next) {
        ASSERT_EQ(eng::Object::Resolve(t->handle()), t.get());
        indices.push_back(t->handle().index);
    }
    for (const auto& t : keep) ASSERT_EQ(eng::Object::Resolve(t->handle()), t.get());
    // Sorting puts equal indices side by side, so adjacent_find reaches the end only if there are
    // no duplicates.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end()) << "a slot handed out twice";
    next.clear();
    keep.clear();
    eng::Object::ReleaseEmptyBlocks();
    // Two blocks of slack are allowed: the check is for growth that stays, not for an exact count.
    EXPECT_LE(eng::Object::TableBlocks(), blocksBefore + 2);
}

}  // namespace
